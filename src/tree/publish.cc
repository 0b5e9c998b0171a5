#include "tree/publish.h"

#include <algorithm>
#include <new>
#include <set>
#include <string_view>
#include <utility>

#include "highlight/keywords.h"
#include "page/site_page.h"
#include "platform/platform.h"
#include "tree/declarations_pass.h"
#include "tree/index.h"
#include "tree/progress.h"
#include "tree/walk.h"
#include "tree/workers.h"

namespace javapage {
namespace {

constexpr int FAILED_STATUS = 1;
constexpr int REFUSED_STATUS = 2;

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

// The tree's name: that of the one folder published, else of the output folder.
std::string TreeName(const Options& options) {
  if (options.sources.size() == 1 && options.filesFrom.empty() &&
      platform::IsDirectory(options.sources.front()))
    return FolderName(options.sources.front());
  return FolderName(options.outDir);
}

// Puts `text` in place whole as `name` at the top of the output folder.
bool WriteTopFile(const Options& options, std::string_view name, const std::string& text,
                  const ReportFn& report) {
  const std::string path = PathBelow(options.outDir, name);
  platform::NewFile file;
  if (!file.Create(path)) {
    report(FailureLine(path, "cannot create", file.error()));
    return false;
  }
  if (!file.Write(text)) {
    report(FailureLine(path, "cannot write", file.error()));
    return false;
  }
  if (!file.Commit()) {
    report(FailureLine(path, "cannot rename", file.error()));
    return false;
  }
  return true;
}

// Removes the temporary files of runs that ended without removing them
// (killed, or the power cut) from every folder of the pages: the output
// folder and each folder of a page's path.
void RemoveStaleTemporaryFiles(const std::string& outDir, const std::vector<IndexedPage>& pages) {
  std::set<std::string_view> folders{""};
  std::string_view last;
  for (const IndexedPage& page : pages) {
    const std::string_view folder = page.pagePath.substr(0, page.pagePath.rfind('/') + 1);
    if (folder == last) continue;  // pages come folder by folder
    last = folder;
    for (std::size_t slash = 0; (slash = folder.find('/', slash)) != folder.npos; ++slash)
      folders.insert(folder.substr(0, slash));
  }
  for (const std::string_view folder : folders)
    platform::RemoveStaleTemporaryFiles(folder.empty() ? outDir : PathBelow(outDir, folder));
}

}  // namespace

int Publish(const Options& options) {
  platform::WatchInterrupts();
  Progress progress(ChooseProgressStyle(options.progress, platform::ErrIsSmartTerminal()),
                    platform::ErrTerminalWidth());
  const ReportFn report = [&progress](const std::string& line) { progress.Report(line); };
  const ReportFn notice = [&progress](const std::string& line) { progress.Notice(line); };
  try {
    const FoundSources found = FindSources(options, report, notice);
    EndIfInterrupted(progress);
    if (found.refused) return REFUSED_STATUS;
    const SourceList& sources = found.sources;
    if (sources.empty()) {
      // Nothing to publish: no folder made, no empty index.
      if (progress.reported() == 0) report("javapage: no sources to publish");
      return FAILED_STATUS;
    }
    if (!MakeFolders(options.outDir, 0, report)) return FAILED_STATUS;
    const bool site = options.page.format == Format::SITE;
    if (site) {
      // A failure is reported and counted; the pages are still written.
      WriteTopFile(options, "javapage.css", SiteStylesheet(), report);
      WriteTopFile(options, "javapage.js", SiteScript(), report);
    }
    const std::string treeName = TreeName(options);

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
    const unsigned jobs = options.jobs > 0 ? options.jobs : platform::UsableCores();
    // Before the pages, so that every page may come to know the tree's types.
    DeclaredTypes declared;
    if (site) declared = ReadDeclaredTypes(sources, options.page.sourceCharset, jobs);
    EndIfInterrupted(progress);
    const PageJob job{sources,
                      options.outDir,
                      options.background,
                      options.page,
                      keywords,
                      treeName,
                      site ? &declared.bytes : nullptr};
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
      pages.push_back({sources.pagePath(i), name, result.lines, result.bytes});
      lines += result.lines;
      bytes += result.bytes;
    }
    const bool indexed = WriteIndexes(options.outDir, pages,
                                      {site ? treeName : FolderName(options.outDir),
                                       options.background, options.page.charset, site},
                                      report, jobs);
    bool listed = true;
    if (site) {
      std::vector<bool> written(sources.size());
      for (std::size_t i = 0; i < sources.size(); ++i) written[i] = results.pages[i].written;
      declared.types.KeepSources(written);
      declared.types.Sort(sources);
      listed = WriteTypesFile(options.outDir, declared.types, sources, treeName, report);
    }
    EndIfInterrupted(progress);
    RemoveStaleTemporaryFiles(options.outDir, pages);
    progress.Summary(pages.size(), lines, bytes, PathBelow(options.outDir, "index.html"));
    return indexed && listed && progress.reported() == 0 ? 0 : FAILED_STATUS;
  } catch (const std::bad_alloc&) {
    platform::RemoveTemporaryFiles();
    progress.Clear();
    throw;
  }
}

}  // namespace javapage
