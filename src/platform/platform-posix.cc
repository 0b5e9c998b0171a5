// The platform seam on Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/fault_injection.h"
#include "platform/platform.h"
#include "platform/stored_name.h"

namespace javapage::platform {
namespace {

bool ListEntries(const std::string& dir, const VisitEntry& visit) {
  // Closed however the visit ends: it may run out of memory and throw.
  const std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
  if (!d) return false;
  while (const dirent* e = readdir(d.get())) {
    if (!visit(e->d_name)) break;
  }
  return true;
}

// A descriptor left non-blocking by whoever opened it is waited on, not
// given up on.
bool WaitUntilReady(int fd, short events) {
  pollfd ready{fd, events, 0};
  return poll(&ready, 1, -1) >= 0 || errno == EINTR;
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

}  // namespace

void InitProcess() { signal(SIGPIPE, SIG_IGN); }

std::string StoredName(const std::string& path) { return StoredNameFrom(path, ListEntries); }

Source::~Source() { Close(); }

bool Source::Open(const std::string& path) {
  Close();
  if (path.find_first_of("*?") != std::string::npos) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  // No sharing: a lock held by another process means the file is in use.
  // File systems without locks (EINVAL, ENOLCK, ENOTSUP) do not stop the run.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    close(fd);
    return false;
  }
  handle_ = fd;
  return true;
}

std::ptrdiff_t Source::Read(char* buffer, std::size_t capacity) {
  if (FaultInjector::Hit(FaultPoint::READ)) return -1;
  for (;;) {
    const ssize_t got = read(static_cast<int>(handle_), buffer, capacity);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitUntilReady(static_cast<int>(handle_), POLLIN))
      continue;
    return got;
  }
}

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
