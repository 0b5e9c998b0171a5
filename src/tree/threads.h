// Running one loop on several threads at once.
#pragma once

#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace javapage {

/// Runs `loop` on up to `count` threads at once, the calling one among
/// them, and returns once every one has ended. When no more threads can
/// be had, those running do the work; when memory runs out starting one,
/// `outOfMemory` is called first (it should make the loops stop) and
/// bad_alloc thrown at the end.
template <typename Loop, typename OutOfMemory>
void RunOnThreads(unsigned count, const Loop& loop, const OutOfMemory& outOfMemory) {
  std::vector<std::thread> threads;
  bool ranOut = false;
  try {
    for (unsigned t = 1; t < count; ++t) threads.emplace_back(loop);
  } catch (const std::system_error&) {
    // No more threads to be had.
  } catch (const std::bad_alloc&) {
    ranOut = true;
    outOfMemory();
  }
  loop();
  for (std::thread& thread : threads) thread.join();
  if (ranOut) throw std::bad_alloc();
}

}  // namespace javapage
