#include "tree/workers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>

#include "page/line_writer.h"
#include "page/outline.h"
#include "page/source_page.h"
#include "platform/platform.h"
#include "tree/paths.h"
#include "tree/spread.h"
#include "tree/uses.h"
#include "util/threads.h"

namespace javapage {
namespace {

using namespace std::chrono_literals;

// Opens `relative` below the output folder: from `top` when that is open,
// else from `root` anew.
bool OpenBelowTop(platform::TreeFolder& folder, const platform::TreeFolder& top,
                  const std::string& root, std::string_view relative, bool make) {
  return top.handle() != -1 ? folder.Open(top, relative, make) : folder.Open(root, relative, make);
}

// The folders of the pages below the output folder (the folder itself is
// made already). Each is made once, by the first worker whose page needs
// it, however many pages it holds; the others in it do not ask again.
class PageFolders {
 public:
  PageFolders(const SourceList& sources, const std::string& root, const platform::TreeFolder& top)
      : root_(root), top_(top), folderOf_(sources.size(), TOP) {
    std::unordered_map<std::string_view, std::size_t> byPath;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const std::string_view folder = FolderOf(sources.pagePath(i));
      if (folder.empty()) continue;
      // Sources come folder by folder: most share the folder of the last.
      folderOf_[i] = i > 0 && folderOf_[i - 1] != TOP && folders_[folderOf_[i - 1]].path == folder
                         ? folderOf_[i - 1]
                         : Find(folder, byPath);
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

  // The folder of source `i` below the output folder; empty at the top.
  std::string_view PathOf(std::size_t i) const {
    return folderOf_[i] == TOP ? std::string_view{} : folders_[folderOf_[i]].path;
  }

  // Notes that a page of source `i` stands in its folder.
  void Keep(std::size_t i) {
    if (folderOf_[i] != TOP) folders_[folderOf_[i]].kept.store(true, std::memory_order_relaxed);
  }

  // Removes each folder this run made that is empty now, those below first.
  // A folder that holds a page, or one that stays, is not: nor is any above it.
  void RemoveEmptyMade() {
    platform::TreeFolder parent;
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
      bool stays = folder->kept.load(std::memory_order_relaxed) || !folder->madeHere;
      if (!stays) {
        stays = !OpenBelowTop(parent, top_, root_, FolderOf(folder->path), false) ||
                !platform::RemoveEmptyFolderIn(parent, std::string(LastOf(folder->path)));
      }
      if (stays && folder->parent != TOP)
        folders_[folder->parent].kept.store(true, std::memory_order_relaxed);
    }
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
    std::atomic<bool> done{false};  // made, or failed: `error` is set
    int error = 0;                  // made: 0; else why this folder or one above could not be
    std::string failedPath;         // the folder that could not be made
    bool madeHere = false;          // by this run
    std::atomic<bool> kept{false};  // a page of this run, or a folder that stays, is in it
  };

  std::size_t Find(std::string_view path,
                   std::unordered_map<std::string_view, std::size_t>& byPath) {
    if (const auto found = byPath.find(path); found != byPath.end()) return found->second;
    const std::string_view above = FolderOf(path);
    const std::size_t parent = above.empty() ? TOP : Find(above, byPath);
    folders_.emplace_back(path, parent);
    byPath.emplace(path, folders_.size() - 1);
    return folders_.size() - 1;
  }

  // Makes folder `id` after those above it. A loop, not a recursion: a
  // path may have thousands of components and workers have small stacks.
  // Each folder made here is held open for the next one down, which is
  // made from it: a chain of new folders costs one open a folder.
  const Folder& MakeOnce(std::size_t id) {
    Folder& folder = folders_[id];
    Carried carried;
    while (!folder.done.load(std::memory_order_acquire)) {
      std::size_t top = id;  // the highest folder not made whose parent is
      while (folders_[top].parent != TOP &&
             !folders_[folders_[top].parent].done.load(std::memory_order_acquire))
        top = folders_[top].parent;
      MakeOne(top, carried);
    }
    return folder;
  }

  // The folder made last by one MakeOnce, held open.
  struct Carried {
    platform::TreeFolder held[2];
    int at = 0;            // held[at] is open on `id`
    std::size_t id = TOP;  // none yet
  };

  // Makes folder `id`, whose parent is made, unless made.
  void MakeOne(std::size_t id, Carried& carried) {
    Folder& folder = folders_[id];
    std::call_once(folder.made, [&] {
      if (folder.parent != TOP && folders_[folder.parent].error != 0) {
        const Folder& parent = folders_[folder.parent];
        folder.failedPath = parent.failedPath;
        folder.error = parent.error;
      } else {
        platform::TreeFolder& made = carried.held[1 - carried.at];
        const bool opened =
            carried.id != TOP && carried.id == folder.parent
                ? made.Open(carried.held[carried.at],
                            folder.path.substr(folders_[folder.parent].path.size() + 1), true)
                : OpenBelowTop(made, top_, root_, folder.path, true);
        if (opened) {
          folder.madeHere = made.made();
          carried.held[carried.at].Close();
          carried.at = 1 - carried.at;
          carried.id = id;
        } else {
          folder.failedPath = made.failedPath();
          folder.error = made.error();
        }
      }
      folder.done.store(true, std::memory_order_release);
    });
  }

  const std::string& root_;          // the output folder
  const platform::TreeFolder& top_;  // the output folder, opened
  std::deque<Folder> folders_;
  std::vector<std::size_t> folderOf_;  // each source's folder, or TOP
};

// What the workers share while they run.
struct Shared {
  Shared(const PageJob& job, const ReportFn& report, WorkCounts& counts)
      : job(job),
        report(report),
        counts(counts),
        results{std::vector<PageResult>(job.sources.size()),
                std::vector<std::string>(job.sources.anyNamed() ? job.sources.size() : 0)},
        root(job.outDir),
        folders(job.sources, root, top) {
    top.Open(root, {}, false);  // else each folder is opened from the root's name
  }

  const PageJob& job;
  const ReportFn& report;
  WorkCounts& counts;
  Converted results;
  std::string root;          // the output folder
  platform::TreeFolder top;  // the output folder, opened once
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
        writer_([this](std::string_view data) { return keepGoing_() && file_->Write(data); }) {
    if (shared_.job.links) linker_.emplace(shared_.job.links->targets);
  }

  // Takes sources until none is left or the run stops.
  void Run() {
    const std::size_t total = shared_.job.sources.size();
    while (keepGoing_()) {
      const std::size_t next = shared_.next.fetch_add(1);
      if (next >= total) return;
      Take(shared_.order.empty() ? next : shared_.order[next]);
      if (shared_.job.links && shared_.job.links->usesNames)
        shared_.job.links->usesNames->MakeSome();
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
    std::string name = named ? platform::StoredName(path) : std::string(LastOf(path));
    SourcePage page;
    // A FIFO or device put in a file's place since the walk is refused,
    // not waited on; a link is not followed.
    if (const SourceFailure failure = page.Open(path, true, job.sources.fileFound(i))) {
      if (failure.error == platform::FAILED_HELD && shared_.deferHeld) {
        const std::lock_guard<std::mutex> hold(shared_.heldLock);
        shared_.held.push_back(i);
        return false;
      }
      if (failure.error == platform::FAILED_LINK) {
        Report(LinkPassedOver(job.sources, i));
        return true;
      }
      Report("javapage: Unable to open input file '" + path +
             "': " + platform::ErrorText(failure.error));
      return true;
    }
    const std::string_view below = job.sources.pagePath(i);
    const std::string pagePath = ShownPath(job.outDir, below);
    const std::optional<TreePath> to = ToTreePath(below);
    if (!to) {
      Report(LeavesTopLine(pagePath));
      return true;
    }
    if (!shared_.folders.Make(i, [this](const std::string& message) { Report(message); }))
      return true;
    // Opened anew for each page: a link put in a folder's place since it
    // was made is found and not written through.
    platform::TreeFolder folder;
    if (!OpenBelowTop(folder, shared_.top, shared_.root, shared_.folders.PathOf(i), false)) {
      Report(FailureLine(folder.failedPath(), "cannot open the folder", folder.error()));
      return true;
    }
    const std::string pageName(to->name);
    platform::NewFile file;
    if (!file.Create(folder, pageName)) {
      Report(FailureLine(pagePath, "cannot create", file.error()));
      return true;
    }
    file_ = &file;
    writer_.Reset();
    std::optional<PageLinking> linking;
    up_ = UpToTop(below);
    std::string_view outline = job.outlines ? (*job.outlines)[i] : std::string_view{};
    if (linker_) {
      const std::span<const std::uint32_t> tableSources = job.links->tableSources;
      const auto source = tableSources.empty() ? static_cast<std::uint32_t>(i) : tableSources[i];
      linking.emplace(PageLinking{*linker_, source, up_, uses_});
      // The table holds what the outline shows: none was kept apart.
      outline_.clear();
      AppendOutline(*job.links->targets.table, source,
                    SiteOptions(i).sourceCharset.value_or(SourceCharset::UTF8), outline_);
      outline = outline_;
    }
    const SourceFailure failure =
        job.page.format == Format::SITE
            ? page.WriteSite(writer_,
                             {.sourcePath = SourcePathOf(below),
                              .treeName = job.treeName,
                              .up = up_,
                              .own = job.own,
                              .outline = outline},
                             SiteOptions(i), job.keywords, linking ? &*linking : nullptr)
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
    const ManifestEntry* recorded = job.record.Find(below);
    if (!PlaceTreeFile(folder, pageName, file, recorded, pagePath, "cannot rename",
                       [this](const std::string& line) { Report(line); }))
      return true;
    shared_.folders.Keep(i);
    // Only a page in place has uses.
    if (linker_ && !uses_.uses.empty()) {
      // Kept to the end of the run, on disk or else with no room to spare.
      if (!job.links->usesSpill || !uses_.Spill(*job.links->usesSpill)) {
        uses_.lines.shrink_to_fit();
        uses_.uses.shrink_to_fit();
        uses_.text.shrink_to_fit();
      }
      job.links->uses[i] = std::make_unique<SourceUses>(std::move(uses_));
    }
    result.written = true;
    result.digest = file.digest();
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
    if (job.sourceBytes.empty() || job.page.sourceCharset ||
        job.sourceBytes[i] == SourceBytes::UNREAD)
      return job.page;
    known_ = job.page;
    known_.sourceCharset =
        CharsetToRead(job.page.sourceCharset, job.sourceBytes[i] == SourceBytes::UTF8);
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
  std::optional<SiteLinker> linker_;  // a linked tree's
  std::string up_;                    // from the page's folder to the top
  SourceUses uses_;                   // the page's uses, while it is written
  PageOptions known_;                 // SiteOptions' copy
  std::string outline_;               // a linked page's outline
};

// Runs `count` worker threads (as many as start) while the calling thread
// watches; stops and joins them however it ends.
class Threads {
 public:
  Threads(Shared& shared, unsigned count) : shared_(shared) {
    // A worker that ends waits for the lock until every one is counted.
    const std::lock_guard<std::mutex> hold(lock_);
    pool_.emplace(count, [this] { Work(); });
    running_ = pool_->size();
  }

  ~Threads() { Stop(); }

  bool none() const { return !pool_ || pool_->size() == 0; }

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
    pool_.reset();
  }

  Shared& shared_;
  std::mutex lock_;
  std::condition_variable ended_;
  unsigned running_ = 0;
  std::atomic<bool> stop_{false};
  std::optional<ThreadPool> pool_;  // last: its threads end before the rest goes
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
  shared.folders.RemoveEmptyMade();
  return std::move(shared.results);
}

}  // namespace javapage
