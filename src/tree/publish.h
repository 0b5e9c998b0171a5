// Publishing a tree: a page per source under the output folder, with
// index pages.
#pragma once

#include "driver/options.h"

namespace javapage {

/// Runs the tree mode of `options` (Mode::TREE) and returns the exit
/// status: 0 when every page and index was written, 1 when some source or
/// page failed and the rest were written, 3 after an abnormal end (memory
/// running out), with every temporary file removed.
int Publish(const Options& options);

}  // namespace javapage
