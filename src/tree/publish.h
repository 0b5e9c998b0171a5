// Publishing a tree: a page per source under the output folder, with
// index pages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tree/options.h"

namespace javapage {

/// Publishes the tree `options` asks for and returns the exit
/// status: 0 when every page and index was written, 1 when some source or
/// page failed and the rest were written, 3 after an abnormal end (memory
/// running out), with every temporary file removed.
int Publish(const TreeOptions& options);

/// The project a folder of the Maven and Gradle layouts belongs to: NAME
/// of `.../NAME/src/main/java` or `.../NAME/src/test/java`, trailing
/// separators ignored; none for any other path.
std::optional<std::string> ProjectName(std::string_view dir);

/// The name `options` give the tree, when they give one: --title, else for
/// one folder published its project's name (ProjectName, of the path as
/// given or else of its real path), else the folder's own name.
std::optional<std::string> FolderTreeName(const TreeOptions& options);

}  // namespace javapage
