// The tree's sources: directory arguments walked, files named directly or
// listed, each with the page path it maps to.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "tree/index.h"

namespace javapage {

/// One source of the tree.
struct TreeSource {
  std::string path;      ///< as it is opened and named in messages
  std::string pagePath;  ///< below the output folder, '/'-separated, ".html" included
  /// Named on the command line or listed: its stored name is looked up.
  /// Walked: the stored name is the last component of `path`, as listed.
  bool named = false;
};

/// Collects the sources of `options` (Mode::TREE): each PATH in order, then
/// each entry of the --files-from list. A directory is walked for the
/// files whose name ends in ".java" in any letter case (entries in byte
/// order; links to directories, and the output folder below it, left out);
/// their page paths are their paths below it. Any other PATH and every entry is a source
/// whatever its name; its page path is its path below the current
/// directory when it lies there, else its last component. Page paths are
/// lexical ("." and empty components dropped, ".." folded) and never leave
/// the output folder. Of the sources that map to one page, the first is
/// kept and each other one reported (the same path named twice is taken
/// once, quietly). Folders that cannot be listed and a list that cannot be
/// read are reported. Stops early once an interrupt has come.
std::vector<TreeSource> FindSources(const Options& options, const ReportFn& report);

/// `rel` below folder `dir`: "dir/rel", with no separator doubled and
/// `dir` "." left out.
std::string PathBelow(std::string_view dir, std::string_view rel);

/// The last component of a '/'-separated path.
std::string_view LastComponent(std::string_view path);

/// The last component of `dir` as given, trailing separators ignored
/// ("site/" gives "site"; "/" stays "/").
std::string FolderName(std::string_view dir);

}  // namespace javapage
