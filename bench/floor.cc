// The floor: writes a finished page to standard output one line per write
// call, its line end included, and does nothing else. What it costs is
// what any program that writes this page line by line must pay.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = write(STDOUT_FILENO, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s page.html\n", argv[0]);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  // Large raw reads; the buffer grows only for a line longer than itself.
  std::vector<char> buffer(1 << 20);
  std::size_t held = 0;
  for (;;) {
    const ssize_t got = read(fd, buffer.data() + held, buffer.size() - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      std::perror(argv[1]);
      return 1;
    }
    if (got == 0) return WriteAll(buffer.data(), held) ? 0 : 1;
    held += static_cast<std::size_t>(got);
    const char* p = buffer.data();
    const char* end = p + held;
    while (const auto* lf =
               static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
      if (!WriteAll(p, static_cast<std::size_t>(lf + 1 - p))) return 1;
      p = lf + 1;
    }
    held = static_cast<std::size_t>(end - p);
    std::memmove(buffer.data(), p, held);
    if (held == buffer.size()) buffer.resize(buffer.size() * 2);
  }
}
