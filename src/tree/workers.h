// The tree's workers: each converts sources into page files, with its own
// buffers and scanner state; the sources and the keyword table are shared
// read-only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/keywords.h"
#include "page/page.h"
#include "page/site_links.h"
#include "tree/declarations_pass.h"
#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/walk.h"

namespace javapage {

class StagedUsesFolder;

/// What a tree's site pages link with.
struct PageJobLinks {
  const LinkTargets& targets;  ///< where the pages' names link to
  /// Each source's uses, set by its page when it is written and holds
  /// some; as many as the sources.
  TreeUses& uses;
  /// Each source's index in the links' types table; empty: the same as in
  /// the job's sources (a shard's pages resolve against the tree's).
  std::span<const std::uint32_t> tableSources = {};
  /// Where each page's kept lines go once it is written, so that the
  /// tree's uses are not all held; null, or one that fails: held.
  platform::ScratchFile* usesSpill = nullptr;
  /// The uses folder, staged, whose names are made a few after each page;
  /// null: none.
  StagedUsesFolder* usesNames = nullptr;
};

/// What every page is made with.
struct PageJob {
  const SourceList& sources;
  std::string_view outDir;  ///< the output folder, made already
  std::string_view background;
  const PageOptions& page;
  const KeywordTable& keywords;
  std::string_view treeName;  ///< site pages: the tree's name in titles and breadcrumbs
  /// What earlier runs wrote: a page replaces only a file javapage wrote.
  const Manifest& record;
  /// Site pages: how the declarations pass found each source, so that a
  /// page need not read its source twice to tell its charset; empty: unknown.
  std::span<const SourceBytes> sourceBytes = {};
  /// Site pages: what their names link with; null: no links.
  const PageJobLinks* links = nullptr;
  /// Site pages: the tree's own files; null: their usual names.
  const OwnFileNames* own = nullptr;
  /// Site pages without links: each one's outline, by source; null: none.
  /// With links each is written from the links' table.
  const SourceTexts* outlines = nullptr;
};

/// What became of one source.
struct PageResult {
  bool written = false;  ///< its page is in place, whole
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::uint64_t digest = 0;  ///< of the page written
};

/// What became of every source, indexed like the sources.
struct Converted {
  std::vector<PageResult> pages;
  /// The stored name of each named source whose page was written; empty
  /// for the others (a walked source's name is in its path), and no names
  /// at all when no source was named.
  std::vector<std::string> storedNames;
};

/// The counts the workers keep while they run, for the status line.
struct WorkCounts {
  std::atomic<std::size_t> done{0};     ///< sources finished, written or not
  std::atomic<std::uint64_t> bytes{0};  ///< source bytes of the pages written
  std::atomic<std::size_t> current{0};  ///< 1 + the index of the source taken last; 0: none
};

/// Converts every source of `job` into its page, `jobs` at once, and
/// returns what became of each. Each page is
/// written in blocks to a temporary file in its folder (folders made as
/// needed, never through a link: see TreeFolder) and put in place whole,
/// unless what has its name is not javapage's to replace (MayReplace); a
/// source that cannot be opened or read leaves no page (an older one
/// stays), and that and every page that cannot be created, written or put
/// in place is reported. A folder the run made stays only if it holds
/// something at the end. With `jobs` 1
/// the calling thread converts and calls `watch` between sources and
/// between blocks; else `jobs` threads convert while the calling thread
/// calls `watch` about every 50 ms. `watch` may end the process. Once an
/// interrupt has arrived, workers take no more sources and report nothing
/// more. Memory running out in any worker stops them all; then bad_alloc
/// is thrown, once every thread has ended.
Converted ConvertAll(const PageJob& job, unsigned jobs, const std::function<void()>& watch,
                     const ReportFn& report, WorkCounts& counts);

/// Makes each folder of `path` from the component that begins at `from`
/// on, as needed. On failure reports the folder that could not be made and
/// returns false.
bool MakeFolders(std::string_view path, std::size_t from, const ReportFn& report);

}  // namespace javapage
