// What the end-to-end suites share: the program under test, started as a
// shell would start it, the page frame it writes, and a scratch folder per
// test.
//
// JAVAPAGE_BINARY names the program under test (default: the one the suite
// was built for); JAVAPAGE_RUNNER, when set, is a command put before it
// (words split at blanks), e.g. an emulator. JAVAPAGE_INVOKED_NAME is the
// name the program is expected to print in its usage line (default: the
// binary's path). JAVAPAGE_EXTRA_OPTION, when set, is put before the
// arguments of every run that has some and starts with no option.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "abnormal_end.h"
#include "child_process.h"

namespace javapage::testing {

/// The value of the environment variable `name`; `fallback` when it is
/// unset or empty.
std::string Env(const char* name, const std::string& fallback);

/// The program under test.
std::string Binary();

/// The name the program under test prints for itself in its usage line.
std::string InvokedName();

/// True when the program runs under JAVAPAGE_RUNNER, on an emulated system.
bool UnderRunner();

/// Runs the program under test, under the runner, with `args` after its
/// name (and JAVAPAGE_EXTRA_OPTION); `options.runner` is set whatever it
/// says.
ChildResult RunJavapage(const std::vector<std::string>& args, ChildOptions options = {});

/// A page's head for `title` with `body` as its BODY tag, up to and with
/// the line that opens the PRE block.
std::string Head(const std::string& title, const std::string& body = "<BODY >");

/// A page's end after its last line.
extern const std::string FOOT;

/// The whole page titled `title` of `lines` (each without its line end).
std::string Page(const std::string& title, const std::vector<std::string>& lines);

/// A test with a scratch folder of its own, `dir`, that every user may
/// enter (a run may drop privileges).
class E2eTest : public ::testing::Test {
 protected:
  E2eTest();

  /// Writes `bytes` to `name` below `dir` and returns the file's path.
  std::string Write(const std::string& name, const std::string& bytes) const;

  ScratchDir scratch{"javapage-e2e"};
  const std::filesystem::path dir = scratch.path();
};

}  // namespace javapage::testing
