// The helper that starts programs for the tests: what the child is given
// reaches it as given, and what it writes comes back whole.
#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using javapage::testing::Child;
using javapage::testing::ChildOptions;
using javapage::testing::ChildResult;
using javapage::testing::Exists;
using javapage::testing::Holds;
using javapage::testing::Output;
using javapage::testing::RunChild;
using javapage::testing::ScratchDir;
using namespace std::chrono_literals;

std::vector<std::string> Shell(const std::string& script) { return {"sh", "-c", script}; }

// Equal bytes; a difference shown in full when short, else by its offset.
::testing::AssertionResult Same(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  if (actual.size() + expected.size() < 400) {
    return ::testing::AssertionFailure()
           << ::testing::PrintToString(actual) << " is not " << ::testing::PrintToString(expected);
  }
  const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure()
         << actual.size() << " bytes, not " << expected.size() << "; they differ from byte "
         << differ.first - actual.begin();
}

TEST(ChildProcess, TheChildGetsWhatItIsGivenAndAllItWritesComesBack) {
  const ScratchDir scratch{"javapage-child"};
  std::string large;  // more than a pipe holds: fed while the output is read
  while (large.size() < (std::size_t{1} << 20))
    large += "line " + std::to_string(large.size()) + "\n";
  const struct {
    const char* what;
    std::vector<std::string> argv;
    ChildOptions options;
    std::string out, err, terminal;
  } cases[] = {
      {"input larger than a pipe", {"cat"}, {.input = large}, large, "", ""},
      {"input the child never reads", {"true"}, {.input = large}, "", "", ""},
      {"a variable added and one replaced",
       {"printenv", "JAVAPAGE_ADDED", "HOME"},
       {.env = {"JAVAPAGE_ADDED=added", "HOME=/elsewhere"}},
       "added\n/elsewhere\n",
       "",
       ""},
      {"the working directory",
       Shell("pwd -P"),
       {.workDir = scratch.path()},
       fs::canonical(scratch.path()).string() + "\n",
       "",
       ""},
      {"standard error on a raw terminal of 80 columns",
       Shell("[ -t 2 ] && [ ! -t 1 ] && printf 'a\\rb\\n' >&2 && stty size <&2"),
       {.errOnTerminal = true},
       "24 80\n",
       "",
       "a\rb\n"},
      {"both on one terminal",
       Shell("[ -t 1 ] && [ -t 2 ] && printf out && printf err >&2"),
       {.output = Output::TERMINAL, .errOnTerminal = true},
       "",
       "",
       "outerr"},
      {"all a terminal got before the child ended",
       Shell("head -c 200000 /dev/zero | tr '\\0' x >&2"),
       {.errOnTerminal = true},
       "",
       "",
       std::string(200000, 'x')},
  };
  for (const auto& c : cases) {
    const ChildResult r = RunChild(c.argv, c.options, 20s);
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_TRUE(Same(r.out, c.out)) << "standard output: " << c.what;
    EXPECT_TRUE(Same(r.err, c.err)) << "standard error: " << c.what;
    EXPECT_TRUE(Same(r.terminal, c.terminal)) << "terminal: " << c.what;
  }
}

// A test run from a script in the background ignores SIGINT, and an
// ignored signal stays ignored across exec.
TEST(ChildProcess, SignalReachesTheChildWhateverThisProcessIgnores) {
  const ScratchDir scratch{"javapage-child"};
  const auto previous = signal(SIGINT, SIG_IGN);
  Child child(Shell("touch started && exec sleep 30"), {.workDir = scratch.path()});
  signal(SIGINT, previous);
  ASSERT_TRUE(child.WaitUntil(Exists(scratch.path() / "started"), 20s));
  child.Signal(SIGINT);
  const ChildResult r = child.Finish(20s);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.signal, SIGINT);
}

// A writer the child kept would keep the test's pipe from ending.
TEST(ChildProcess, TheChildHoldsNoDescriptorOfTheTestButItsStreams) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);  // inherited but for the helper
  Child child(Shell("echo started && exec sleep 30"));
  ASSERT_TRUE(child.WaitUntil(Holds(&ChildResult::out, "started"), 20s));
  close(ends[1]);
  char byte;
  EXPECT_EQ(read(ends[0], &byte, 1), 0) << "the pipe has a writer still";
  close(ends[0]);
}

}  // namespace
