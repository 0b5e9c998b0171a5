#include "tree/publish.h"

#include <algorithm>
#include <new>
#include <utility>

#include "highlight/keywords.h"
#include "platform/platform.h"
#include "tree/index.h"
#include "tree/progress.h"
#include "tree/walk.h"
#include "tree/workers.h"

namespace javapage {
namespace {

constexpr int FAILED_STATUS = 1;

// What a run holds open besides its workers' files: the standard streams,
// the interrupt's pipe, a folder being listed, some to spare.
constexpr unsigned DESCRIPTORS_BESIDE_WORKERS = 10;
// A worker holds its source and its page open at once.
constexpr unsigned DESCRIPTORS_PER_WORKER = 2;

// No more workers than the descriptors they would hold allow.
unsigned WorkersForDescriptors(unsigned jobs) {
  const unsigned limit = platform::DescriptorLimit();
  if (limit == 0) return jobs;
  const unsigned room = limit > DESCRIPTORS_BESIDE_WORKERS ? limit - DESCRIPTORS_BESIDE_WORKERS : 0;
  return std::clamp(room / DESCRIPTORS_PER_WORKER, 1u, jobs);
}

// An interrupted run ends now: no temporary file stays, whatever a worker
// is blocked in.
[[noreturn]] void EndInterrupted(Progress& progress) {
  platform::RemoveTemporaryFiles();
  progress.Clear();
  platform::EndForInterrupt();
}

void EndIfInterrupted(Progress& progress) {
  if (platform::Interrupted()) EndInterrupted(progress);
}

}  // namespace

int Publish(const TreeOptions& asked) {
  TreeOptions options = asked;
  options.jobs = WorkersForDescriptors(asked.jobs);
  platform::WatchInterrupts();
  Progress progress(options.progress, platform::ErrTerminalWidth());
  const ReportFn report = [&progress](const std::string& line) { progress.Report(line); };
  try {
    const SourceList sources = FindSources(options, report);
    EndIfInterrupted(progress);
    if (!MakeFolders(options.outDir, 0, report)) return FAILED_STATUS;

    KeywordTable keywords;
    LoadKeywords(keywords);
    WorkCounts counts;
    const auto watch = [&] {
      EndIfInterrupted(progress);
      const std::size_t current = counts.current.load(std::memory_order_relaxed);
      progress.Tick(counts.done.load(std::memory_order_relaxed), sources.size(),
                    counts.bytes.load(std::memory_order_relaxed),
                    current == 0 ? std::string_view{} : sources.path(current - 1));
    };
    const unsigned jobs = options.jobs;
    const PageJob job{sources, options.outDir, options.background, options.page, keywords};
    const Converted results =
        ConvertAll(job, static_cast<unsigned>(std::min<std::size_t>(jobs, sources.size())), watch,
                   report, counts);

    std::vector<IndexedPage> pages;
    pages.reserve(
        static_cast<std::size_t>(std::count_if(results.pages.begin(), results.pages.end(),
                                               [](const PageResult& r) { return r.written; })));
    std::uint64_t lines = 0, bytes = 0;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const PageResult& result = results.pages[i];
      if (!result.written) continue;
      const std::string_view name = sources.named(i) ? std::string_view(results.storedNames[i])
                                                     : LastComponent(sources.path(i));
      pages.push_back({sources.pagePath(i), name, result.lines});
      lines += result.lines;
      bytes += result.bytes;
    }
    const bool indexed = WriteIndexes(
        options.outDir, pages,
        {FolderName(options.outDir), options.background, options.page.charset}, report, jobs);
    EndIfInterrupted(progress);
    progress.Summary(pages.size(), lines, bytes, PathBelow(options.outDir, "index.html"));
    return indexed && progress.reported() == 0 ? 0 : FAILED_STATUS;
  } catch (const std::bad_alloc&) {
    platform::RemoveTemporaryFiles();
    progress.Clear();
    throw;
  }
}

}  // namespace javapage
