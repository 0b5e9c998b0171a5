#include "tree/publish.h"

#include <algorithm>
#include <new>
#include <optional>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include "highlight/keywords.h"
#include "page/site_page.h"
#include "platform/platform.h"
#include "tree/declarations_pass.h"
#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/paths.h"
#include "tree/progress.h"
#include "tree/search.h"
#include "tree/types.h"
#include "tree/uses.h"
#include "tree/walk.h"
#include "tree/workers.h"

namespace javapage {
namespace {

constexpr int FAILED_STATUS = 1;
constexpr int REFUSED_STATUS = 2;

// What a run holds open besides its workers' files: the standard streams,
// the interrupt's pipe, a folder being listed, some to spare.
constexpr unsigned DESCRIPTORS_BESIDE_WORKERS = 10;
// A worker holds its source, its page's folder and its page open at once,
// and one more while it opens a folder below another.
constexpr unsigned DESCRIPTORS_PER_WORKER = 4;

}  // namespace

unsigned WorkersForDescriptors(unsigned jobs) {
  const unsigned limit = platform::DescriptorLimit();
  if (limit == 0) return jobs;
  const unsigned room = limit > DESCRIPTORS_BESIDE_WORKERS ? limit - DESCRIPTORS_BESIDE_WORKERS : 0;
  return std::clamp(room / DESCRIPTORS_PER_WORKER, 1u, jobs);
}

int RunTreeStep(const TreeOptions& asked, const TreeStep& step) {
  TreeOptions options = asked;
  options.jobs = WorkersForDescriptors(asked.jobs);
  platform::WatchInterrupts();
  Progress progress(options.progressStyle, platform::ErrTerminalWidth());
  const ReportFn report = [&progress](const std::string& line) { progress.Report(line); };
  const ReportFn notice = [&progress](const std::string& line) { progress.Notice(line); };
  try {
    return step(options, progress, report, notice);
  } catch (const std::bad_alloc&) {
    platform::RemoveTemporaryFiles();
    progress.Clear();
    throw;
  }
}

bool RoomForScratch() {
  const unsigned descriptors = platform::DescriptorLimit();
  return descriptors == 0 || descriptors >= StagedUsesFolder::MIN_DESCRIPTORS;
}

OwnFileNames OwnFileNamesOf(const SourceList& sources, const Manifest& record) {
  OwnFileNames own;
  for (std::size_t i = 0; i < sources.size(); ++i) own.Avoid(sources.pagePath(i));
  for (const ManifestEntry& entry : record.entries()) {
    if (entry.page) own.Avoid(entry.path);
  }
  own.Settle();
  return own;
}

bool LockOutput(const std::string& outDir, bool shared, platform::FolderLock& lock,
                Progress& progress, const ReportFn& report, const ReportFn& notice) {
  platform::TreeFolder folder;
  if (!folder.Open(outDir, MANIFEST_FOLDER, true)) {
    report(FailureLine(folder.failedPath(), "cannot make the folder", folder.error()));
    return false;
  }
  const auto waiting = [&] {
    notice("javapage: '" + outDir + "': another run writes into it: waiting until it ends");
  };
  int error = 0;
  if (lock.Take(folder, std::string(LOCK_NAME), shared, waiting, error)) return true;
  EndIfInterrupted(progress);
  report(FailureLine(folder.path() + std::string(LOCK_NAME), "cannot lock", error));
  return false;
}

Converted ConvertWatched(const PageJob& job, unsigned jobs, Progress& progress,
                         const ReportFn& report) {
  const SourceList& sources = job.sources;
  WorkCounts counts;
  const auto watch = [&] {
    EndIfInterrupted(progress);
    const std::size_t current = counts.current.load(std::memory_order_relaxed);
    progress.Tick(counts.done.load(std::memory_order_relaxed), sources.size(),
                  counts.bytes.load(std::memory_order_relaxed),
                  current == 0 ? std::string_view{} : sources.path(current - 1));
  };
  return ConvertAll(job, static_cast<unsigned>(std::min<std::size_t>(jobs, sources.size())), watch,
                    report, counts);
}

std::optional<std::string> ProjectName(std::string_view dir) {
  // The components of `dir` from its end, separators ignored.
  std::vector<std::string_view> last;
  std::size_t end = dir.size();
  const std::size_t root = platform::RootLength(dir);
  while (last.size() < 4 && end > root) {
    while (end > root && platform::IsPathSeparator(dir[end - 1])) --end;
    std::size_t start = end;
    while (start > root && !platform::IsPathSeparator(dir[start - 1])) --start;
    if (start == end) break;
    last.push_back(dir.substr(start, end - start));
    end = start;
  }
  if (last.size() == 4 && last[0] == "java" && (last[1] == "main" || last[1] == "test") &&
      last[2] == "src" && last[3] != "." && last[3] != "..")
    return std::string(last[3]);
  return std::nullopt;
}

std::optional<std::string> FolderTreeName(const TreeOptions& options) {
  if (!options.title.empty()) return options.title;
  if (options.sources.size() == 1 && options.filesFrom.empty() &&
      platform::IsDirectory(options.sources.front())) {
    const std::string& folder = options.sources.front();
    if (std::optional<std::string> name = ProjectName(folder)) return name;
    // Given from inside the layout ("java", "."): its place in the system.
    if (std::string real; platform::RealPath(folder, real))
      if (std::optional<std::string> name = ProjectName(real)) return name;
    return FolderName(folder);
  }
  return std::nullopt;
}

std::string TreeName(const TreeOptions& options) {
  return FolderTreeName(options).value_or(FolderName(options.outDir));
}

[[noreturn]] void EndInterrupted(Progress& progress) {
  platform::RemoveTemporaryFiles();
  progress.Clear();
  platform::EndForInterrupt();
}

void EndIfInterrupted(Progress& progress) {
  if (platform::Interrupted()) EndInterrupted(progress);
}

void RemoveStaleTemporaryFiles(const std::string& outDir, const std::vector<IndexedPage>& pages) {
  std::set<std::string_view> folders{""};
  std::string_view last;
  for (const IndexedPage& page : pages) {
    std::string_view folder = FolderOf(page.pagePath);
    if (folder == last) continue;  // pages come folder by folder
    last = folder;
    for (; !folder.empty(); folder = FolderOf(folder)) folders.insert(folder);
  }
  for (const std::string_view folder : folders)
    platform::RemoveStaleTemporaryFiles(folder.empty() ? outDir : PathBelow(outDir, folder));
}

bool StandingFiles::Stands(std::string_view path) {
  const std::optional<TreePath> to = ToTreePath(path);
  if (!to) return false;
  if (!opened_ || to->folder != open_) {
    open_ = to->folder;
    opened_ = true;
    usable_ = folder_.Open(outDir_, open_, false);
  }
  name_ = to->name;
  return usable_ && platform::KindIn(folder_, name_) == platform::EntryKind::FILE;
}

std::vector<ManifestEntry> StillStanding(const std::string& outDir, const Manifest& record,
                                         const std::vector<ManifestEntry>& replaced) {
  std::vector<ManifestEntry> kept;
  StandingFiles standing(outDir);
  for (const ManifestEntry& entry : record.entries()) {
    if (std::binary_search(
            replaced.begin(), replaced.end(), entry,
            [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; }))
      continue;
    if (standing.Stands(entry.path))
      kept.push_back(InXxh3(standing.folder(), standing.name(), entry));
  }
  return kept;
}

namespace {

// This run's types page by page, each page's in its source's order, for
// the record (views into the list, which must not change meanwhile).
class PageTypes {
 public:
  PageTypes(const TypeList& list, std::size_t pages) : first_(pages + 1, 0) {
    for (const TypeList::Entry& e : list.entries()) ++first_[e.page + 1];
    for (std::size_t i = 0; i < pages; ++i) first_[i + 1] += first_[i];
    std::vector<std::size_t> next(first_.begin(), first_.end() - 1);
    types_.resize(list.entries().size());
    for (const TypeList::Entry& e : list.entries()) types_[next[e.page]++] = list.Recorded(e);
  }

  /// The types of page `i`.
  std::span<const RecordedType> Of(std::size_t i) const {
    return std::span<const RecordedType>(types_).subspan(first_[i], first_[i + 1] - first_[i]);
  }

 private:
  std::vector<std::size_t> first_;
  std::vector<RecordedType> types_;
};

}  // namespace

int Publish(const TreeOptions& asked) {
  return RunTreeStep(asked, [](TreeOptions& options, Progress& progress, const ReportFn& report,
                               const ReportFn& notice) {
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
    platform::FolderLock lock;
    if (!LockOutput(options.outDir, false, lock, progress, report, notice)) return FAILED_STATUS;
    Manifest record;
    const Manifest::Status recordStatus = ReadManifest(options.outDir, record, report);
    std::vector<WrittenFile> others;  // the files but pages and indexes
    const bool site = options.page.format == Format::SITE;
    const OwnFileNames own = OwnFileNamesOf(sources, record);
    if (site) {
      // A failure is reported and counted; the pages are still written.
      WriteTreeFile(options.outDir, own[OwnFile::STYLESHEET], SiteStylesheet(), &record, report,
                    &others);
      WriteTreeFile(options.outDir, own[OwnFile::SCRIPT], SiteScript(), &record, report, &others);
    }
    const std::string treeName = TreeName(options);

    KeywordTable keywords;
    LoadKeywords(keywords);
    const unsigned jobs = options.jobs;
    // Before the pages, so that every page may come to know the tree's types.
    // Links need the modern rules' tokens: a site tree coloured by the
    // classic rules has none.
    const bool linked = site && options.xref && options.page.syntax == Syntax::MODERN;
    DeclaredTypes declared;
    if (site) declared = ReadDeclaredTypes(sources, options.page.sourceCharset, jobs, linked);
    EndIfInterrupted(progress);
    std::vector<SourceCharset> charsets;
    std::vector<std::string> usesFileNames;
    LinkTargets targets;
    TreeUses uses;
    if (linked) {
      charsets.reserve(sources.size());
      for (const SourceBytes bytes : declared.bytes)
        charsets.push_back(
            CharsetToRead(options.page.sourceCharset, bytes != SourceBytes::NOT_UTF8));
      usesFileNames = UsesFileNames(*declared.table, sources, charsets);
      targets = MakeLinkTargets(*declared.table, sources, usesFileNames, own[OwnFile::USES]);
      targets.members = options.memberLinks;
      uses.resize(sources.size());
    }
    PageJob job{sources,  options.outDir, options.background, options.page, keywords,
                treeName, record};
    if (site) {
      job.sourceBytes = declared.bytes;
      job.outlines = &declared.outlines;
    }
    job.own = &own;
    // The lines the uses pages show wait on disk, unnamed in the output
    // folder, rather than in memory: they grow with the tree.
    platform::ScratchFile spill;
    bool spilled = false;
    StagedUsesFolder staged;
    bool staging = false;
    PageJobLinks jobLinks{.targets = targets, .uses = uses};
    if (linked) {
      platform::TreeFolder top;
      if (top.Open(options.outDir, {}, false)) {
        spilled = RoomForScratch() && spill.Open(top);
        staging = staged.Stage(top, own[OwnFile::USES], usesFileNames, sources.size());
      }
      if (spilled) jobLinks.usesSpill = &spill;
      if (staging) jobLinks.usesNames = &staged;
      job.links = &jobLinks;
    }
    const Converted results = ConvertWatched(job, jobs, progress, report);
    // A page written without its types: what links to them does not.
    for (const auto& [i, error] : declared.unread) {
      if (results.pages[i].written)
        report(FailureLine(sources.path(i), "cannot read the types it declares", error));
    }

    RunPages run{std::vector<ManifestEntry>(sources.size()), std::move(declared.types)};
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const PageResult& result = results.pages[i];
      if (!result.written) continue;
      const std::string_view name =
          sources.named(i) ? std::string_view(results.storedNames[i]) : LastOf(sources.path(i));
      run.pages[i] = {sources.pagePath(i), result.digest, true,           result.lines,
                      result.bytes,        name,          sources.path(i)};
      if (site) run.pages[i].about = declared.summaries[i];
    }
    if (!linked)
      return EndTree(options, sources, run, nullptr, site, treeName, own, record, recordStatus,
                     others, progress, report);
    const TreeEndLinks endLinks{*declared.table,
                                targets,
                                usesFileNames,
                                charsets,
                                uses,
                                spilled ? &spill : nullptr,
                                staging ? &staged : nullptr};
    return EndTree(options, sources, run, &endLinks, site, treeName, own, record, recordStatus,
                   others, progress, report);
  });
}

int EndTree(const TreeOptions& options, const SourceList& sources, RunPages& run,
            const TreeEndLinks* links, bool site, std::string_view treeName,
            const OwnFileNames& own, const Manifest& record, Manifest::Status recordStatus,
            std::vector<WrittenFile>& others, Progress& progress, const ReportFn& report) {
  // The pages of this run, then those of earlier runs that still stand:
  // every index lists all of its folder's, and the list of types all of
  // their types.
  std::vector<bool> kept(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) kept[i] = !run.pages[i].path.empty();
  run.types.KeepPages(kept);
  const PageTypes runTypes(run.types, sources.size());
  std::vector<ManifestEntry> written;
  written.reserve(static_cast<std::size_t>(std::count(kept.begin(), kept.end(), true)));
  std::uint64_t lines = 0, bytes = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!kept[i]) continue;
    written.push_back(run.pages[i]);
    written.back().types = runTypes.Of(i);
    lines += written.back().lines;
    bytes += written.back().bytes;
  }
  std::vector<ManifestEntry>().swap(run.pages);  // all in `written` now
  RunSummary summary;
  summary.pages = written.size();
  summary.lines = lines;
  summary.bytes = bytes;
  if (site) summary.types = run.types.entries().size();
  SortEntries(written);
  const std::vector<ManifestEntry> earlier = StillStanding(options.outDir, record, written);
  std::vector<IndexedPage> pages;
  pages.reserve(written.size() + earlier.size());
  for (const std::vector<ManifestEntry>* from : {&std::as_const(written), &earlier}) {
    for (const ManifestEntry& entry : *from) {
      if (entry.page) pages.push_back({entry.path, entry.name, entry.lines, entry.bytes, &entry});
    }
  }
  // The uses folder's names go on being made beside the indexes.
  if (links && links->staged) links->staged->StartMakingRest();
  std::vector<WrittenFile> indexes;
  const bool indexed = WriteIndexes(
      options.outDir, pages,
      {site || !options.title.empty() ? std::string(treeName) : FolderName(options.outDir),
       options.background, options.page.charset, site, &own},
      report, options.jobs, &record, &indexes);
  bool listed = true;
  if (site) {
    // Earlier pages are numbered after this run's sources.
    std::vector<std::string_view> pagePaths(sources.size() + earlier.size());
    for (std::size_t i = 0; i < sources.size(); ++i) pagePaths[i] = sources.pagePath(i);
    TypeList types;
    for (std::size_t j = 0; j < earlier.size(); ++j) {
      // Files that are no page (indexes, the list itself) name no page.
      if (earlier[j].page) pagePaths[sources.size() + j] = earlier[j].path;
      types.AddRecorded(earlier[j].types, static_cast<std::uint32_t>(sources.size() + j));
    }
    types.Append(run.types);
    types.Sort(pagePaths);
    std::optional<UsesIndex> index;
    UsesOfType usesOf;
    if (links) index.emplace(links->table, sources, links->uses, links->spill, options.jobs);
    if (index && index->error() == 0) summary.uses = index->TotalCount();
    // Uses that cannot be read back: the list without counts, no uses pages.
    const bool indexedUses = index && index->error() == 0;
    if (index && !indexedUses) {
      report(FailureLine(PathBelow(options.outDir, own[OwnFile::USES]), "cannot read back the uses",
                         index->error()));
      listed = false;
    }
    if (indexedUses) {
      usesOf = [&](const TypeList::Entry& e) {
        const TypeId type = links->table.FirstType(e.page) + static_cast<TypeId>(e.ordinal);
        return TypeUses{index->CountOf(type), links->targets.UsesLink(type)};
      };
    }
    listed = WriteTypesFile(options.outDir, types, pagePaths, treeName, &record, report, &others,
                            usesOf, own) &&
             listed;
    listed =
        WriteSearchFiles(options.outDir, own[OwnFile::SEARCH_FOLDER],
                         SearchIndexParts(types, pagePaths, pages), &record, report, &others) &&
        listed;
    if (indexedUses) {
      EndIfInterrupted(progress);
      listed = WriteUsesPages(options.outDir, own, links->table, sources, links->usesFileNames,
                              links->uses, *index, links->charsets, treeName, &record, report,
                              options.jobs, others, links->spill, links->staged) &&
               listed;
    }
  }
  EndIfInterrupted(progress);
  RemoveStaleTemporaryFiles(options.outDir, pages);
  pages = {};
  // The record: this run's files, then the earlier ones that still stand.
  // A record of another version is left as it is, for the javapage that
  // wrote it.
  if (recordStatus != Manifest::Status::OTHER_VERSION) {
    // Room for all at once: a tree of many pages grows by no copy of them.
    written.reserve(written.size() + indexes.size() + others.size() + earlier.size());
    for (const std::vector<WrittenFile>* files : {&indexes, &others}) {
      for (const WrittenFile& file : *files)
        written.push_back({file.path, file.digest, false, 0, 0, {}, {}});
    }
    written.insert(written.end(), earlier.begin(), earlier.end());
    SortEntries(written);
    WriteManifest(options.outDir, written, report);
  }
  EndIfInterrupted(progress);
  progress.Summary(summary, PathBelow(options.outDir, "index.html"));
  return indexed && listed && progress.reported() == 0 ? 0 : FAILED_STATUS;
}

}  // namespace javapage
