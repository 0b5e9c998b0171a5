// The platform seam on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/stored_name.h"
#include "platform/system_calls.h"

namespace javapage::platform {
namespace {

bool ListEntries(const std::string& dir, const VisitEntry& visit) {
  int error = 0;
  return VisitDirectory(
      dir, [&visit](const DirEntry& entry) { return visit(entry.name); }, error);
}

// The kind of an entry whose type the listing did not tell, or a link;
// `link` tells which it is.
DirEntry::Kind KindByStat(int dirFd, const char* name, bool isLink, bool& link) {
  struct stat info;
  if (!isLink) {
    if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return DirEntry::Kind::OTHER;
    if (S_ISDIR(info.st_mode)) return DirEntry::Kind::DIRECTORY;
    if (S_ISREG(info.st_mode)) return DirEntry::Kind::FILE;
    if (!S_ISLNK(info.st_mode)) return DirEntry::Kind::OTHER;
  }
  link = true;
  // A link counts as a file when it leads to one; never as a directory.
  return fstatat(dirFd, name, &info, 0) == 0 && S_ISREG(info.st_mode) ? DirEntry::Kind::FILE
                                                                      : DirEntry::Kind::OTHER;
}

// A descriptor left non-blocking by whoever opened it is waited on, not
// given up on.
bool WaitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  return poll(&ready, 1, -1) >= 0 || (errno == EINTR && !Interrupted());
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t wrote = write(fd, data.data(), data.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitUntilReady(fd, POLLOUT)) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return true;
}

std::atomic<int> interruptSignal{0};

// Once interrupts are watched, the handler also writes to this pipe, and a
// wait for data watches it too: an interrupt that comes just before the
// wait still cuts it short. Never drained: every later wait ends at once.
int interruptPipe[2] = {-1, -1};

void OnInterrupt(int signal) {
  if (interruptSignal.exchange(signal) != 0) {
    // A second interrupt: the user means it.
    ::signal(signal, SIG_DFL);
    raise(signal);
  }
  const int saved = errno;
  const char byte = 0;
  if (interruptPipe[1] >= 0 && write(interruptPipe[1], &byte, 1) < 0) {
    // Full: the flag tells as well.
  }
  errno = saved;
}

// Waits until `fd` has data (or its end, or an error) to read; false, with
// errno EINTR, when an interrupt comes first.
bool WaitForData(int fd) {
  if (interruptPipe[0] < 0) return true;
  pollfd fds[2] = {{fd, POLLIN, 0}, {interruptPipe[0], POLLIN, 0}};
  while (poll(fds, 2, -1) < 0) {
    if (errno != EINTR) return true;  // the read itself tells what is wrong
  }
  if ((fds[1].revents & POLLIN) == 0) return true;
  errno = EINTR;
  return false;
}

}  // namespace

namespace system_calls {

const int INJECTED_FAULT = EIO;
const int RUN_ENDED = EINTR;

bool CreateExclusive(const std::string& path, std::intptr_t& handle, int& error, bool& exists) {
  // 0666 less the umask, as a shell's redirection makes a file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = errno;
    exists = errno == EEXIST;
    return false;
  }
  handle = fd;
  return true;
}

bool WriteAll(std::intptr_t handle, std::string_view data, int& error) {
  if (platform::WriteAll(static_cast<int>(handle), data)) return true;
  error = errno;
  return false;
}

bool Close(std::intptr_t handle, int& error) {
  if (close(static_cast<int>(handle)) == 0) return true;
  error = errno;
  return false;
}

bool RenameOver(const std::string& from, const std::string& to, int& error) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

void Remove(const std::string& path) { unlink(path.c_str()); }

std::string ErrorText(int code) {
  char buffer[256];
  return strerror_r(code, buffer, sizeof buffer);
}

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool ProcessRunning(unsigned long id) {
  // 0 and ids beyond pid_t would name a group or wrap: no run has them.
  if (id == 0 || id > static_cast<unsigned long>(std::numeric_limits<pid_t>::max())) return false;
  return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

}  // namespace system_calls

void InitProcess() { signal(SIGPIPE, SIG_IGN); }

unsigned UsableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

std::size_t RootLength(std::string_view path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

bool VisitDirectory(const std::string& dir, const std::function<bool(const DirEntry&)>& visit,
                    int& error) {
  // Closed however the visit ends: it may run out of memory and throw.
  const std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) {
    error = errno;
    return false;
  }
  const int dirFd = dirfd(d.get());
  for (;;) {
    errno = 0;
    const dirent* e = readdir(d.get());
    if (!e) break;
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    DirEntry entry{name, DirEntry::Kind::OTHER};
    switch (e->d_type) {
      case DT_REG:
        entry.kind = DirEntry::Kind::FILE;
        break;
      case DT_DIR:
        entry.kind = DirEntry::Kind::DIRECTORY;
        break;
      case DT_LNK:
        entry.kind = KindByStat(dirFd, name, true, entry.link);
        break;
      case DT_UNKNOWN:
        entry.kind = KindByStat(dirFd, name, false, entry.link);
        break;
      default:
        break;
    }
    if (!visit(entry)) return true;
  }
  if (errno != 0) {
    error = errno;
    return false;
  }
  return true;
}

bool MakeDirectory(const std::string& path, int& error) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  error = errno;
  if (error != EEXIST) return false;
  if (IsDirectory(path)) return true;
  error = ENOTDIR;
  return false;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

PathKind KindOf(const std::string& path, int& error) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) {
    error = errno;
    return PathKind::MISSING;
  }
  return S_ISREG(info.st_mode)   ? PathKind::FILE
         : S_ISDIR(info.st_mode) ? PathKind::DIRECTORY
                                 : PathKind::OTHER;
}

bool RealPath(const std::string& path, std::string& resolved) {
  const std::unique_ptr<char, void (*)(void*)> real(realpath(path.c_str(), nullptr), std::free);
  if (!real) return false;
  resolved = real.get();
  return true;
}

void WatchInterrupts() {
  struct sigaction action {};
  if (interruptPipe[0] < 0 && pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    interruptPipe[0] = interruptPipe[1] = -1;  // waits see the flag only when the signal ends them
  }
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool Interrupted() { return interruptSignal.load(std::memory_order_relaxed) != 0; }

void EndForInterrupt() {
  const int signal = interruptSignal.load();
  if (signal != 0) {
    ::signal(signal, SIG_DFL);
    raise(signal);
  }
  _exit(128 + signal);
}

bool ErrIsSmartTerminal() {
  if (!isatty(STDERR_FILENO)) return false;
  const char* term = std::getenv("TERM");
  return term && *term && std::strcmp(term, "dumb") != 0;
}

unsigned ErrTerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

std::ptrdiff_t ReadIn(char* buffer, std::size_t capacity, int& error) {
  for (;;) {
    if (!WaitForData(STDIN_FILENO)) {
      error = EINTR;
      return -1;
    }
    const ssize_t got = read(STDIN_FILENO, buffer, capacity);
    if (got < 0 && errno == EINTR && !Interrupted()) continue;
    if (got < 0) error = errno;
    return got;
  }
}

std::string StoredName(const std::string& path) { return StoredNameFrom(path, ListEntries); }

Source::~Source() { Close(); }

bool Source::Open(const std::string& path, bool regularOnly) {
  Close();
  // Non-blocking, a FIFO put in a regular file's place opens at once, to
  // be refused below.
  const int fd =
      open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat info;
  const bool statted = fstat(fd, &info) == 0;
  if (!statted || S_ISDIR(info.st_mode)) {
    error_ = statted ? FAILED_DIRECTORY : errno;
    close(fd);
    return false;
  }
  if (regularOnly && !S_ISREG(info.st_mode)) {
    error_ = FAILED_NOT_REGULAR;
    close(fd);
    return false;
  }
  // No sharing: a lock held by another process means the file is in use.
  // File systems without locks (EINVAL, ENOLCK, ENOTSUP) do not stop the run.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    error_ = FAILED_HELD;
    close(fd);
    return false;
  }
  handle_ = fd;
  mayWait_ = !S_ISREG(info.st_mode);
  return true;
}

std::ptrdiff_t Source::Read(char* buffer, std::size_t capacity) {
  if (FaultInjector::Hit(FaultPoint::READ)) {
    error_ = EIO;
    return -1;
  }
  for (;;) {
    // A regular file's read never waits for data: no interrupt to watch for.
    if (mayWait_ && !WaitForData(static_cast<int>(handle_))) {
      error_ = EINTR;
      return -1;
    }
    const ssize_t got = read(static_cast<int>(handle_), buffer, capacity);
    if (got < 0 && errno == EINTR && !Interrupted()) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitUntilReady(static_cast<int>(handle_), POLLIN))
      continue;
    if (got < 0) error_ = errno;
    return got;
  }
}

bool Source::ModifiedTime(std::int64_t& seconds) const {
  struct stat info;
  if (fstat(static_cast<int>(handle_), &info) != 0) return false;
  seconds = static_cast<std::int64_t>(info.st_mtime);
  return true;
}

bool Source::Rewind() { return !mayWait_ && lseek(static_cast<int>(handle_), 0, SEEK_SET) == 0; }

void Source::Close() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
}

bool WriteOut(std::string_view data) {
  if (FaultInjector::Hit(FaultPoint::WRITE)) return false;
  return WriteAll(STDOUT_FILENO, data);
}

void WriteErr(std::string_view data) { WriteAll(STDERR_FILENO, data); }

}  // namespace javapage::platform
