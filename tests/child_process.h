// The one way the tests start a program: a child process with its output
// captured, set up as one ChildOptions asks; and a scratch folder for its
// files.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace javapage::testing {

/// Where the child's standard output goes.
enum class Output {
  CAPTURE,                   ///< a pipe, read to its end
  DEV_FULL,                  ///< /dev/full: every write fails with ENOSPC
  CLOSED_PIPE,               ///< a pipe nobody reads: every write fails with EPIPE
  CLOSE_AFTER_FIRST_READ,    ///< a pipe closed after its first read: later writes fail
  NON_BLOCKING_SLOW_READER,  ///< a non-blocking pipe, first read 300 ms after the start
  TERMINAL,                  ///< a pseudo-terminal (see ChildOptions::errOnTerminal)
};

/// How to start a child. Each member has a default, so a test names only
/// what it needs: `RunChild(argv, {.workDir = dir, .input = "a\n"})`.
struct ChildOptions {
  /// Put the words of the environment variable JAVAPAGE_RUNNER (split at
  /// blanks; e.g. "wine") before argv.
  bool runner = false;
  /// The child's working directory, entered as the child's user (see
  /// dropPrivileges); empty: this process's.
  std::filesystem::path workDir{};
  /// Added to this process's environment, each "NAME=VALUE"; replaces a
  /// variable of that name.
  std::vector<std::string> env{};
  /// Fed on standard input, which is then closed; empty: standard input is
  /// /dev/null.
  std::string input{};
  /// Standard input closed (no descriptor 0) instead of fed or /dev/null.
  bool inClosed = false;
  /// Where standard output goes.
  Output output = Output::CAPTURE;
  /// Standard error on a pseudo-terminal, else a pipe. The terminal (80
  /// columns, 24 rows, raw: bytes pass as written) is one for both streams
  /// when standard output is on it too, and is read into
  /// ChildResult::terminal. TERM stays this process's unless `env` sets it.
  bool errOnTerminal = false;
  /// The limit on the child's address space in bytes; 0: none.
  rlim_t addressSpace = 0;
  /// The limit on the child's open descriptors; 0: none.
  rlim_t openFiles = 0;
  /// When this process runs as root, the child runs as nobody (user and
  /// group 65534, no other groups); otherwise as this process does.
  bool dropPrivileges = false;
};

/// How a child ended and what it wrote.
struct ChildResult {
  int status = -1;        ///< the exit status, or -1 when it did not exit
  int signal = 0;         ///< the signal that ended it, or 0
  bool timedOut = false;  ///< it was still running at the deadline and was killed
  std::string out;        ///< what it wrote to standard output (as read, see Output)
  std::string err;        ///< what it wrote to standard error through a pipe
  std::string terminal;   ///< what it wrote to the pseudo-terminal
};

/// What WaitUntil waits for, given what the child wrote so far.
using Condition = std::function<bool(const ChildResult& soFar)>;

/// True once `stream` (`&ChildResult::out`, `::err` or `::terminal`) holds
/// `text`.
Condition Holds(std::string ChildResult::*stream, std::string text);

/// True once `path` exists.
Condition Exists(std::filesystem::path path);

/// A running child. It starts with every signal at its default action and
/// none blocked, whatever this process ignores or blocks; it holds no
/// descriptor of this process but its standard streams. The program is
/// looked up in PATH when argv[0] holds no '/'. Exit status 125: the
/// child could not be set up as asked; 127: the program could not be
/// started. Killed and reaped when destroyed before Finish.
class Child {
 public:
  /// Starts `argv` (argv[0] is the program) as `options` say.
  explicit Child(std::vector<std::string> argv, const ChildOptions& options = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// Feeds input and reads output until `done` holds; false when it does
  /// not hold once `timeout` passes or the child has closed all its output.
  bool WaitUntil(const Condition& done, std::chrono::milliseconds timeout);

  /// The child's process id.
  pid_t pid() const { return pid_; }

  /// Sends `signal` to the child, if it has not been reaped yet.
  void Signal(int signal);

  /// Feeds the rest of the input, reads all output, waits for the end and
  /// returns the result; a child still running after `timeout` is killed
  /// and reported as timed out.
  ChildResult Finish(std::chrono::milliseconds timeout);

 private:
  using Clock = std::chrono::steady_clock;
  // Moves what is ready between the open descriptors and the result,
  // waiting until `deadline` at most; false once the deadline has passed.
  bool Pump(Clock::time_point deadline);
  bool Reading() const { return outFd_ >= 0 || errFd_ >= 0 || terminalFd_ >= 0; }

  pid_t pid_ = -1;
  int inFd_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  int terminalFd_ = -1;
  std::string input_;
  std::size_t inputSent_ = 0;
  Output output_ = Output::CAPTURE;
  Clock::time_point readOutFrom_;
  ChildResult result_;
};

/// Starts `argv` as `options` say and returns its result (see Child).
ChildResult RunChild(std::vector<std::string> argv, const ChildOptions& options = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

/// The bytes of the file at `path`; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

/// A fresh folder in the system's temporary folder, removed with everything
/// in it when destroyed.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "javapage-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

  /// Writes `bytes` to `relative` in the folder, making its folders, and
  /// returns the file's full path.
  std::string Write(const std::filesystem::path& relative, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

}  // namespace javapage::testing
