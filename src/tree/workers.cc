#include "tree/workers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "page/line_writer.h"
#include "page/source_page.h"
#include "platform/platform.h"

namespace javapage {
namespace {

using namespace std::chrono_literals;

// What the workers share while they run.
struct Shared {
  Shared(const PageJob& job, const ReportFn& report, WorkCounts& counts)
      : job(job),
        report(report),
        counts(counts),
        results(job.sources.size()),
        pagePrefix(job.outDir) {
    if (!pagePrefix.empty() && !platform::IsPathSeparator(pagePrefix.back())) pagePrefix += '/';
  }

  const PageJob& job;
  const ReportFn& report;
  WorkCounts& counts;
  std::vector<PageResult> results;
  std::string pagePrefix;                // the output folder and a separator
  std::atomic<std::size_t> next{0};      // the next source to take
  std::atomic<bool> outOfMemory{false};  // a worker ran out: all stop
  // Sources found held while other workers ran: one of them may be the
  // holder (two links to one file), so these are taken again at the end.
  bool deferHeld = false;
  std::mutex heldLock;
  std::vector<std::size_t> held;
};

// One worker: its block writer and the last folder it made live from page
// to page.
class Worker {
 public:
  // `keepGoing` tells whether to go on: false once the run stops.
  Worker(Shared& shared, std::function<bool()> keepGoing)
      : shared_(shared),
        keepGoing_(std::move(keepGoing)),
        writer_([this](std::string_view data) { return keepGoing_() && file_->Write(data); }) {}

  // Takes sources until none is left or the run stops.
  void Run() {
    const std::size_t total = shared_.job.sources.size();
    while (keepGoing_()) {
      const std::size_t i = shared_.next.fetch_add(1);
      if (i >= total) return;
      Take(i);
    }
  }

  // Converts source `i`.
  void Take(std::size_t i) {
    shared_.counts.current.store(i + 1, std::memory_order_relaxed);
    if (Convert(shared_.job.sources[i], shared_.results[i], i))
      shared_.counts.done.fetch_add(1, std::memory_order_relaxed);
  }

 private:
  // False when the source is put off until the others are done.
  bool Convert(const TreeSource& source, PageResult& result, std::size_t i) {
    const PageJob& job = shared_.job;
    std::string name =
        source.named ? platform::StoredName(source.path) : std::string(LastComponent(source.path));
    SourcePage page;
    if (const SourceFailure failure = page.Open(source.path)) {
      if (failure.error == platform::FAILED_HELD && shared_.deferHeld) {
        const std::lock_guard<std::mutex> hold(shared_.heldLock);
        shared_.held.push_back(i);
        return false;
      }
      Report("javapage: Unable to open input file '" + source.path +
             "': " + platform::ErrorText(failure.error));
      return true;
    }
    const std::string pagePath = shared_.pagePrefix + source.pagePath;
    if (!MakeFolderOf(source.pagePath)) return true;
    platform::NewFile file;
    if (!file.Create(pagePath)) {
      Report(FailureLine(pagePath, "cannot create", file.error()));
      return true;
    }
    file_ = &file;
    writer_.Reset();
    const SourceFailure failure = page.Write(writer_, name, job.background, job.page, job.keywords);
    const bool flushed = !failure && writer_.Flush();
    file_ = nullptr;
    if (failure) {
      file.Discard();  // the older page, if any, stays
      Report(FailureLine(source.path, "cannot read", failure.error));
      return true;
    }
    if (!flushed) {
      file.Discard();
      Report(FailureLine(pagePath, "cannot write", file.error()));
      return true;
    }
    if (!file.Commit()) {
      Report(FailureLine(pagePath, "cannot rename", file.error()));
      return true;
    }
    result.written = true;
    result.lines = page.lines();
    result.bytes = page.bytes();
    if (source.named) result.storedName = std::move(name);
    shared_.counts.bytes.fetch_add(page.bytes(), std::memory_order_relaxed);
    return true;
  }

  // A failure of a run that has stopped is no news: it is the stop's.
  void Report(const std::string& message) {
    if (keepGoing_()) shared_.report(message);
  }

  // Makes the folders of page `below` the output folder (made already).
  bool MakeFolderOf(std::string_view below) {
    const std::size_t slash = below.rfind('/');
    if (slash == below.npos) return true;
    const std::string folder = shared_.pagePrefix + std::string(below.substr(0, slash));
    if (folder == madeFolder_) return true;
    if (!MakeFolders(folder, shared_.pagePrefix.size(),
                     [this](const std::string& message) { Report(message); }))
      return false;
    madeFolder_ = folder;
    return true;
  }

  Shared& shared_;
  const std::function<bool()> keepGoing_;
  platform::NewFile* file_ = nullptr;  // the page being written
  BlockWriter writer_;
  std::string madeFolder_;
};

// Runs `count` worker threads while the calling thread watches; joins them
// however it ends.
class Threads {
 public:
  Threads(Shared& shared, unsigned count) : shared_(shared) {
    try {
      threads_.reserve(count);
      for (unsigned i = 0; i < count; ++i) {
        const std::lock_guard<std::mutex> hold(lock_);
        try {
          threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
          break;  // no more threads to be had: those running do the work
        }
        ++running_;
      }
    } catch (...) {
      Stop();
      throw;
    }
  }

  ~Threads() { Stop(); }

  bool none() const { return threads_.empty(); }

  // Calls `watch` about every 50 ms until every worker has ended.
  void Wait(const std::function<void()>& watch) {
    std::unique_lock<std::mutex> hold(lock_);
    while (running_ > 0) {
      ended_.wait_for(hold, 50ms, [this] { return running_ == 0; });
      hold.unlock();
      watch();
      hold.lock();
    }
  }

 private:
  void Work() {
    try {
      Worker(shared_, [this] {
        return !stop_ && !shared_.outOfMemory && !platform::Interrupted();
      }).Run();
    } catch (const std::bad_alloc&) {
      shared_.outOfMemory = true;
    }
    const std::lock_guard<std::mutex> hold(lock_);
    --running_;
    ended_.notify_all();
  }

  // Makes every worker stop (a page in hand is given up) and waits for them.
  void Stop() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  Shared& shared_;
  std::vector<std::thread> threads_;
  std::mutex lock_;
  std::condition_variable ended_;
  unsigned running_ = 0;
  std::atomic<bool> stop_{false};
};

}  // namespace

bool MakeFolders(std::string_view path, std::size_t from, const ReportFn& report) {
  for (std::size_t end = from; end <= path.size(); ++end) {
    if (end < path.size() && !platform::IsPathSeparator(path[end])) continue;
    if (end == 0 || platform::IsPathSeparator(path[end - 1])) continue;
    const std::string folder(path.substr(0, end));
    int error = 0;
    if (!platform::MakeDirectory(folder, error)) {
      report(FailureLine(folder, "cannot make the folder", error));
      return false;
    }
  }
  return true;
}

std::vector<PageResult> ConvertAll(const PageJob& job, unsigned jobs,
                                   const std::function<void()>& watch, const ReportFn& report,
                                   WorkCounts& counts) {
  Shared shared(job, report, counts);
  bool threaded = false;
  if (jobs > 1) {
    shared.deferHeld = true;
    Threads threads(shared, jobs);
    threaded = !threads.none();
    if (threaded) threads.Wait(watch);
    shared.deferHeld = false;
  }
  if (shared.outOfMemory) throw std::bad_alloc();
  Worker worker(shared, [&watch] {
    watch();
    return true;
  });
  if (!threaded) worker.Run();
  std::sort(shared.held.begin(), shared.held.end());
  for (const std::size_t i : shared.held) worker.Take(i);
  return std::move(shared.results);
}

}  // namespace javapage
