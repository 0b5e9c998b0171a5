// One pool for all the run's parallel work: threads with small stacks,
// as many as the system gives, always joined.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

namespace javapage {

/// Threads that run one loop, each on a stack of STACK_SIZE bytes. Started
/// as far as the system allows: when a thread cannot start (no memory, no
/// more threads, a limit) those started do the work. Joined before the
/// pool is gone, however its owner ends.
class ThreadPool {
 public:
  /// Each thread's stack. The deepest a worker goes is a page's folders
  /// made parent first (a frame or two per component of a path the system
  /// could open) over the scanners' flat loops; 256 KiB holds that with
  /// room to spare, where the system's default (8 MiB) would reserve 32
  /// times as much address space per thread.
  static constexpr std::size_t STACK_SIZE = 256 * 1024;

  /// Starts up to `count` threads, each running `loop`.
  ThreadPool(unsigned count, std::function<void()> loop);
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  /// The threads that started.
  unsigned size() const { return static_cast<unsigned>(threads_.size()); }

  /// Waits until every thread has ended, then throws the first exception
  /// that escaped a thread's loop, if any.
  void Join();

 private:
  struct Thread;
  static void* Main(void* thread);

  std::function<void()> loop_;
  std::vector<std::unique_ptr<Thread>> threads_;
};

/// Runs `loop` on up to `count` threads at once, the calling one among
/// them, and returns once every one has ended. When the calling thread's
/// loop throws, `stop` is called (it must make the other loops end), the
/// others are joined and the exception goes on; an exception that escapes
/// another thread's loop is thrown once all have ended.
template <typename Loop, typename Stop>
void RunOnThreads(unsigned count, const Loop& loop, const Stop& stop) {
  ThreadPool pool(count > 0 ? count - 1 : 0, [&loop] { loop(); });
  try {
    loop();
  } catch (...) {
    stop();
    throw;  // the pool joins its threads first
  }
  pool.Join();
}

/// Calls `work(worker, i)` for every i below `count` on up to `threads`
/// threads, the calling one among them, each taking the next i from one
/// counter; `worker`, below `threads`, is the same for all the calls on one
/// thread, for what a thread keeps of its own. No thread takes another i
/// once `goOn()` is false. Memory running out in any of them stops all;
/// bad_alloc is thrown once every thread has ended.
template <typename Work, typename GoOn>
void ForEachParallel(unsigned threads, std::size_t count, const Work& work, const GoOn& goOn) {
  std::atomic<unsigned> nextWorker{0};
  std::atomic<std::size_t> next{0};
  std::atomic<bool> outOfMemory{false};
  const auto loop = [&] {
    const unsigned worker = nextWorker.fetch_add(1);
    try {
      for (std::size_t i; !outOfMemory && goOn() && (i = next.fetch_add(1)) < count;)
        work(worker, i);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
  };
  RunOnThreads(static_cast<unsigned>(std::min<std::size_t>(threads, count)), loop,
               [&outOfMemory] { outOfMemory = true; });
  if (outOfMemory) throw std::bad_alloc();
}

/// ForEachParallel with no other reason to stop.
template <typename Work>
void ForEachParallel(unsigned threads, std::size_t count, const Work& work) {
  ForEachParallel(threads, count, work, [] { return true; });
}

}  // namespace javapage
