#include "tree/shards.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "highlight/declarations.h"
#include "highlight/keywords.h"
#include "page/outline.h"
#include "page/site_file.h"
#include "platform/platform.h"
#include "tree/declarations_file.h"
#include "tree/declarations_pass.h"
#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/paths.h"
#include "tree/progress.h"
#include "tree/publish.h"
#include "tree/run.h"
#include "tree/types.h"
#include "tree/uses.h"
#include "tree/uses_file.h"
#include "tree/walk.h"
#include "tree/workers.h"
#include "util/threads.h"
#include "xref/types_table.h"

namespace javapage {
namespace {

// Pages in two shards, or in none, named one by one before the rest is counted.
constexpr std::size_t NAMED_AT_MOST = 10;

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// Reports pages in two shards: the first few by name, then their count.
class Clashes {
 public:
  explicit Clashes(const ReportFn& report) : report_(report) {}

  void Add(std::string_view page, std::string_view first, std::string_view second) {
    if (++count_ <= NAMED_AT_MOST)
      report_("javapage: " + Quoted(page) + " is in two shards: " + Quoted(first) + " and " +
              Quoted(second));
  }

  // Reports the count of those not named; true when there were none.
  bool Finish() const {
    if (count_ > NAMED_AT_MOST)
      report_("javapage: and " + std::to_string(count_ - NAMED_AT_MOST) +
              " more pages in two shards");
    return count_ == 0;
  }

 private:
  const ReportFn& report_;
  std::size_t count_ = 0;
};

// Reads the file at `named` (links followed) a piece after another into
// `take`, without holding it open: every shard reads every table at once.
// False, with `error` set, when it cannot.
bool ReadPieces(const std::string& named, const std::function<void(std::string_view)>& take,
                int& error) {
  std::string path;
  if (!platform::RealPath(named, path)) path = named;  // the open says why
  const std::size_t slash = NameStart(path);
  const std::string folderPath = slash == 0 ? std::string(".") : path.substr(0, slash);
  platform::TreeFolder folder;
  if (!folder.Open(folderPath, {}, false)) {
    error = folder.error();
    return false;
  }
  return platform::ReadFileIn(folder, path.substr(slash), take, error);
}

// Reads the whole file at `named`; false, with `error` set, when it cannot.
bool ReadWhole(const std::string& named, std::string& text, int& error) {
  text.clear();
  return ReadPieces(
      named, [&text](std::string_view bytes) { text += bytes; }, error);
}

// Every source of the tree's tables, once they are read: one list in byte
// order of page paths, whatever the shards, so that the tree costs what one
// run's list of sources costs and its sources come in one order.
struct Tables {
  SourceList sources;
  std::optional<std::string> treeName;

  // The index of the source of `page`, or none.
  std::optional<std::uint32_t> Find(std::string_view page) const {
    std::size_t low = 0, high = sources.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (sources.pagePath(middle) < page) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == sources.size() || sources.pagePath(low) != page) return std::nullopt;
    return static_cast<std::uint32_t>(low);
  }
};

// The declarations of a tree's links, read from its tables as one run
// reads them in its declarations pass: source `i` of the table is the
// tables' source `i`.
struct TableLinks {
  TypesTable table;
  std::vector<SourceCharset> charsets;  // how each source's names and lines read

  // Adds a source as the tables hand it on; an unread one declares nothing.
  void Add(const TableSource& source, std::optional<SourceCharset> sourceCharset) {
    table.AddSource(source.declarations);
    // An unread source is taken for UTF-8, as in one run.
    charsets.push_back(source.charset.value_or(CharsetToRead(sourceCharset, true)));
  }
};

// Reads every table of `files` into `into`, merged in byte order of page
// paths, each source handed to `each` with its index as it comes. A table
// that cannot be read, is of another version or does not parse, a page in
// two tables, and tables of trees of different names are reported: false.
bool ReadTables(const std::vector<std::string>& files, Tables& into, const ReportFn& report,
                const std::function<void(const TableSource&, std::uint32_t)>& each) {
  bool usable = true;
  std::vector<std::string> texts(files.size());
  std::vector<TableReader> readers(files.size());
  const auto unusable = [&](std::size_t t, const std::string& problem) {
    report("javapage: " + Quoted(files[t]) +
           ": not a declarations table of this javapage: " + problem);
    usable = false;
  };
  for (std::size_t t = 0; t < files.size(); ++t) {
    int error = 0;
    if (!ReadWhole(files[t], texts[t], error)) {
      report(FailureLine(files[t], "cannot read the declarations table", error));
      usable = false;
    } else if (readers[t].Start(texts[t]) != TableStatus::READ) {
      unusable(t, readers[t].problem());
    } else if (const auto& name = readers[t].treeName(); name) {
      if (into.treeName && *into.treeName != *name) {
        report("javapage: " + Quoted(files[t]) + ": declares the tree " + Quoted(*name) +
               ", another table the tree " + Quoted(*into.treeName));
        usable = false;
      }
      into.treeName = name;
    }
  }
  if (!usable) return false;
  // The tables' next sources in a heap, the least page path on top.
  std::vector<TableSource> next(files.size());
  std::vector<std::size_t> heap;
  const auto later = [&next](std::size_t a, std::size_t b) {
    return next[b].pagePath < next[a].pagePath || (next[b].pagePath == next[a].pagePath && b < a);
  };
  const auto take = [&](std::size_t t) {
    if (readers[t].Next(next[t])) {
      heap.push_back(t);
      std::push_heap(heap.begin(), heap.end(), later);
    } else if (readers[t].status() != TableStatus::READ) {
      unusable(t, readers[t].problem());
    }
  };
  for (std::size_t t = 0; t < files.size(); ++t) take(t);
  Clashes clashes(report);
  std::size_t lastTable = 0;
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const std::size_t t = heap.back();
    heap.pop_back();
    const TableSource& source = next[t];
    if (!into.sources.empty() &&
        into.sources.pagePath(into.sources.size() - 1) == source.pagePath) {
      clashes.Add(source.pagePath, files[lastTable], files[t]);
    } else {
      const auto index = static_cast<std::uint32_t>(into.sources.size());
      into.sources.Add(source.path, source.pagePath, source.named);
      if (each) each(source, index);
    }
    lastTable = t;
    take(t);
  }
  return clashes.Finish() && usable;
}

// What step 1 reads of one source.
struct SourceReader {
  SourceScanner scanner;
  TableSource source;

  // Appends the table's lines of source `i` to `lines`. A source that
  // cannot be opened or read is reported: its page would be, and the tree
  // would lack its types. False, and nothing done, when the source is held
  // and this is not the read `again` (ReadSourcesOnThreads).
  bool Read(const SourceList& sources, std::size_t i, std::optional<SourceCharset> sourceCharset,
            std::string& lines, const ReportFn& report, bool again) {
    if (const int error = Fill(sources, i, sourceCharset, source); error != 0) {
      if (error == platform::FAILED_HELD && !again) return false;
      report(error == platform::FAILED_LINK ? LinkPassedOver(sources, i)
                                            : FailureLine(sources.path(i), "cannot read", error));
    }
    AppendSourceLines(lines, source);
    return true;
  }

  // Reads source `i` into `out`, as the declarations pass and the page
  // read it. Returns 0, or the error that left it unread (SourceScanner).
  int Fill(const SourceList& sources, std::size_t i, std::optional<SourceCharset> sourceCharset,
           TableSource& out) {
    out.pagePath = sources.pagePath(i);
    out.path = sources.path(i);
    out.named = sources.named(i);
    out.name = out.named ? platform::StoredName(out.path) : std::string(LastOf(out.path));
    SourceScan found;
    const int error =
        scanner.Scan(out.path, sourceCharset, out.declarations, found, sources.fileFound(i));
    out.lines = found.lines;
    out.bytes = found.bytes;
    out.charset = found.charset;
    return error;
  }
};

// Writes a shard's uses table to `path` atomically: its written pages
// (sorted), then each page's links in the order of the pages, their targets
// named by their sources' page paths, a page at a time, what the pages put
// in `spill` read back from it. A failure is reported.
bool WriteUsesTable(const std::string& path, const std::vector<ManifestEntry>& written,
                    const SourceList& sources, const TreeUses& uses,
                    const platform::ScratchFile& spill, const TypesTable& table,
                    const Tables& tables, const ReportFn& report) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < uses.size(); ++i) {
    if (uses[i]) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&sources](std::size_t a, std::size_t b) {
    return sources.pagePath(a) < sources.pagePath(b);
  });
  constexpr std::size_t BLOCK = 64 << 10;
  platform::NewFile file;
  std::string text = UsesText(written, {});
  bool ok = file.Create(path);
  int readError = 0;
  std::vector<SourceUses::Line> lineBuffer;
  std::string textBuffer;
  std::vector<SourceUses::Use> useBuffer;
  for (std::size_t k = 0; ok && k < order.size(); ++k) {
    const SourceUses& found = *uses[order[k]];
    std::span<const SourceUses::Line> lines;
    std::string_view lineText;
    std::span<const SourceUses::Use> pageLinks;
    if (!found.ReadLines(spill, lineBuffer, textBuffer, lines, lineText, readError) ||
        !found.ReadUses(spill, useBuffer, pageLinks, readError)) {
      file.Discard();
      report(FailureLine(path, "cannot read back the uses for the uses table", readError));
      return false;
    }
    PageUses page;
    page.page = sources.pagePath(order[k]);
    page.charset = found.charset;
    for (const SourceUses::Line& line : lines)
      page.lines.push_back({line.number, lineText.substr(line.textStart, line.textSize)});
    for (const SourceUses::Use& use : pageLinks) {
      const std::uint32_t declaring = table.TypeOf(use.target).source;
      page.uses.push_back({use.line, tables.sources.pagePath(declaring),
                           static_cast<std::uint32_t>(use.target - table.FirstType(declaring)),
                           use.member});
    }
    AppendPageUses(text, page);
    if (text.size() >= BLOCK) {
      ok = file.Write(text);
      text.clear();
    }
  }
  if (!ok || !file.Write(text) || !file.Commit()) {
    report(FailureLine(path, "cannot write the uses table", file.error()));
    return false;
  }
  return true;
}

}  // namespace

int WriteDeclarations(const TreeOptions& asked) {
  TreeRun run(asked);
  const TreeOptions& options = run.options;
  const ReportFn& report = run.report;
  const FoundSources found = FindSources(options, report, run.notice);
  run.EndIfInterrupted();
  if (found.refused) return TreeRun::REFUSED;
  const SourceList& sources = found.sources;
  if (sources.empty()) return run.NoSources("declare");
  // Each source's lines apart, put in order of page paths at the end.
  std::vector<std::string> lines(sources.size());
  const unsigned threads =
      std::max(1u, static_cast<unsigned>(std::min<std::size_t>(options.jobs, sources.size())));
  std::vector<SourceReader> readers(threads);
  ReadSourcesOnThreads(sources.size(), threads, [&](unsigned worker, std::size_t i, bool again) {
    return readers[worker].Read(sources, i, options.page.sourceCharset, lines[i], report, again);
  });
  run.EndIfInterrupted();
  std::vector<std::size_t> order(sources.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&sources](std::size_t a, std::size_t b) {
    return sources.pagePath(a) < sources.pagePath(b);
  });
  platform::NewFile file;
  bool written = file.Create(options.declarationsOut) &&
                 file.Write(DeclarationsHeader(FolderTreeName(options)));
  for (std::size_t k = 0; written && k < order.size(); ++k) {
    written = file.Write(lines[order[k]]);
    lines[order[k]] = {};
  }
  if (!written || !file.Commit())
    report(
        FailureLine(options.declarationsOut, "cannot write the declarations table", file.error()));
  run.EndIfInterrupted();
  return run.Status();
}

int PublishShard(const TreeOptions& asked) {
  TreeRun run(asked);
  const TreeOptions& options = run.options;
  const ReportFn& report = run.report;
  Tables tables;
  const bool linked = run.linked;
  TableLinks links;
  // How step 1 found each source's bytes, as the declarations pass tells a page.
  std::vector<SourceBytes> tableBytes;
  // Each source's outline, by its index in the tables.
  SourceTextPart tableOutlines;
  if (!ReadTables(options.withDeclarations, tables, report,
                  [&](const TableSource& source, std::uint32_t index) {
                    if (linked) links.Add(source, options.page.sourceCharset);
                    // With links the table holds what the outline shows.
                    if (!linked && source.charset) {
                      const std::size_t start = tableOutlines.pool.size();
                      AppendOutline(source.declarations, *source.charset, tableOutlines.pool);
                      tableOutlines.Keep(index, start);
                    }
                    tableBytes.push_back(!source.charset ? SourceBytes::UNREAD
                                         : *source.charset == SourceCharset::UTF8
                                             ? SourceBytes::UTF8
                                             : SourceBytes::NOT_UTF8);
                  }))
    return TreeRun::REFUSED;
  const FoundSources found = FindSources(options, report, run.notice);
  run.EndIfInterrupted();
  if (found.refused) return TreeRun::REFUSED;
  const SourceList& sources = found.sources;
  std::size_t undeclared = 0;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (!tables.Find(sources.pagePath(i)) && ++undeclared <= NAMED_AT_MOST)
      report("javapage: " + Quoted(sources.path(i)) +
             " is in no declarations table given (its page " + Quoted(sources.pagePath(i)) + ")");
  }
  if (undeclared > NAMED_AT_MOST)
    report("javapage: and " + std::to_string(undeclared - NAMED_AT_MOST) +
           " more sources in no declarations table given");
  if (undeclared > 0) return TreeRun::REFUSED;
  // Each page resolves its names as the tree's source it is.
  std::vector<std::uint32_t> tableSources(sources.size());
  std::vector<SourceBytes> sourceBytes(sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    tableSources[i] = *tables.Find(sources.pagePath(i));
    sourceBytes[i] = tableBytes[tableSources[i]];
  }
  // Each page's outline, by its index in the sources.
  constexpr std::uint32_t NO_PAGE = UINT32_MAX;
  std::vector<std::uint32_t> tableToPage(tables.sources.size(), NO_PAGE);
  for (std::size_t i = 0; i < sources.size(); ++i)
    tableToPage[tableSources[i]] = static_cast<std::uint32_t>(i);
  std::vector<SourceTextPart> pageOutlines(1);
  pageOutlines[0].pool = std::move(tableOutlines.pool);
  for (const SourceTextPart::Text& text : tableOutlines.texts) {
    if (tableToPage[text.source] != NO_PAGE)
      pageOutlines[0].texts.push_back({tableToPage[text.source], text.size, text.start});
  }
  SourceTexts outlines;
  outlines.Gather(pageOutlines, sources.size());
  if (sources.empty()) return run.NoSources("publish");
  // Shards write their pages apart, side by side.
  if (!run.OpenOutput(tables.sources, true)) return TreeRun::FAILED;
  TreeUses& uses = run.links.uses;
  if (linked) {
    links.table.Finish();
    run.Link(links.table, tables.sources, std::move(links.charsets));
    uses.resize(sources.size());
  }
  run.NameTree(tables.treeName);

  KeywordTable keywords;
  LoadKeywords(keywords);
  // The pages' uses wait on disk for the uses table, as in one run.
  platform::ScratchFile spill;
  platform::TreeFolder top;
  const bool spilled = linked && !options.usesOut.empty() && RoomForScratch() &&
                       top.Open(options.outDir, {}, false) && spill.Open(top);
  const PageJobLinks jobLinks{.targets = run.links.targets,
                              .uses = uses,
                              .tableSources = tableSources,
                              .usesSpill = spilled ? &spill : nullptr};
  const PageJob job{.sources = sources,
                    .outDir = options.outDir,
                    .background = options.background,
                    .page = options.page,
                    .keywords = keywords,
                    .treeName = run.treeName,
                    .record = run.record,
                    .sourceBytes = sourceBytes,
                    .links = linked ? &jobLinks : nullptr,
                    .own = &run.own,
                    .outlines = &outlines};
  const Converted results = run.Convert(job);
  std::vector<ManifestEntry> written;
  std::uint64_t lines = 0, bytes = 0;
  for (ManifestEntry& page : TreeRun::PageEntries(sources, results)) {
    if (page.path.empty()) continue;
    lines += page.lines;
    bytes += page.bytes;
    written.push_back(std::move(page));
  }
  const std::size_t pagesWritten = written.size();
  SortEntries(written);
  run.EndIfInterrupted();
  if (!options.usesOut.empty())
    WriteUsesTable(options.usesOut, written, sources, uses, spill, links.table, tables, report);
  run.EndIfInterrupted();
  // The shard's pages have no index yet: the summary names their folder.
  RunSummary summary;
  summary.pages = pagesWritten;
  summary.lines = lines;
  summary.bytes = bytes;
  if (linked) {
    summary.uses = 0;
    for (const std::unique_ptr<SourceUses>& of : uses)
      if (of) *summary.uses += of->UseCount() - of->memberUses;
  }
  run.progress.Summary(summary, options.outDir);
  return run.Status();
}

int PublishIndexes(const TreeOptions& asked) {
  TreeRun run(asked);
  const TreeOptions& options = run.options;
  const ReportFn& report = run.report;
  // The list of types is kept as the tables are read; their declarations are not.
  Tables tables;
  TypeList types;
  std::vector<std::string> summaries;  // by source, in UTF-8, as one run has them
  const bool linked = run.linked;
  TableLinks links;
  if (!ReadTables(options.withDeclarations, tables, report,
                  [&](const TableSource& source, std::uint32_t index) {
                    if (source.charset) {
                      types.AddTypes(source.declarations, index, *source.charset);
                      if (summaries.size() <= index) summaries.resize(index + 1);
                      AppendNameText(source.declarations.summary, *source.charset,
                                     summaries[index]);
                    }
                    if (linked) links.Add(source, options.page.sourceCharset);
                  }))
    return TreeRun::REFUSED;
  if (linked) links.table.Finish();
  TreeUses& treeUses = run.links.uses;
  treeUses.resize(linked ? tables.sources.size() : 0);
  // Every page of every shard, each from the one table that declares it.
  // A table is read whole and let go: its pages' texts are kept, and its
  // links wait on disk, unnamed in the output folder (where the pages
  // are), rather than in memory, as in one run.
  constexpr std::uint32_t NO_SHARD = static_cast<std::uint32_t>(-1);
  std::deque<std::string> pageTexts;
  const auto keep = [&pageTexts](std::string_view text) {
    return std::string_view(pageTexts.emplace_back(text));
  };
  platform::ScratchFile spill;
  platform::TreeFolder top;
  const bool spilled =
      linked && RoomForScratch() && top.Open(options.outDir, {}, false) && spill.Open(top);
  RunPages pages{std::vector<ManifestEntry>(tables.sources.size()), std::move(types)};
  std::size_t pagesWritten = 0;
  std::vector<std::uint32_t> shardOf(tables.sources.size(), NO_SHARD);
  bool usable = true;
  std::string problem;
  Clashes clashes(report);
  std::size_t undeclared = 0;
  for (std::size_t u = 0; u < options.withUses.size(); ++u) {
    const std::string& file = options.withUses[u];
    // A page at a time: a table is never held whole.
    UsesTableReader reader(
        [&](const ManifestEntry& page) {
          const std::optional<std::uint32_t> index = tables.Find(page.path);
          if (!index) {
            if (++undeclared <= NAMED_AT_MOST)
              report("javapage: " + Quoted(file) + ": the page " + Quoted(page.path) +
                     " is in no declarations table given");
          } else if (shardOf[*index] != NO_SHARD) {
            clashes.Add(page.path, options.withUses[shardOf[*index]], file);
          } else {
            shardOf[*index] = static_cast<std::uint32_t>(u);
            ManifestEntry& kept = pages.pages[*index] = page;
            kept.path = keep(page.path);
            kept.name = keep(page.name);
            kept.source = keep(page.source);
            if (*index < summaries.size()) kept.about = summaries[*index];
            ++pagesWritten;
          }
        },
        [&](const PageUses& page) {
          if (!linked) return;
          const std::optional<std::uint32_t> index = tables.Find(page.page);
          // A page of another table too: reported as in two shards already.
          if (index && treeUses[*index] && shardOf[*index] != u) return;
          auto found = std::make_unique<SourceUses>();
          found->charset = page.charset;
          for (const PageUses::Line& line : page.lines) {
            found->lines.push_back({line.number, static_cast<std::uint32_t>(found->text.size()),
                                    static_cast<std::uint32_t>(line.text.size())});
            found->text += line.text;
          }
          bool known = index && !treeUses[*index];
          for (const PageUses::Use& use : page.uses) {
            const std::optional<std::uint32_t> declaring = tables.Find(use.target);
            known = known && declaring && use.ordinal < links.table.TypeCountOf(*declaring);
            const TypeId target = known ? links.table.FirstType(*declaring) + use.ordinal : NO_ID;
            known = known && use.member <= links.table.TypeOf(target).memberCount;
            if (known) found->uses.push_back({target, use.line, use.member});
            if (known && use.member != 0) ++found->memberUses;
          }
          if (!known) {
            report("javapage: " + Quoted(file) + ": the links of " + Quoted(page.page) +
                   " are not those of the tables given");
            usable = false;
            return;
          }
          if (spilled) found->Spill(spill);  // else, or when that fails, held
          treeUses[*index] = std::move(found);
        });
    int error = 0;
    if (!ReadPieces(
            file, [&reader](std::string_view bytes) { reader.Feed(bytes); }, error)) {
      report(FailureLine(file, "cannot read the uses table", error));
      usable = false;
      continue;
    }
    if (reader.Finish(problem) != UsesTableReader::Status::READ) {
      report("javapage: " + Quoted(file) + ": not a uses table of this javapage: " + problem);
      usable = false;
    }
  }
  if (undeclared > NAMED_AT_MOST)
    report("javapage: and " + std::to_string(undeclared - NAMED_AT_MOST) +
           " more pages in no declarations table given");
  if (!clashes.Finish() || undeclared > 0 || !usable) return TreeRun::REFUSED;
  // A page gone since its step wrote it is said to be, and left out of
  // the indexes, the list of types, the uses pages and the record.
  StandingFiles standing(options.outDir);
  for (std::size_t i = 0; i < pages.pages.size(); ++i) {
    if (pages.pages[i].path.empty() || standing.Stands(pages.pages[i].path)) continue;
    report("javapage: " + Quoted(ShownPath(options.outDir, pages.pages[i].path)) +
           ": gone since the pages step wrote it: left out");
    pages.pages[i] = {};
    if (linked) treeUses[i].reset();
    --pagesWritten;
  }
  if (pagesWritten == 0) {
    report("javapage: no pages to index");
    return TreeRun::FAILED;
  }
  if (!run.OpenOutput(tables.sources, false)) return TreeRun::FAILED;
  if (linked) run.Link(links.table, tables.sources, std::move(links.charsets));
  run.WriteOwnFiles();
  run.NameTree(tables.treeName);
  if (spilled) run.links.spill = &spill;
  return run.End(tables.sources, pages);
}

}  // namespace javapage
