// The pool: its threads are joined however the caller's loop ends, and an
// exception of another thread reaches the caller.
#include "util/threads.h"

#include <gtest/gtest.h>

#include <atomic>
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

}  // namespace
}  // namespace javapage
