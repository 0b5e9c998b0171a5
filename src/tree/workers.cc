#include "tree/workers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "page/line_writer.h"
#include "page/source_page.h"
#include "platform/platform.h"
#include "tree/spread.h"

namespace javapage {
namespace {

using namespace std::chrono_literals;

// The folders of the pages below the output folder (the folder itself is
// made already). Each is made once, by the first worker whose page needs
// it, however many pages it holds; the others in it do not ask again.
class PageFolders {
 public:
  PageFolders(const SourceList& sources, std::string_view prefix)
      : prefix_(prefix), folderOf_(sources.size(), TOP) {
    std::unordered_map<std::string_view, std::size_t> byPath;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string_view page = sources.pagePath(i);
      const std::size_t slash = page.rfind('/');
      if (slash == page.npos) continue;
      // Sources come folder by folder: most share the folder of the last.
      folderOf_[i] = i > 0 && folderOf_[i - 1] != TOP &&
                             folders_[folderOf_[i - 1]].path == page.substr(0, slash)
                         ? folderOf_[i - 1]
                         : Find(page.substr(0, slash), byPath);
    }
  }

  // Makes the folder of source `i`, and those above it, unless made. On
  // failure reports the folder that could not be made and returns false.
  bool Make(std::size_t i, const ReportFn& report) {
    if (folderOf_[i] == TOP) return true;
    const Folder& folder = MakeOnce(folderOf_[i]);
    if (folder.error == 0) return true;
    report(FailureLine(folder.failedPath, "cannot make the folder", folder.error));
    return false;
  }

  // The order to take the sources in: see SpreadOverFolders.
  std::vector<std::size_t> SpreadOrder() const {
    const std::size_t top = folders_.size();  // a number of its own for the top
    return SpreadOverFolders(folderOf_.size(), folders_.size() + 1, [&](std::size_t i) {
      return folderOf_[i] == TOP ? top : folderOf_[i];
    });
  }

 private:
  static constexpr std::size_t TOP = static_cast<std::size_t>(-1);  // no folder below the top

  struct Folder {
    Folder(std::string_view path, std::size_t parent) : path(path), parent(parent) {}
    std::string_view path;  // below the output folder: a part of a source's page path
    std::size_t parent;     // TOP for a folder at the top
    std::once_flag made;
    int error = 0;           // made: 0; else why this folder or one above could not be
    std::string failedPath;  // the folder that could not be made
  };

  std::size_t Find(std::string_view path,
                   std::unordered_map<std::string_view, std::size_t>& byPath) {
    if (const auto found = byPath.find(path); found != byPath.end()) return found->second;
    const std::size_t slash = path.rfind('/');
    const std::size_t parent = slash == path.npos ? TOP : Find(path.substr(0, slash), byPath);
    folders_.emplace_back(path, parent);
    byPath.emplace(path, folders_.size() - 1);
    return folders_.size() - 1;
  }

  const Folder& MakeOnce(std::size_t id) {
    Folder& folder = folders_[id];
    std::call_once(folder.made, [&] {
      if (folder.parent != TOP) {
        const Folder& parent = MakeOnce(folder.parent);
        if (parent.error != 0) {
          folder.failedPath = parent.failedPath;
          folder.error = parent.error;
          return;
        }
      }
      std::string path = std::string(prefix_) + std::string(folder.path);
      int error = 0;
      if (!platform::MakeDirectory(path, error)) {
        folder.failedPath = std::move(path);
        folder.error = error;
      }
    });
    return folder;
  }

  std::string_view prefix_;  // the output folder and a separator
  std::deque<Folder> folders_;
  std::vector<std::size_t> folderOf_;  // each source's folder, or TOP
};

// `dir` with a separator after it, unless empty or ending in one.
std::string WithSeparator(std::string_view dir) {
  std::string with(dir);
  if (!with.empty() && !platform::IsPathSeparator(with.back())) with += '/';
  return with;
}

// The source's path below the tree's root: its page path without ".html".
std::string_view SourcePathOf(std::string_view pagePath) {
  constexpr std::string_view SUFFIX = ".html";
  if (pagePath.size() >= SUFFIX.size() &&
      pagePath.substr(pagePath.size() - SUFFIX.size()) == SUFFIX)
    pagePath.remove_suffix(SUFFIX.size());
  return pagePath;
}

// What the workers share while they run.
struct Shared {
  Shared(const PageJob& job, const ReportFn& report, WorkCounts& counts)
      : job(job),
        report(report),
        counts(counts),
        results{std::vector<PageResult>(job.sources.size()),
                std::vector<std::string>(job.sources.anyNamed() ? job.sources.size() : 0)},
        pagePrefix(WithSeparator(job.outDir)),
        folders(job.sources, pagePrefix) {}

  const PageJob& job;
  const ReportFn& report;
  WorkCounts& counts;
  Converted results;
  std::string pagePrefix;  // the output folder and a separator
  PageFolders folders;
  std::vector<std::size_t> order;        // the sources in the order taken; empty: as listed
  std::atomic<std::size_t> next{0};      // the next of `order` to take
  std::atomic<bool> outOfMemory{false};  // a worker ran out: all stop
  // Sources found held while other workers ran: one of them may be the
  // holder (two links to one file), so these are taken again at the end.
  bool deferHeld = false;
  std::mutex heldLock;
  std::vector<std::size_t> held;
};

// One worker: its block writer lives from page to page.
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
      const std::size_t next = shared_.next.fetch_add(1);
      if (next >= total) return;
      Take(shared_.order.empty() ? next : shared_.order[next]);
    }
  }

  // Converts source `i`.
  void Take(std::size_t i) {
    shared_.counts.current.store(i + 1, std::memory_order_relaxed);
    if (Convert(i, shared_.results.pages[i]))
      shared_.counts.done.fetch_add(1, std::memory_order_relaxed);
  }

 private:
  // False when the source is put off until the others are done.
  bool Convert(std::size_t i, PageResult& result) {
    const PageJob& job = shared_.job;
    const bool named = job.sources.named(i);
    const std::string path(job.sources.path(i));
    std::string name = named ? platform::StoredName(path) : std::string(LastComponent(path));
    SourcePage page;
    // A FIFO or device put in a file's place since the walk is refused,
    // not waited on.
    if (const SourceFailure failure = page.Open(path, true)) {
      if (failure.error == platform::FAILED_HELD && shared_.deferHeld) {
        const std::lock_guard<std::mutex> hold(shared_.heldLock);
        shared_.held.push_back(i);
        return false;
      }
      Report("javapage: Unable to open input file '" + path +
             "': " + platform::ErrorText(failure.error));
      return true;
    }
    const std::string pagePath = shared_.pagePrefix + std::string(job.sources.pagePath(i));
    if (!shared_.folders.Make(i, [this](const std::string& message) { Report(message); }))
      return true;
    platform::NewFile file;
    if (!file.Create(pagePath)) {
      Report(FailureLine(pagePath, "cannot create", file.error()));
      return true;
    }
    file_ = &file;
    writer_.Reset();
    const SourceFailure failure =
        job.page.format == Format::SITE
            ? page.WriteSite(writer_, {SourcePathOf(job.sources.pagePath(i)), job.treeName},
                             SiteOptions(i), job.keywords)
            : page.Write(writer_, name, job.background, job.page, job.keywords);
    const bool flushed = !failure && writer_.Flush();
    file_ = nullptr;
    if (failure) {
      file.Discard();  // the older page, if any, stays
      Report(FailureLine(path, "cannot read", failure.error));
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
    if (named) shared_.results.storedNames[i] = std::move(name);
    shared_.counts.bytes.fetch_add(page.bytes(), std::memory_order_relaxed);
    return true;
  }

  // The page options of source `i`: the charset the declarations pass found
  // for it, unless the options name one.
  const PageOptions& SiteOptions(std::size_t i) {
    const PageJob& job = shared_.job;
    if (!job.sourceBytes || job.page.sourceCharset || (*job.sourceBytes)[i] == SourceBytes::UNREAD)
      return job.page;
    known_ = job.page;
    known_.sourceCharset = (*job.sourceBytes)[i] == SourceBytes::UTF8 ? SourceCharset::UTF8
                                                                      : SourceCharset::WINDOWS_1252;
    return known_;
  }

  // A failure of a run that has stopped is no news: it is the stop's.
  void Report(const std::string& message) {
    if (keepGoing_()) shared_.report(message);
  }

  Shared& shared_;
  const std::function<bool()> keepGoing_;
  platform::NewFile* file_ = nullptr;  // the page being written
  BlockWriter writer_;
  PageOptions known_;  // SiteOptions' copy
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

Converted ConvertAll(const PageJob& job, unsigned jobs, const std::function<void()>& watch,
                     const ReportFn& report, WorkCounts& counts) {
  Shared shared(job, report, counts);
  bool threaded = false;
  if (jobs > 1) {
    shared.order = shared.folders.SpreadOrder();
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
