#include "tree/publish.h"

#include <utility>
#include <vector>

#include "highlight/keywords.h"
#include "platform/platform.h"
#include "tree/declarations_pass.h"
#include "tree/paths.h"
#include "tree/run.h"
#include "tree/uses.h"
#include "tree/walk.h"
#include "tree/workers.h"

namespace javapage {

int Publish(const TreeOptions& asked) {
  TreeRun run(asked);
  const TreeOptions& options = run.options;
  const FoundSources found = FindSources(options, run.report, run.notice);
  run.EndIfInterrupted();
  if (found.refused) return TreeRun::REFUSED;
  const SourceList& sources = found.sources;
  if (sources.empty()) return run.NoSources("publish");
  if (!run.OpenOutput(sources, false)) return TreeRun::FAILED;
  run.WriteOwnFiles();
  run.NameTree(FolderTreeName(options));

  // Before the pages, so that every page may come to know the tree's types.
  DeclaredTypes declared;
  if (run.site)
    declared = ReadDeclaredTypes(sources, options.page.sourceCharset, options.jobs, run.linked);
  run.EndIfInterrupted();
  if (run.linked) {
    std::vector<SourceCharset> charsets;
    charsets.reserve(sources.size());
    for (const SourceBytes bytes : declared.bytes)
      charsets.push_back(CharsetToRead(options.page.sourceCharset, bytes != SourceBytes::NOT_UTF8));
    run.Link(*declared.table, sources, std::move(charsets));
    run.links.uses.resize(sources.size());
  }

  // The pages. The lines the uses pages show wait on disk, unnamed in the
  // output folder, rather than in memory: they grow with the tree.
  KeywordTable keywords;
  LoadKeywords(keywords);
  PageJob job{sources,  options.outDir, options.background, options.page,
              keywords, run.treeName,   run.record};
  if (run.site) {
    job.sourceBytes = declared.bytes;
    job.outlines = &declared.outlines;
  }
  job.own = &run.own;
  platform::ScratchFile spill;
  bool spilled = false;
  StagedUsesFolder staged;
  bool staging = false;
  PageJobLinks jobLinks{.targets = run.links.targets, .uses = run.links.uses};
  if (run.linked) {
    platform::TreeFolder top;
    if (top.Open(options.outDir, {}, false)) {
      spilled = RoomForScratch() && spill.Open(top);
      staging = staged.Stage(top, run.own[OwnFile::USES], run.links.usesFileNames, sources.size());
    }
    if (spilled) {
      jobLinks.usesSpill = &spill;
      run.links.spill = &spill;
    }
    if (staging) jobLinks.usesNames = run.links.staged = &staged;
    job.links = &jobLinks;
  }
  const Converted results = run.Convert(job);
  // A page written without its types: what links to them does not.
  for (const auto& [i, error] : declared.unread) {
    if (results.pages[i].written)
      run.report(FailureLine(sources.path(i), "cannot read the types it declares", error));
  }

  // The tree's end: indexes, list of types, uses pages, record.
  RunPages pages{TreeRun::PageEntries(sources, results), std::move(declared.types)};
  if (run.site) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (!pages.pages[i].path.empty()) pages.pages[i].about = declared.summaries[i];
    }
  }
  return run.End(sources, pages);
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

}  // namespace javapage
