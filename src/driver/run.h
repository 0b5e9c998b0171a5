// The command line's run: single mode (one page on standard output), the
// tree, help and version.
#pragma once

namespace javapage {

/// Runs the program on the command line `argv` (argument 0 is the invoked
/// name) and returns the exit status. Single mode: 0 after a complete page
/// or the usage line, 1 when the source cannot be opened, 3 after an
/// abnormal end (a read error or memory running out), which also writes
/// "abnormal program termination" between CR LFs to standard error. 2 for
/// a usage error of the options.
int Run(int argc, const char* const* argv);

}  // namespace javapage
