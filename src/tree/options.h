// What a tree's run is asked to do, whoever asks: the tree's own options.
#pragma once

#include <string>
#include <vector>

#include "page/page.h"

namespace javapage {

/// How the run's progress shows.
enum class ProgressStyle {
  NONE,      ///< only the error lines
  IN_PLACE,  ///< a status line redrawn in place, at most ten times a second
  LINES,     ///< plain lines, at most one a second
};

/// A tree's run: the sources to publish, where, and how the pages look.
struct TreeOptions {
  std::string outDir;                ///< the output folder (not empty)
  std::vector<std::string> sources;  ///< the paths to publish, in order
  std::string filesFrom;       ///< a list of further sources; "-": standard input; empty: none
  bool nullSeparated = false;  ///< the list's entries end in NUL, not a line end
  bool followLinks = false;    ///< walked links to files are followed wherever they lead
  bool xref = true;            ///< site format: type names link to declarations and uses
  bool memberLinks = true;     ///< and names of members, parameters and locals to declarations
  std::string base;            ///< named files keep their path below it; empty: the current folder
  /// Sources converted at once, at least 1 when the run starts; 0 (the
  /// command line's default): one per core this process may use.
  unsigned jobs = 0;
  ProgressStyle progressStyle = ProgressStyle::NONE;  ///< how the run shows its progress
  std::string background;                             ///< every page's and index's background image
  std::string title;  ///< the tree's name in titles and headings; empty: from its folders
  PageOptions page;

  // A tree published in shards (tree/shards.h), a step at a time.
  std::string declarationsOut;  ///< step 1: the sources' declarations table goes here; no tree
  std::vector<std::string> withDeclarations;  ///< steps 2 and 3: the tables of the whole tree
  std::string usesOut;                        ///< step 2: the shard's uses table goes here
  std::vector<std::string> withUses;          ///< step 3: every shard's uses table
  bool indexesOnly = false;                   ///< step 3: no pages, the rest of the tree
};

}  // namespace javapage
