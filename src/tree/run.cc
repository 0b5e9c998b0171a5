#include "tree/run.h"

#include <algorithm>
#include <exception>
#include <set>
#include <span>
#include <utility>

#include "page/site_page.h"
#include "tree/paths.h"
#include "tree/search.h"
#include "tree/uses.h"

namespace javapage {
namespace {

// What a run holds open besides its workers' files: the standard streams,
// the interrupt's pipe, a folder being listed, some to spare.
constexpr unsigned DESCRIPTORS_BESIDE_WORKERS = 10;
// A worker holds its source, its page's folder and its page open at once,
// and one more while it opens a folder below another.
constexpr unsigned DESCRIPTORS_PER_WORKER = 4;

// No more workers than `jobs` and than the descriptors they would hold allow.
unsigned WorkersForDescriptors(unsigned jobs) {
  const unsigned limit = platform::DescriptorLimit();
  if (limit == 0) return jobs;
  const unsigned room = limit > DESCRIPTORS_BESIDE_WORKERS ? limit - DESCRIPTORS_BESIDE_WORKERS : 0;
  return std::clamp(room / DESCRIPTORS_PER_WORKER, 1u, jobs);
}

// The options of a run that begins: interrupts watched from here on.
TreeOptions Started(const TreeOptions& asked) {
  TreeOptions options = asked;
  options.jobs = WorkersForDescriptors(asked.jobs);
  platform::WatchInterrupts();
  return options;
}

[[noreturn]] void EndInterrupted(Progress& progress) {
  platform::RemoveTemporaryFiles();
  progress.Clear();
  platform::EndForInterrupt();
}

// Removes the temporary files of runs that ended without removing them
// (killed, or the power cut) from every folder of the pages: the output
// folder and each folder of a page's path.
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

// The entries of `record` whose file still stands below `outDir` as a file
// (never reached through a link) and that `replaced` (sorted) does not hold.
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

// Items of a list page by page, each page's in the list's order, as a
// record keeps them, for the record (views into the list, which must not
// change meanwhile).
template <typename Recorded>
class ByPage {
 public:
  template <typename Item>
  ByPage(const TypeList& list, const std::vector<Item>& items, std::size_t pages)
      : first_(pages + 1, 0) {
    for (const Item& item : items) ++first_[item.page + 1];
    for (std::size_t i = 0; i < pages; ++i) first_[i + 1] += first_[i];
    std::vector<std::size_t> next(first_.begin(), first_.end() - 1);
    items_.resize(items.size());
    for (const Item& item : items) items_[next[item.page]++] = list.Recorded(item);
  }

  /// The items of page `i`.
  std::span<const Recorded> Of(std::size_t i) const {
    return std::span<const Recorded>(items_).subspan(first_[i], first_[i + 1] - first_[i]);
  }

 private:
  std::vector<std::size_t> first_;
  std::vector<Recorded> items_;
};

}  // namespace

TreeRun::TreeRun(const TreeOptions& asked)
    : options(Started(asked)),
      progress(options.progressStyle, platform::ErrTerminalWidth()),
      report([this](const std::string& line) { progress.Report(line); }),
      notice([this](const std::string& line) { progress.Notice(line); }),
      site(options.page.format == Format::SITE),
      linked(site && options.xref && options.page.syntax == Syntax::MODERN),
      exceptions_(std::uncaught_exceptions()) {}

TreeRun::~TreeRun() {
  if (std::uncaught_exceptions() > exceptions_) {
    platform::RemoveTemporaryFiles();
    progress.Clear();
  }
}

void TreeRun::EndIfInterrupted() {
  if (platform::Interrupted()) EndInterrupted(progress);
}

int TreeRun::NoSources(std::string_view what) {
  // Nothing to publish: no folder made, no empty index.
  if (progress.reported() == 0) report("javapage: no sources to " + std::string(what));
  return FAILED;
}

bool TreeRun::OpenOutput(const SourceList& tree, bool shared) {
  if (!MakeFolders(options.outDir, 0, report)) return false;
  platform::TreeFolder folder;
  if (!folder.Open(options.outDir, MANIFEST_FOLDER, true)) {
    report(FailureLine(folder.failedPath(), "cannot make the folder", folder.error()));
    return false;
  }
  const auto waiting = [&] {
    notice("javapage: '" + options.outDir + "': another run writes into it: waiting until it ends");
  };
  int error = 0;
  if (!lock_.Take(folder, std::string(LOCK_NAME), shared, waiting, error)) {
    EndIfInterrupted();
    report(FailureLine(folder.path() + std::string(LOCK_NAME), "cannot lock", error));
    return false;
  }
  recordStatus = ReadManifest(options.outDir, record, report);
  for (std::size_t i = 0; i < tree.size(); ++i) own.Avoid(tree.pagePath(i));
  for (const ManifestEntry& entry : record.entries()) {
    if (entry.page) own.Avoid(entry.path);
  }
  own.Settle();
  return true;
}

void TreeRun::NameTree(const std::optional<std::string>& found) {
  treeName = !options.title.empty() ? options.title : found.value_or(FolderName(options.outDir));
}

void TreeRun::Link(const TypesTable& table, const SourceList& tree,
                   std::vector<SourceCharset> charsets) {
  links.table = &table;
  links.charsets = std::move(charsets);
  links.usesFileNames = UsesFileNames(table, tree, links.charsets);
  links.targets = MakeLinkTargets(table, tree, links.usesFileNames, own[OwnFile::USES]);
  links.targets.members = options.memberLinks;
}

void TreeRun::WriteOwnFiles() {
  if (!site) return;
  WriteTreeFile(options.outDir, own[OwnFile::STYLESHEET], SiteStylesheet(), &record, report,
                &others);
  WriteTreeFile(options.outDir, own[OwnFile::SCRIPT], SiteScript(), &record, report, &others);
}

Converted TreeRun::Convert(const PageJob& job) {
  const SourceList& sources = job.sources;
  WorkCounts counts;
  const auto watch = [&] {
    EndIfInterrupted();
    const std::size_t current = counts.current.load(std::memory_order_relaxed);
    progress.Tick(counts.done.load(std::memory_order_relaxed), sources.size(),
                  counts.bytes.load(std::memory_order_relaxed),
                  current == 0 ? std::string_view{} : sources.path(current - 1));
  };
  return ConvertAll(job, static_cast<unsigned>(std::min<std::size_t>(options.jobs, sources.size())),
                    watch, report, counts);
}

std::vector<ManifestEntry> TreeRun::PageEntries(const SourceList& sources,
                                                const Converted& results) {
  std::vector<ManifestEntry> entries(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const PageResult& result = results.pages[i];
    if (!result.written) continue;
    const std::string_view name =
        sources.named(i) ? std::string_view(results.storedNames[i]) : LastOf(sources.path(i));
    entries[i] = {sources.pagePath(i), result.digest, true,           result.lines,
                  result.bytes,        name,          sources.path(i)};
  }
  return entries;
}

TreeOutput TreeRun::Output() {
  return {options.outDir, own, record, treeName, report, options.jobs, others};
}

int TreeRun::Status() const { return progress.reported() == 0 ? WRITTEN : FAILED; }

int TreeRun::End(const SourceList& sources, RunPages& run) {
  // The pages of this run, then those of earlier runs that still stand:
  // every index lists all of its folder's, and the list of types all of
  // their types.
  std::vector<bool> kept(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) kept[i] = !run.pages[i].path.empty();
  run.types.KeepPages(kept);
  const ByPage<RecordedType> runTypes(run.types, run.types.entries(), sources.size());
  const ByPage<RecordedMember> runMembers(run.types, run.types.members(), sources.size());
  std::vector<ManifestEntry> written;
  written.reserve(static_cast<std::size_t>(std::count(kept.begin(), kept.end(), true)));
  std::uint64_t lines = 0, bytes = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!kept[i]) continue;
    written.push_back(run.pages[i]);
    written.back().types = runTypes.Of(i);
    written.back().members = runMembers.Of(i);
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
  if (linked && links.staged) links.staged->StartMakingRest();
  std::vector<WrittenFile> indexes;
  const bool indexed =
      WriteIndexes(options.outDir, pages,
                   {site || !options.title.empty() ? treeName : FolderName(options.outDir),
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
      types.AddRecorded(earlier[j].types, earlier[j].members,
                        static_cast<std::uint32_t>(sources.size() + j));
    }
    types.Append(run.types);
    types.Sort(pagePaths);
    std::optional<UsesIndex> index;
    UsesOfType usesOf;
    if (linked) index.emplace(*links.table, sources, links.uses, links.spill, options.jobs);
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
        const TypeId type = links.table->FirstType(e.page) + static_cast<TypeId>(e.ordinal);
        return TypeUses{index->CountOf(type), links.targets.UsesLink(type)};
      };
    }
    listed = WriteTypesFile(options.outDir, types, pagePaths, treeName, &record, report, &others,
                            usesOf, own) &&
             listed;
    listed = WriteSearchFiles(options.outDir, own[OwnFile::SEARCH_FOLDER], types, pagePaths, pages,
                              &record, report, &others) &&
             listed;
    if (indexedUses) {
      EndIfInterrupted();
      listed = WriteUsesPages(Output(), sources, links, *index) && listed;
    }
  }
  EndIfInterrupted();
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
  EndIfInterrupted();
  progress.Summary(summary, PathBelow(options.outDir, "index.html"));
  return indexed && listed ? Status() : FAILED;
}

bool RoomForScratch() {
  const unsigned descriptors = platform::DescriptorLimit();
  return descriptors == 0 || descriptors >= StagedUsesFolder::MIN_DESCRIPTORS;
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

}  // namespace javapage
