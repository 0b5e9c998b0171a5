// The pool: its threads are joined however the caller's loop ends, an
// exception of another thread reaches the caller, and threads that cannot
// start leave the work to those that did.
#include "util/threads.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace javapage {
namespace {

TEST(ThreadsTest, EveryThreadRunsTheLoopOnce) {
  for (const unsigned count : {0u, 1u, 2u, 8u}) {
    std::atomic<unsigned> ran{0};
    RunOnThreads(
        count, [&] { ++ran; }, [] {});
    EXPECT_EQ(ran, count == 0 ? 1u : count) << count;
  }
}

TEST(ThreadsTest, ACallerLoopThatThrowsStopsAndJoinsTheOthers) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> stop{false};
  std::atomic<unsigned> ended{0};
  const auto loop = [&] {
    if (std::this_thread::get_id() == caller) throw std::runtime_error("caller");
    while (!stop) std::this_thread::yield();
    ++ended;
  };
  EXPECT_THROW(RunOnThreads(4, loop, [&] { stop = true; }), std::runtime_error);
  EXPECT_EQ(ended, 3u);  // joined before the exception went on
}

TEST(ThreadsTest, AnotherThreadsExceptionReachesTheCallerOnceAllEnded) {
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<unsigned> ended{0};
  const auto loop = [&] {
    ++ended;
    if (std::this_thread::get_id() != caller) throw std::bad_alloc();
  };
  EXPECT_THROW(RunOnThreads(3, loop, [] {}), std::bad_alloc);
  EXPECT_EQ(ended, 3u);
}

// In a child process whose address space holds a few more stacks than it
// uses already: fewer threads start than asked, and they do all the work.
TEST(ThreadsTest, ThreadsThatCannotStartLeaveTheWorkToThoseThatDid) {
  if (std::getenv("JAVAPAGE_NO_RLIMIT_AS"))
    GTEST_SKIP() << "the sanitizers reserve more address space than any limit leaves";
  constexpr unsigned ASKED = 64, WORK = 100000;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t room = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                        4 * static_cast<rlim_t>(ThreadPool::STACK_SIZE + 64 * 1024);
    const rlimit limit{room, room};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(100);
    std::atomic<unsigned> next{0}, done{0}, threads{0};
    RunOnThreads(
        ASKED,
        [&] {
          ++threads;
          while (next.fetch_add(1) < WORK) ++done;
        },
        [] {});
    // The exit status says what went wrong: 1 no thread but the caller's,
    // 2 every thread, 3 work left.
    _exit(threads < 2 ? 1 : threads == ASKED ? 2 : done != WORK ? 3 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace javapage
