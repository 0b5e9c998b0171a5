// The platform seam on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#ifdef SYS_openat2
#include <linux/openat2.h>
#endif

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/stored_name.h"
#include "platform/system_calls.h"

namespace javapage::platform {
namespace {

using namespace std::chrono_literals;

// Descriptors running out (EMFILE, ENFILE) is a wait, not a failure: the
// other workers close theirs page by page. A close wakes the waiters; a
// wait ends anyway after a while, for descriptors closed elsewhere, and
// gives up when none came free for a long time.
std::mutex descriptorLock;
std::condition_variable descriptorClosed;
constexpr auto DESCRIPTOR_GIVE_UP = 10s;

bool inWasClosed = false;  // standard input was closed at the start

// Calls `open` (a system call giving a descriptor or -1 with errno) until
// it gives one or fails for another reason than descriptors running out.
template <typename Open>
int OpenWaiting(const Open& open) {
  const auto deadline = std::chrono::steady_clock::now() + DESCRIPTOR_GIVE_UP;
  for (;;) {
    const int fd = FaultInjector::Hit(FaultPoint::OPEN) ? (errno = EMFILE, -1) : open();
    if (fd >= 0 || (errno != EMFILE && errno != ENFILE) || Interrupted() ||
        std::chrono::steady_clock::now() > deadline)
      return fd;
    const int error = errno;
    std::unique_lock<std::mutex> hold(descriptorLock);
    descriptorClosed.wait_for(hold, 20ms);
    errno = error;
  }
}

// Closes `fd` and wakes a worker waiting for a descriptor.
int CloseNotifying(int fd) {
  const int result = close(fd);
  descriptorClosed.notify_one();
  return result;
}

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
const int NOT_FOUND = ENOENT;

bool CreateExclusive(const std::string& path, std::intptr_t& handle, int& error, bool& exists) {
  // 0666 less the umask, as a shell's redirection makes a file.
  const int fd = OpenWaiting(
      [&] { return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); });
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
  if (CloseNotifying(static_cast<int>(handle)) == 0) return true;
  error = errno;
  return false;
}

bool RenameOver(const std::string& from, const std::string& to, int& error) {
  if (rename(from.c_str(), to.c_str()) == 0) return true;
  error = errno;
  return false;
}

void Remove(const std::string& path) { unlink(path.c_str()); }

bool CreateExclusiveIn(const TreeFolder& folder, const std::string& name, std::intptr_t& handle,
                       int& error, bool& exists) {
  const int fd = OpenWaiting([&] {
    return openat(static_cast<int>(folder.handle()), name.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  });
  if (fd < 0) {
    error = errno;
    exists = errno == EEXIST;
    return false;
  }
  handle = fd;
  return true;
}

bool CreateUnnamedIn(const TreeFolder& folder, std::intptr_t& handle, int& error) {
  // Naming the file later goes through /proc: without it, named files only.
  static const bool procFds = access("/proc/self/fd", X_OK) == 0;
  if (!procFds) return false;
  const int fd = OpenWaiting([&] {
    return openat(static_cast<int>(folder.handle()), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  });
  if (fd < 0) {
    error = errno;
    return false;
  }
  handle = fd;
  return true;
}

bool LinkUnnamedIn(const TreeFolder& folder, std::intptr_t handle, const std::string& name,
                   int& error, bool& exists) {
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", static_cast<int>(handle));
  if (linkat(AT_FDCWD, self, static_cast<int>(folder.handle()), name.c_str(), AT_SYMLINK_FOLLOW) ==
      0)
    return true;
  error = errno;
  exists = errno == EEXIST;
  return false;
}

bool RenameOverIn(const TreeFolder& folder, const std::string& from, const std::string& to,
                  int& error) {
  const int fd = static_cast<int>(folder.handle());
  if (renameat(fd, from.c_str(), fd, to.c_str()) == 0) return true;
  error = errno;
  return false;
}

void RemoveIn(const TreeFolder& folder, const std::string& name) {
  unlinkat(static_cast<int>(folder.handle()), name.c_str(), 0);
}

bool OpenExistingIn(const TreeFolder& folder, const std::string& name, std::intptr_t& handle,
                    int& error) {
  const int fd = OpenWaiting([&] {
    return openat(static_cast<int>(folder.handle()), name.c_str(),
                  O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  });
  if (fd < 0) {
    error = errno;
    return false;
  }
  handle = fd;
  return true;
}

bool CanStageFolders() {
#ifdef SYS_renameat2
  return true;
#else
  return false;
#endif
}

bool RenameFolderIn(const TreeFolder& parent, const std::string& from, const std::string& to,
                    int& error, bool& exists) {
  exists = false;
#ifdef SYS_renameat2
  const int fd = static_cast<int>(parent.handle());
  constexpr unsigned NO_REPLACE = 1;  // RENAME_NOREPLACE
  if (syscall(SYS_renameat2, fd, from.c_str(), fd, to.c_str(), NO_REPLACE) == 0) return true;
  error = errno;
  exists = errno == EEXIST;
#else
  (void)parent, (void)from, (void)to;
  error = ENOSYS;
#endif
  return false;
}

void RemoveFilesIn(const TreeFolder& folder) {
  const int fd = fcntl(static_cast<int>(folder.handle()), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_type != DT_DIR) names.emplace_back(entry->d_name);
  }
  closedir(dir);
  // A file system that tells no types: unlinkat refuses folders anyway.
  for (const std::string& name : names) RemoveIn(folder, name);
}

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

void InitProcess() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, as those below it are open.
    const int opened = open("/dev/null", O_RDWR);
    if (opened >= 0 && opened != fd) close(opened);
    if (fd == 0) inWasClosed = true;
  }
  signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // glibc gives threads up to eight malloc arenas per core, each reserving
  // 64 MiB of address space: 1 GiB and more for a run of many workers. That
  // costs nothing but address space, unless the address space is limited:
  // then three arenas (the main one and two that reserve 128 MiB), which fit
  // a 400 MB limit with room. Without a limit the workers keep an arena each:
  // with three, a linked tree of 15 workers waited on arena locks for about
  // a quarter of its declarations pass and its pages. A MALLOC_ARENA_MAX the
  // user set stands.
  rlimit space;
  const bool limited = (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) ||
                       (getrlimit(RLIMIT_DATA, &space) == 0 && space.rlim_cur != RLIM_INFINITY);
  if (limited && !std::getenv("MALLOC_ARENA_MAX")) mallopt(M_ARENA_MAX, 3);
#endif
}

bool InWasClosed() { return inWasClosed; }

unsigned DescriptorLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > 1u << 20)
    return 0;
  return static_cast<unsigned>(limit.rlim_cur);
}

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
  const auto closeDir = [](DIR* d) {
    closedir(d);
    descriptorClosed.notify_one();
  };
  const int fd = OpenWaiting([&] { return open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  DIR* const opened = fd >= 0 ? fdopendir(fd) : nullptr;
  if (!opened) {
    error = errno;
    if (fd >= 0) CloseNotifying(fd);
    return false;
  }
  const std::unique_ptr<DIR, decltype(closeDir)> d(opened, closeDir);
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

TreeFolder::~TreeFolder() { Close(); }

void TreeFolder::Close() {
  if (handle_ >= 0) CloseNotifying(static_cast<int>(handle_));
  handle_ = -1;
}

bool TreeFolder::Open(const std::string& root, std::string_view relative, bool make) {
  Close();
  root_ = root;
  // The root is followed wherever it leads: the user named it.
  const int fd = OpenWaiting(
      [&] { return open(root.empty() ? "." : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) {
    made_ = false;
    error_ = errno;
    failedPath_ = root;
    path_ = root;
    return false;
  }
  handle_ = fd;
  path_ = root;
  if (!path_.empty() && path_.back() != '/') path_ += '/';
  return OpenBelow(relative, make);
}

bool TreeFolder::Open(const TreeFolder& root, std::string_view relative, bool make) {
  Close();
  root_ = root.root_;
  const int fd =
      OpenWaiting([&] { return fcntl(static_cast<int>(root.handle_), F_DUPFD_CLOEXEC, 0); });
  if (fd < 0) {
    made_ = false;
    error_ = errno;
    failedPath_ = root_;
    path_ = root.path_;
    return false;
  }
  handle_ = fd;
  path_ = root.path_;
  return OpenBelow(relative, make);
}

bool TreeFolder::OpenBelow(std::string_view relative, bool make) {
  made_ = false;
  error_ = 0;
  failedPath_.clear();
  int fd = static_cast<int>(handle_);
  handle_ = -1;
  std::vector<std::string> names;
  for (std::string_view rest = relative; !rest.empty();) {
    const std::size_t slash = rest.find('/');
    std::string name(rest.substr(0, slash));
    rest.remove_prefix(slash == rest.npos ? rest.size() : slash + 1);
    if (!name.empty() && name != ".") names.push_back(std::move(name));
  }
  std::size_t first = 0;  // the first of `names` still to open
#ifdef SYS_openat2
  // An existing folder in one call, which refuses a link anywhere on the
  // way (Linux 5.6 on); to make one, the folder above it so. When it fails,
  // the walk below names the component.
  if (names.size() > (make ? 1u : 0u)) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    std::string below;
    for (std::size_t i = 0; i + (make ? 1 : 0) < names.size(); ++i) below += names[i] + '/';
    const int next = OpenWaiting([&] {
      return static_cast<int>(syscall(SYS_openat2, fd, below.c_str(), &how, sizeof how));
    });
    if (next >= 0) {
      CloseNotifying(fd);
      fd = next;
      path_ += below;
      first = names.size() - (make ? 1 : 0);
    }
  }
#endif
  for (std::size_t i = first; i < names.size(); ++i) {
    const std::string& name = names[i];
    path_ += name;
    made_ = make && mkdirat(fd, name.c_str(), 0777) == 0;
    int failure = made_ || !make || errno == EEXIST ? 0 : errno;
    const int next = failure != 0 ? -1 : OpenWaiting([&] {
      return openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    });
    if (next < 0) {
      if (failure == 0) failure = errno;
      struct stat info;
      if ((failure == ELOOP || failure == ENOTDIR) &&
          fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        failure = FAILED_LINK;
      CloseNotifying(fd);
      error_ = failure;
      failedPath_ = path_;
      return false;
    }
    CloseNotifying(fd);
    fd = next;
    path_ += '/';
  }
  handle_ = fd;
  return true;
}

EntryKind KindIn(const TreeFolder& folder, const std::string& name) {
  struct stat info;
  if (fstatat(static_cast<int>(folder.handle()), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? EntryKind::NONE : EntryKind::OTHER;
  if (S_ISLNK(info.st_mode)) return EntryKind::LINK;
  if (S_ISDIR(info.st_mode)) return EntryKind::DIRECTORY;
  return S_ISREG(info.st_mode) ? EntryKind::FILE : EntryKind::OTHER;
}

ScratchFile::~ScratchFile() {
  if (handle_ >= 0) CloseNotifying(static_cast<int>(handle_));
}

bool ScratchFile::Open(const TreeFolder& folder) {
  const int fd = OpenWaiting([&] {
    return openat(static_cast<int>(folder.handle()), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  });
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool ScratchFile::Append(std::string_view data, std::uint64_t& at) {
  if (handle_ < 0) return false;
  const std::lock_guard<std::mutex> alone(appending_);
  bool written = true;
  std::uint64_t end = size_;
  for (std::string_view rest = data; written && !rest.empty();) {
    const ssize_t put =
        pwrite(static_cast<int>(handle_), rest.data(), rest.size(), static_cast<off_t>(end));
    if (put < 0 && errno == EINTR) continue;
    written = put > 0;
    if (written) {
      rest.remove_prefix(static_cast<std::size_t>(put));
      end += static_cast<std::uint64_t>(put);
    }
  }
  if (written) {
    at = size_;
    size_ = end;
  }
  return written;
}

bool ScratchFile::ReadAt(std::uint64_t at, char* into, std::size_t size, int& error) const {
  if (FaultInjector::Hit(FaultPoint::READ)) {
    error = EIO;
    return false;
  }
  while (size > 0) {
    const ssize_t got = pread(static_cast<int>(handle_), into, size, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      error = got < 0 ? errno : EIO;  // none where bytes were written: the file was cut
      return false;
    }
    into += got;
    size -= static_cast<std::size_t>(got);
    at += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool ReadFileIn(const TreeFolder& folder, const std::string& name,
                const std::function<void(std::string_view)>& consume, int& error) {
  const int fd = OpenWaiting([&] {
    return openat(static_cast<int>(folder.handle()), name.c_str(),
                  O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  });
  if (fd < 0) {
    error = errno == ELOOP ? FAILED_LINK : errno;
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { CloseNotifying(fd); }
  } const closer{fd};
  struct stat info;
  if (fstat(fd, &info) != 0) {
    error = errno;
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? FAILED_DIRECTORY : EINVAL;
    return false;
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = errno;
      return false;
    }
    if (got == 0) return true;
    consume(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
}

bool RemoveEmptyFolderIn(const TreeFolder& folder, const std::string& name) {
  return unlinkat(static_cast<int>(folder.handle()), name.c_str(), AT_REMOVEDIR) == 0;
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
  const int fd = OpenWaiting([&] {
    return open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
  });
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat info;
  const bool statted = fstat(fd, &info) == 0;
  if (!statted || S_ISDIR(info.st_mode)) {
    error_ = statted ? FAILED_DIRECTORY : errno;
    CloseNotifying(fd);
    return false;
  }
  if (regularOnly && !S_ISREG(info.st_mode)) {
    error_ = FAILED_NOT_REGULAR;
    CloseNotifying(fd);
    return false;
  }
  // No sharing: a lock held by another process means the file is in use.
  // File systems without locks (EINVAL, ENOLCK, ENOTSUP) do not stop the run.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    error_ = FAILED_HELD;
    CloseNotifying(fd);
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
  if (handle_ >= 0) CloseNotifying(static_cast<int>(handle_));
  handle_ = -1;
}

bool WriteOut(std::string_view data) {
  if (FaultInjector::Hit(FaultPoint::WRITE)) return false;
  return WriteAll(STDOUT_FILENO, data);
}

void WriteErr(std::string_view data) { WriteAll(STDERR_FILENO, data); }

}  // namespace javapage::platform
