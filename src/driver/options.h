// The command line: argv -> what to do, or a usage error. Pure.
#pragma once

#include <string>
#include <vector>

#include "page/page.h"

namespace javapage {

/// What the command line asks for.
struct Options {
  enum class Mode {
    SINGLE,       ///< one page on standard output (`sources` holds the source path)
    TREE,         ///< a page per source under `outDir`, index pages
    HELP,         ///< the usage and the options on standard output
    VERSION,      ///< the version line
    USAGE_ERROR,  ///< `error` names the problem
  };
  enum class Progress { AUTO, ON, OFF };

  Mode mode = Mode::SINGLE;
  std::string error;   ///< for USAGE_ERROR: one line naming the problem
  bool legacy = true;  ///< no option was given: the plain filter's command line

  /// SINGLE: the source path (may be empty) and the positional background;
  /// TREE: the paths to publish. Missing for SINGLE when there is no source.
  std::vector<std::string> sources;
  std::string background;  ///< --background, or the positional one in SINGLE mode
  PageOptions page;

  std::string outDir;
  std::string filesFrom;  ///< "-" is standard input; empty: none
  bool nullSeparated = false;
  bool xref = true;          ///< site tree: type names link to declarations and uses
  bool memberLinks = true;   ///< and names of members, parameters and locals to declarations
  bool followLinks = false;  ///< walked links to files are followed wherever they lead
  std::string base;          ///< --base: named files keep their path below it; empty: "."
  unsigned jobs = 0;         ///< 0 (also --jobs=0): one per core this process may use
  Progress progress = Progress::AUTO;

  // A tree in shards, a step at a time (see doc/shards.md).
  std::string declarationsOut;                ///< --declarations: write the table, no tree
  std::vector<std::string> withDeclarations;  ///< --with-declarations, in order
  std::string usesOut;                        ///< --uses
  std::vector<std::string> withUses;          ///< --with-uses, in order
  bool indexesOnly = false;                   ///< --indexes-only
};

/// Reads `argv` (argument 0 is the invoked name; argc may be 0). Options
/// are words beginning with "--", wherever they stand; "--" ends them;
/// "--name=value" and "--name value" both work. A word beginning with a
/// single "-" is a path, except "-h" as the only word, which is --help.
/// With no word beginning with "--", the plain filter's command line:
/// source, background, further words ignored.
Options ParseOptions(int argc, const char* const* argv);

/// The usage line of the options form: "Usage: NAME ..." lines, CR-free.
std::string UsageText(const std::string& program);

/// The usage and one line per option, for --help.
std::string HelpText(const std::string& program);

/// "javapage X.Y.Z".
std::string VersionText();

}  // namespace javapage
