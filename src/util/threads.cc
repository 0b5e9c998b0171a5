/*
 * Starts POSIX threads that each run the pool's one loop, and brings an exception back to the
 * owner: Main stores it in the thread's record, and Join rethrows the first one found.
 */
#include "util/threads.h"

#include <pthread.h>

#include <new>

namespace javapage {

struct ThreadPool::Thread {
  explicit Thread(const std::function<void()>& loop) : loop(loop) {}
  const std::function<void()>& loop;
  pthread_t id{};
  std::exception_ptr thrown;
};

void* ThreadPool::Main(void* arg) {
  Thread& thread = *static_cast<Thread*>(arg);
  try {
    thread.loop();
  } catch (...) {
    thread.thrown = std::current_exception();
  }
  return nullptr;
}

ThreadPool::ThreadPool(unsigned count, std::function<void()> loop) : loop_(std::move(loop)) {
  pthread_attr_t attributes;
  if (count == 0 || pthread_attr_init(&attributes) != 0) return;
  pthread_attr_setstacksize(&attributes, STACK_SIZE);
  try {
    threads_.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
      // Held by pointer, so the record Main was given stays in place when its owner moves into the
      // vector.
      auto thread = std::make_unique<Thread>(loop_);
      if (pthread_create(&thread->id, &attributes, Main, thread.get()) != 0) break;
      threads_.push_back(std::move(thread));  // has room: reserved
    }
  } catch (const std::bad_alloc&) {
    // No memory for one more: those started do the work.
  }
  pthread_attr_destroy(&attributes);
}

ThreadPool::~ThreadPool() {
  for (const std::unique_ptr<Thread>& thread : threads_) pthread_join(thread->id, nullptr);
}

void ThreadPool::Join() {
  std::exception_ptr first;
  for (const std::unique_ptr<Thread>& thread : threads_) {
    pthread_join(thread->id, nullptr);
    if (thread->thrown && !first) first = thread->thrown;
  }
  // Emptied before the rethrow, so that the destructor does not join the same threads a second
  // time.
  threads_.clear();
  if (first) std::rethrow_exception(first);
}

}  // namespace javapage
