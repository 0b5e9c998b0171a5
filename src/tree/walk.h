// The tree's sources: directory arguments walked, files named directly or
// listed, each with the page path it maps to.
#pragma once

#include <string>

#include "tree/options.h"
#include "tree/report.h"
#include "tree/source_list.h"

namespace javapage {

/// What FindSources found.
struct FoundSources {
  SourceList sources;
  /// The list holds a NUL byte but is not NUL-separated: reported, and
  /// nothing may be written (the sources are not all there).
  bool refused = false;
};

/// Collects the sources of `options`: each PATH in order, then
/// each entry of the --files-from list, which is read whole first. A
/// directory is walked for the files whose name ends in ".java" in any
/// letter case (entries in byte order; links to directories, and the
/// output folder below it, left out; a link to a file whose target lies
/// outside the directory is passed over with a `notice`, unless
/// options.followLinks); their page paths are their paths below it. Any
/// other PATH and every entry is a source whatever its name; its page path
/// is its path below the current directory when it lies there, else its
/// last component. Page paths are lexical ("." and empty components
/// dropped, ".." folded), never leave the output folder, and end in a name
/// a file system holds (PagePathOf). A file found more than once (the same
/// path named twice, a folder walked within another, a file named within a
/// folder walked) is taken once, quietly, where first found, when more
/// than one PATH or a list is given. Of other sources that map to one
/// page, the first is kept and each other one reported. Reported as well:
/// a PATH or entry that does not exist or is no regular file, a FIFO,
/// device or socket walked with a source's name, a directory
/// PATH with no source in it, an empty list, folders that cannot be
/// listed and a list that cannot be read. Stops early once an interrupt
/// has come.
FoundSources FindSources(const TreeOptions& options, const ReportFn& report,
                         const ReportFn& notice);

}  // namespace javapage
