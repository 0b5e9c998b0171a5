/*
 * Starts a program with its standard streams wired as asked, exchanges bytes with it while it
 * runs, and gathers what it wrote and how it ended. The constructor prepares arguments,
 * environment and descriptors, then forks; the forked side goes through Exec and never returns. In
 * the parent, WaitUntil and Finish both loop over Pump, which does one poll and moves the ready
 * bytes between the descriptors and the shared result. A descriptor of -1 means closed throughout,
 * and the loops end on that. Finish reaps the child and clears its pid, so the destructor kills
 * only a child that was not finished.
 */
#include "child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace javapage::testing {
namespace {

using namespace std::chrono_literals;

// Reads errno, so it must follow the failed call directly, before anything else can change it.
[[noreturn]] void Fail(const char* call) {
  throw std::runtime_error(std::string(call) + ": " + std::strerror(errno));
}

// Resetting to -1 makes a second close harmless and takes the descriptor out of both Reading and
// the poll set.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// A pipe whose two ends are closed on exec.
void OpenPipe(int& readEnd, int& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) Fail("pipe2");
  readEnd = ends[0];
  writeEnd = ends[1];
}

int OpenDevice(const char* path, int flags) {
  const int fd = open(path, flags | O_CLOEXEC);
  if (fd < 0) Fail(path);
  return fd;
}

// Without '=' the search yields npos, so the whole text is the name; "A=b=c" gives "A".
std::string_view NameOf(std::string_view variable) {
  return variable.substr(0, variable.find('='));
}

// This process's environment with `extra` added, each replacing the
// variable of its name.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& added) {
      return NameOf(added) == NameOf(*e);
    });
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers lead into the strings of `words`, which must outlive them and stay unchanged until
// exec. The closing null is the end mark exec looks for.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A pseudo-terminal of 80 columns that passes bytes as written (no CR
// before LF); both sides closed on exec.
void OpenTerminal(int& controller, int& terminal) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  if (openpty(&controller, &terminal, nullptr, nullptr, &size) != 0) Fail("openpty");
  fcntl(controller, F_SETFD, FD_CLOEXEC);
  fcntl(terminal, F_SETFD, FD_CLOEXEC);
  termios mode{};
  if (tcgetattr(terminal, &mode) != 0) Fail("tcgetattr");
  cfmakeraw(&mode);
  if (tcsetattr(terminal, TCSANOW, &mode) != 0) Fail("tcsetattr");
}

// In the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void Exec(const int streams[3], const ChildOptions& options, char** argv,
                       char** envp) {
  // The copies made by dup2 do not inherit close-on-exec, so 0, 1 and 2 survive exec although
  // their originals were opened with it.
  for (int fd = 0; fd < 3; ++fd) dup2(streams[fd], fd);
  // A descriptor the test holds (a FIFO's writer, a locked file) must not
  // live on in the child.
  close_range(3, ~0U, 0);
  if (options.inClosed) close(STDIN_FILENO);
  if (options.output == Output::NON_BLOCKING_SLOW_READER) {
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
  }
  // Ignored signals and the mask survive exec: start from the defaults.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  // The system refuses a new action for SIGKILL and SIGSTOP; those failures are ignored, as both
  // always have their default action.
  for (int number = 1; number < NSIG; ++number) sigaction(number, &byDefault, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.addressSpace) {
    const rlimit limit{options.addressSpace, options.addressSpace};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
  }
  if (options.openFiles) {
    const rlimit limit{options.openFiles, options.openFiles};
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(125);
  }
  if (options.dropPrivileges && geteuid() == 0) {
    // The order matters: once setuid has given up root, the process may no longer change its
    // groups.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
  }
  if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(125);
  execvpe(argv[0], argv, envp);
  // Not exit, which would run the parent's exit handlers and flush its copied stdio buffers a
  // second time.
  _exit(127);
}

}  // namespace

// Searches all the text gathered so far, so a match split between two reads is still found.
Condition Holds(std::string ChildResult::*stream, std::string text) {
  return [stream, text = std::move(text)](const ChildResult& soFar) {
    return (soFar.*stream).find(text) != std::string::npos;
  };
}

Condition Exists(std::filesystem::path path) {
  return [path = std::move(path)](const ChildResult&) { return std::filesystem::exists(path); };
}

Child::Child(std::vector<std::string> argv, const ChildOptions& options)
    : input_(options.input), output_(options.output) {
  if (options.runner) {
    std::istringstream runner(std::getenv("JAVAPAGE_RUNNER") ? std::getenv("JAVAPAGE_RUNNER") : "");
    std::vector<std::string> words;
    for (std::string word; runner >> word;) words.push_back(word);
    // With the runner "wine" and argv {"a.exe", "x"} the child gets wine a.exe x; an unset
    // variable adds nothing.
    argv.insert(argv.begin(), words.begin(), words.end());
  }
  // Everything is prepared before the fork: the child only rewires and execs.
  std::vector<std::string> env = Environment(options.env);
  std::vector<char*> argPointers = Pointers(argv);
  std::vector<char*> envPointers = Pointers(env);

  // Every descriptor is closed on exec, so a child never holds another's
  // pipe (or a test's FIFO) open; `streams` become the child's 0, 1 and 2.
  int streams[3] = {-1, -1, -1};
  int terminal = -1;
  if (input_.empty()) {
    streams[0] = OpenDevice("/dev/null", O_RDONLY);
  } else {
    OpenPipe(streams[0], inFd_);
    // A blocking write of a large input could stall while the child itself waits for its output to
    // be read, and neither would go on.
    fcntl(inFd_, F_SETFL, O_NONBLOCK);
    // A child that ends before reading all its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
  }
  if (options.errOnTerminal || output_ == Output::TERMINAL) OpenTerminal(terminalFd_, terminal);
  switch (output_) {
    case Output::DEV_FULL:
      streams[1] = OpenDevice("/dev/full", O_WRONLY);
      break;
    case Output::TERMINAL:
      streams[1] = terminal;
      break;
    case Output::CLOSED_PIPE:
      OpenPipe(outFd_, streams[1]);
      // Closed before the fork, so even the child's first write finds no reader.
      CloseFd(outFd_);
      break;
    default:
      OpenPipe(outFd_, streams[1]);
  }
  if (options.errOnTerminal) {
    streams[2] = terminal;
  } else {
    OpenPipe(errFd_, streams[2]);
  }

  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) Exec(streams, options, argPointers.data(), envPointers.data());
  // While the parent kept a write end open, reading would never reach the end of the output. The
  // terminal may stand in two streams, so it is skipped here and closed once below.
  for (int& fd : streams) {
    if (fd != terminal) CloseFd(fd);
  }
  CloseFd(terminal);
  readOutFrom_ = Clock::now() + (output_ == Output::NON_BLOCKING_SLOW_READER ? 300ms : 0ms);
}

Child::~Child() {
  CloseFd(inFd_);
  CloseFd(outFd_);
  CloseFd(errFd_);
  CloseFd(terminalFd_);
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Child::Pump(Clock::time_point deadline) {
  const auto now = Clock::now();
  if (now >= deadline) return false;
  const bool readOut = now >= readOutFrom_;
  // During the initial delay the poll must end when reading may begin: with 60 s left it sleeps at
  // most 300 ms, not the full minute.
  const auto until = readOut ? deadline : std::min(deadline, readOutFrom_);
  // poll skips negative descriptors and reports no events for them, so closed streams need no
  // special case.
  pollfd fds[4] = {{inFd_, POLLOUT, 0},
                   {readOut ? outFd_ : -1, POLLIN, 0},
                   {errFd_, POLLIN, 0},
                   {terminalFd_, POLLIN, 0}};
  // Rounded up, since 0.4 ms cut to 0 would make the loop spin until the deadline.
  const int ready = poll(
      fds, 4, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count()));
  if (ready < 0 && errno != EINTR) Fail("poll");
  // A timeout or an interrupting signal is no failure; the caller's next call checks the deadline.
  if (ready <= 0) return true;

  if (fds[0].revents) {
    const ssize_t sent = write(inFd_, input_.data() + inputSent_, input_.size() - inputSent_);
    if (sent > 0) inputSent_ += static_cast<std::size_t>(sent);
    // EPIPE: the child closed its input.
    if (inputSent_ == input_.size() || (sent < 0 && errno != EINTR && errno != EAGAIN)) {
      CloseFd(inFd_);
    }
  }
  const std::pair<int*, std::string*> readers[3] = {
      {&outFd_, &result_.out}, {&errFd_, &result_.err}, {&terminalFd_, &result_.terminal}};
  for (int i = 0; i < 3; ++i) {
    if (!(fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    auto [fd, sink] = readers[i];
    char buffer[65536];
    const ssize_t got = read(*fd, buffer, sizeof buffer);
    if (got > 0) {
      sink->append(buffer, static_cast<std::size_t>(got));
      if (fd == &outFd_ && output_ == Output::CLOSE_AFTER_FIRST_READ) CloseFd(outFd_);
    } else if (got == 0 || errno != EINTR) {
      CloseFd(*fd);  // the end, or EIO: the terminal's other side is closed
    }
  }
  return true;
}

bool Child::WaitUntil(const Condition& done, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done(result_)) return true;
    // Tested after the condition, so bytes that arrived just before the streams closed still
    // count.
    if (!Reading() || Clock::now() >= deadline) return false;
    // Wakes often enough to see a file appear.
    Pump(std::min(deadline, Clock::now() + 10ms));
  }
}

void Child::Signal(int signal) {
  // The guard matters after Finish: kill with pid -1 would signal every process this one may
  // signal.
  if (pid_ > 0) kill(pid_, signal);
}

ChildResult Child::Finish(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Input counts too: a child that has closed its output may still be reading.
  while (Reading() || inFd_ >= 0) {
    if (!Pump(deadline)) {
      result_.timedOut = true;
      // The child is not reaped yet, so its pid cannot have passed to another process. The wait
      // below then normally reports signal 9 and leaves status at -1.
      kill(pid_, SIGKILL);
      break;
    }
  }
  CloseFd(inFd_);
  CloseFd(outFd_);
  CloseFd(errFd_);
  CloseFd(terminalFd_);
  int wstatus = 0;
  while (waitpid(pid_, &wstatus, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(wstatus)) result_.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) result_.signal = WTERMSIG(wstatus);
  return result_;
}

ChildResult RunChild(std::vector<std::string> argv, const ChildOptions& options,
                     std::chrono::milliseconds timeout) {
  return Child(std::move(argv), options).Finish(timeout);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ScratchDir::ScratchDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X in place, so `pattern` then holds the real name.
  if (!mkdtemp(pattern.data())) Fail("mkdtemp");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The overload with an error code reports failure without throwing, which would end the program
  // from a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::Write(const std::filesystem::path& relative,
                              const std::string& bytes) const {
  const std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are handed over before
  // the path is returned.
  std::ofstream(file, std::ios::binary) << bytes;
  return file.string();
}

}  // namespace javapage::testing
