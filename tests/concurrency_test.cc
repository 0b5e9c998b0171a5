// Runs at the same moment: on one source (the first holds it, the second is
// refused) and on many sources (all succeed). Nothing is corrupted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::Child;
using javapage::testing::ChildResult;
using javapage::testing::Holds;
using javapage::testing::RunChild;
using javapage::testing::ScratchDir;
using namespace std::chrono_literals;

class Concurrency : public ::testing::Test {
 protected:
  // The page of `bytes` as a run alone writes it, the file named `name`.
  std::string PageAlone(const std::string& name, const std::string& bytes) {
    const ChildResult alone =
        RunChild({JAVAPAGE_BINARY, scratch_.Write(fs::path("alone") / name, bytes)});
    EXPECT_EQ(alone.status, 0);
    return alone.out;
  }

  ScratchDir scratch_{"javapage-concurrency"};
};

// The source is a FIFO, so the first run holds it open (and locked) for as
// long as the test withholds the rest of the data: the second run comes
// while the first surely holds the lock.
TEST_F(Concurrency, SecondRunOnAHeldSourceIsRefusedAndTheFirstCompletes) {
  const std::string first = "class Held {\n";
  const std::string rest = "  int x = 1; // \"still\" <here>\n}\n";
  const std::string expected = PageAlone("Held.java", first + rest);

  fs::create_directories(scratch_.path() / "shared");
  const std::string path = (scratch_.path() / "shared" / "Held.java").string();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  Child holder({JAVAPAGE_BINARY, path});
  // Opens once the holder has it open for reading (ENXIO before).
  int feed = -1;
  for (int tries = 0; feed < 0 && tries < 2000; ++tries) {
    feed = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (feed < 0) usleep(10000);
  }
  ASSERT_GE(feed, 0) << "the first run never opened the source";
  fcntl(feed, F_SETFL, fcntl(feed, F_GETFL) & ~O_NONBLOCK);
  ASSERT_EQ(write(feed, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // Its first source line is out, so the holder has the lock.
  const std::size_t headEnd = expected.find("<PRE>\r\n") + 7;
  ASSERT_TRUE(holder.WaitUntil(
      Holds(&ChildResult::out, expected.substr(0, expected.find("\r\n", headEnd) + 2)), 20s));

  const ChildResult refused = RunChild({JAVAPAGE_BINARY, path}, {}, 20s);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "Unable to open input file '" + path + "'\r\n");
  EXPECT_EQ(refused.err, "");

  ASSERT_EQ(write(feed, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(feed);
  const ChildResult held = holder.Finish(20s);
  EXPECT_EQ(held.status, 0);
  EXPECT_EQ(held.out, expected) << "the holder's page was disturbed";
  EXPECT_EQ(held.err, "");
}

TEST_F(Concurrency, ManyRunsOnDifferentSourcesAllSucceed) {
  constexpr int RUNS = 32;
  std::vector<std::string> paths, expected;
  for (int i = 0; i < RUNS; ++i) {
    // Distinct sources, some over several read chunks, so the runs overlap.
    std::string bytes = "/* source " + std::to_string(i) + " */\n";
    for (int line = 0; line < 3000 * (i % 5) + 1; ++line)
      bytes += "  int v" + std::to_string(i) + "_" + std::to_string(line) + " = 0x" +
               std::to_string(line) + " + \"s<" + std::to_string(i) + ">\"; // c&d\r\n";
    const std::string name = "Src" + std::to_string(i) + ".java";
    expected.push_back(PageAlone(name, bytes));
    paths.push_back(scratch_.Write(fs::path("many") / name, bytes));
  }
  std::vector<std::unique_ptr<Child>> runs;
  for (const std::string& path : paths)
    runs.push_back(std::make_unique<Child>(std::vector<std::string>{JAVAPAGE_BINARY, path}));
  for (int i = 0; i < RUNS; ++i) {
    const ChildResult r = runs[i]->Finish(60s);
    EXPECT_EQ(r.status, 0) << paths[i];
    EXPECT_EQ(r.out, expected[i]) << paths[i];
    EXPECT_EQ(r.err, "") << paths[i];
  }
}

}  // namespace
