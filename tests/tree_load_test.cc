// Scale: a tree of 100,000 small sources in 1,000 folders is published
// whole, and the run's memory stays bounded (a generous bound: the list of
// sources costs their names, no page is held whole). The only child of
// this program is the run, so the children's peak resident size is its.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::ChildResult;
using javapage::testing::RunChild;
using javapage::testing::ScratchDir;

constexpr int FOLDERS = 1000;
constexpr int FILES_PER_FOLDER = 100;
// The types table with each source's members and a uses page for each of
// the hundred thousand types (a linked tree), and the members again in the
// list that the search index is made from and in the record, come on top
// of the pages.
constexpr long PEAK_LIMIT_KIB = 192 * 1024;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SANITIZED = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool SANITIZED = true;
#else
constexpr bool SANITIZED = false;
#endif
#else
constexpr bool SANITIZED = false;
#endif

TEST(TreeLoad, AHundredThousandSourcesInAThousandFoldersWithBoundedMemory) {
  ScratchDir scratch("javapage-tree-load");
  const fs::path src = scratch.path() / "src";
  for (int folder = 0; folder < FOLDERS; ++folder) {
    const fs::path dir = src / fs::path("p").concat(std::to_string(folder / 100)) /
                         fs::path("q").concat(std::to_string(folder));
    fs::create_directories(dir);
    for (int file = 0; file < FILES_PER_FOLDER; ++file) {
      std::string name = std::to_string(file);
      name.insert(name.begin(), 'C');
      std::string text = "class ";
      text += name;
      text += " { int x = ";
      text += std::to_string(folder);
      text += "; }\n";
      const int fd = open((dir / (name + ".java")).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      close(fd);
    }
  }

  const ChildResult r =
      RunChild({JAVAPAGE_BINARY, "--out-dir=" + (scratch.path() / "site").string(), src.string()},
               {}, std::chrono::minutes(5));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);

  long pages = 0;
  for (const auto& entry : fs::recursive_directory_iterator(scratch.path() / "site")) {
    if (entry.is_regular_file() && entry.path().extension() == ".html" &&
        entry.path().filename() != "index.html" && entry.path().filename() != "types.html" &&
        entry.path().parent_path().filename() != "uses" &&
        entry.path().parent_path().filename() != "javapage-types")
      ++pages;
  }
  EXPECT_EQ(pages, FOLDERS * FILES_PER_FOLDER);
  std::printf("peak resident size of the run: %ld KiB\n", usage.ru_maxrss);
  if (SANITIZED) GTEST_SKIP() << "the sanitizer runtime's own memory is no measure of the run's";
  EXPECT_LT(usage.ru_maxrss, PEAK_LIMIT_KIB);
}

}  // namespace
