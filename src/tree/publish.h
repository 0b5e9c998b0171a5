// Publishing a tree: a page per source under the output folder, with
// index pages.
#pragma once

#include "tree/options.h"

namespace javapage {

/// Publishes the tree `options` asks for and returns the exit
/// status: 0 when every page and index was written, 1 when some source or
/// page failed and the rest were written, 3 after an abnormal end (memory
/// running out), with every temporary file removed.
int Publish(const TreeOptions& options);

}  // namespace javapage
