// The run: arguments, title, source, page frame and every source line.
#pragma once

namespace javapage {

/// Runs the filter on the command line `argv` (argument 0 is the invoked
/// name) and returns the exit status: 0 after a complete page or the usage
/// line, 1 when the source cannot be opened, 3 after an abnormal end (a
/// read error or memory running out), which also writes
/// "abnormal program termination" between CR LFs to standard error.
int Run(int argc, const char* const* argv);

}  // namespace javapage
