// For the tests that drive the real binary: a child process with its output
// captured, and a scratch folder for its files.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace javapage::testing {

/// How a child ended and what it wrote.
struct ChildResult {
  int status = -1;        ///< the exit status, or -1 when it did not exit
  int signal = 0;         ///< the signal that ended it, or 0
  bool timedOut = false;  ///< it was still running at the deadline and was killed
  std::string out;        ///< everything it wrote to standard output
  std::string err;        ///< everything it wrote to standard error
};

/// A running child: standard input empty, standard output and error each
/// into a pipe. Killed and reaped when destroyed before Finish.
class Child {
 public:
  /// Starts `argv` (argv[0] is the program's path) with the environment of
  /// this process plus `extraEnv` (each "NAME=VALUE").
  explicit Child(const std::vector<std::string>& argv,
                 const std::vector<std::string>& extraEnv = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// Reads standard output until it holds `text`; false when the child
  /// closes it first or `timeout` passes.
  bool WaitForOut(std::string_view text, std::chrono::milliseconds timeout);

  /// Reads all output, waits for the end, and returns it; a child still
  /// running after `timeout` is killed and reported as timed out.
  ChildResult Finish(std::chrono::milliseconds timeout);

 private:
  using Clock = std::chrono::steady_clock;
  // Reads what is ready on the open pipes, waiting until `deadline`; false
  // once the deadline passed with a pipe still open.
  bool Pump(Clock::time_point deadline);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  ChildResult result_;
};

/// Starts `argv` and returns its result (see Child).
ChildResult RunChild(const std::vector<std::string>& argv,
                     const std::vector<std::string>& extraEnv = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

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
