// The command line: argv -> what to do, or a usage error. Pure.
#pragma once

#include <string>
#include <vector>

#include "tree/options.h"

namespace javapage {

/// What the command line asks for: a tree's options as the tree takes them
/// (a field of TreeOptions or PageOptions is where an option takes effect),
/// and what the command line decides itself. `sources`, `background` and
/// `page` serve one page too: SINGLE: `sources` holds the source path (none
/// when there is no source), `background` the --background or positional one.
struct Options : TreeOptions {
  enum class Mode {
    SINGLE,       ///< one page on standard output (`sources` holds the source path)
    TREE,         ///< a page per source under `outDir`, index pages
    HELP,         ///< the usage and the options on standard output
    VERSION,      ///< the version line
    USAGE_ERROR,  ///< `error` names the problem
  };
  enum class Progress { AUTO, ON, OFF };

  Mode mode = Mode::SINGLE;
  std::string error;                   ///< for USAGE_ERROR: one line naming the problem
  bool legacy = true;                  ///< no option was given: the plain filter's command line
  Progress progress = Progress::AUTO;  ///< --progress, --quiet; the run picks a style by it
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
