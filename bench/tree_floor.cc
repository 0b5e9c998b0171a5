// The tree floor: writes a finished tree of pages (read into memory before
// the clock starts) into a fresh folder in the same layout, with N threads,
// each file created under a temporary name in its folder, written in 1 MiB
// blocks and renamed over its final name. What it costs is what any
// program that publishes this tree file by file must pay.
//
// Usage: javapage_tree_floor [--threads N] [--runs R] [--mode MODE] TREE OUT
// MODE (what the file system asks of other ways to put a page in place):
//   rename      (default) as above: create a temporary name, rename it over
//   folder-lock as rename, but at most one thread at a time creates or
//               renames in one folder (a mutex per folder, held for each
//               call), the others wait in user space
//   tmpfile     an unnamed file made in the folder (O_TMPFILE), written, then
//               linked under its final name: one entry made per file
// The files are taken in an order that spreads them over the folders (see
// SpreadFiles). Each run writes the whole tree to OUT, which must not
// exist; before a run the previous run's OUT is removed, outside the
// clock. Prints each run's time in seconds (folders and files made,
// nothing loaded or removed), one line per run; the last run's tree stays
// in OUT.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tree/spread.h"

namespace {

constexpr std::size_t BLOCK = 1 << 20;

struct File {
  std::string path;  // below the tree's top, '/'-separated
  std::string data;
};

struct Tree {
  std::vector<std::vector<std::string>> foldersByDepth;  // [0] holds depth 1
  std::vector<File> files;
};

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "javapage_tree_floor: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
}

std::string ReadWhole(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(path);
  struct stat info;
  if (fstat(fd, &info) != 0) Fail(path);
  std::string data(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t have = 0;
  while (have < data.size()) {
    const ssize_t got = read(fd, data.data() + have, data.size() - have);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) Fail(path);
    have += static_cast<std::size_t>(got);
  }
  close(fd);
  return data;
}

void Load(const std::string& top, const std::string& below, std::size_t depth, Tree& tree) {
  const std::string dir = below.empty() ? top : top + "/" + below;
  DIR* d = opendir(dir.c_str());
  if (!d) Fail(dir);
  std::vector<std::pair<std::string, bool>> entries;  // name, is a folder
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat info;
    const std::string path = dir + "/" + std::string(name);
    if (lstat(path.c_str(), &info) != 0) Fail(path);
    if (S_ISDIR(info.st_mode) || S_ISREG(info.st_mode))
      entries.emplace_back(name, S_ISDIR(info.st_mode));
  }
  closedir(d);
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, isFolder] : entries) {
    const std::string path = below.empty() ? name : below + "/" + name;
    if (isFolder) {
      if (tree.foldersByDepth.size() < depth) tree.foldersByDepth.resize(depth);
      tree.foldersByDepth[depth - 1].push_back(path);
      Load(top, path, depth + 1, tree);
    } else {
      tree.files.push_back({path, ReadWhole(top + "/" + path)});
    }
  }
}

// Orders the files (listed folder by folder) as javapage takes its
// sources, spread evenly over the folders, so that threads seldom meet in
// one folder.
void SpreadFiles(std::vector<File>& files) {
  std::vector<std::size_t> folderOf(files.size());
  std::size_t folders = 0;
  std::string_view previous;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string_view path = files[i].path;
    const std::string_view folder = path.substr(0, path.rfind('/') + 1);
    if (i == 0 || folder != previous) ++folders;
    previous = folder;
    folderOf[i] = folders - 1;
  }
  std::vector<File> spread;
  spread.reserve(files.size());
  for (const std::size_t i : javapage::SpreadOverFolders(
           files.size(), folders, [&folderOf](std::size_t i) { return folderOf[i]; }))
    spread.push_back(std::move(files[i]));
  files = std::move(spread);
}

std::atomic<unsigned long> tempCounter{0};

enum class Mode { RENAME, FOLDER_LOCK, TMPFILE };

// One mutex per folder (folders hashed onto a fixed set) for FOLDER_LOCK.
constexpr std::size_t FOLDER_LOCKS = 4096;
std::mutex folderLocks[FOLDER_LOCKS];

void WriteData(int fd, const File& file, const std::string& what) {
  std::string_view rest = file.data;
  while (!rest.empty()) {
    const ssize_t wrote = write(fd, rest.data(), std::min(rest.size(), BLOCK));
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) Fail(what);
    rest.remove_prefix(static_cast<std::size_t>(wrote));
  }
}

void WriteFile(const std::string& out, const File& file, Mode mode) {
  const std::string finalPath = out + "/" + file.path;
  const std::size_t slash = finalPath.rfind('/');
  const std::string folder = finalPath.substr(0, slash + 1);
  if (mode == Mode::TMPFILE) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) Fail(folder + " (O_TMPFILE)");
    WriteData(fd, file, finalPath);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, finalPath.c_str(), AT_SYMLINK_FOLLOW) != 0)
      Fail(finalPath);
    if (close(fd) != 0) Fail(finalPath);
    return;
  }
  std::mutex* lock = mode == Mode::FOLDER_LOCK
                         ? &folderLocks[std::hash<std::string>{}(folder) % FOLDER_LOCKS]
                         : nullptr;
  const std::string temp = folder + ".floor-" + std::to_string(getpid()) + "-" +
                           std::to_string(tempCounter.fetch_add(1)) + ".tmp";
  int fd;
  {
    std::unique_lock<std::mutex> hold =
        lock ? std::unique_lock(*lock) : std::unique_lock<std::mutex>();
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd < 0) Fail(temp);
  WriteData(fd, file, temp);
  if (close(fd) != 0) Fail(temp);
  std::unique_lock<std::mutex> hold =
      lock ? std::unique_lock(*lock) : std::unique_lock<std::mutex>();
  if (rename(temp.c_str(), finalPath.c_str()) != 0) Fail(finalPath);
}

// Runs `work(i)` for every i below `count` on `threads` threads that take
// the next index from one counter.
template <typename Work>
void Parallel(unsigned threads, std::size_t count, const Work& work) {
  std::atomic<std::size_t> next{0};
  const auto loop = [&] {
    for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(i);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < count; ++t) helpers.emplace_back(loop);
  loop();
  for (std::thread& helper : helpers) helper.join();
}

// The folders, a level at a time (a folder's parent exists before it),
// then the files.
void WriteTree(const Tree& tree, const std::string& out, unsigned threads, Mode mode) {
  if (mkdir(out.c_str(), 0777) != 0) Fail(out);
  for (const std::vector<std::string>& level : tree.foldersByDepth) {
    Parallel(threads, level.size(), [&](std::size_t i) {
      const std::string path = out + "/" + level[i];
      if (mkdir(path.c_str(), 0777) != 0) Fail(path);
    });
  }
  Parallel(threads, tree.files.size(), [&](std::size_t i) { WriteFile(out, tree.files[i], mode); });
}

void RemoveTree(const Tree& tree, const std::string& out) {
  for (const File& file : tree.files) unlink((out + "/" + file.path).c_str());
  for (auto level = tree.foldersByDepth.rbegin(); level != tree.foldersByDepth.rend(); ++level)
    for (const std::string& folder : *level) rmdir((out + "/" + folder).c_str());
  if (rmdir(out.c_str()) != 0) Fail(out);
}

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--threads N] [--runs R] [--mode rename|folder-lock|tmpfile] TREE OUT\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 1;
  unsigned runs = 1;
  Mode mode = Mode::RENAME;
  int arg = 1;
  for (; arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0; arg += 2) {
    if (std::strcmp(argv[arg], "--mode") == 0) {
      const std::string_view name = argv[arg + 1];
      if (name == "rename") {
        mode = Mode::RENAME;
      } else if (name == "folder-lock") {
        mode = Mode::FOLDER_LOCK;
      } else if (name == "tmpfile") {
        mode = Mode::TMPFILE;
      } else {
        return Usage(argv[0]);
      }
      continue;
    }
    const int value = std::atoi(argv[arg + 1]);
    if (value < 1) return Usage(argv[0]);
    if (std::strcmp(argv[arg], "--threads") == 0) {
      threads = static_cast<unsigned>(value);
    } else if (std::strcmp(argv[arg], "--runs") == 0) {
      runs = static_cast<unsigned>(value);
    } else {
      return Usage(argv[0]);
    }
  }
  if (argc - arg != 2) return Usage(argv[0]);
  const std::string top = argv[arg];
  const std::string out = argv[arg + 1];

  Tree tree;
  Load(top, "", 1, tree);
  SpreadFiles(tree.files);
  for (unsigned run = 0; run < runs; ++run) {
    if (run > 0) RemoveTree(tree, out);
    const auto start = std::chrono::steady_clock::now();
    WriteTree(tree, out, threads, mode);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
  }
  return 0;
}
