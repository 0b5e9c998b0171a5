// The index pages of a published tree: one in every folder of the mirror.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "page/line_writer.h"
#include "tree/manifest.h"
#include "tree/report.h"

namespace javapage {

/// A page written in this run, as the indexes list it. The texts are
/// the run's own (its source list and stored names), kept while the
/// indexes are written.
struct IndexedPage {
  std::string_view pagePath;  ///< below the output folder, '/'-separated: "com/x/A.java.html"
  std::string_view name;      ///< the name shown: the source's stored name, "A.java"
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;  ///< the source's size
  /// Its entry of the record, for its types and its summary (the site
  /// format); none: it has neither.
  const ManifestEntry* recorded = nullptr;

  std::span<const RecordedType> types() const {
    return recorded ? recorded->types : std::span<const RecordedType>{};
  }
  std::string_view about() const { return recorded ? recorded->about : std::string_view{}; }
};

/// What one folder's index lists: its subfolders' names and its pages.
struct IndexFolder {
  std::vector<std::string> subfolders;
  std::vector<const IndexedPage*> pages;
};

/// Every folder that holds a page, and every folder above it, by its path
/// below the output folder ("" the top).
using IndexFolders = std::map<std::string, IndexFolder, std::less<>>;

/// What the indexes are made with.
struct IndexOptions {
  std::string topTitle;    ///< the title of the top index: the output folder's name
  std::string background;  ///< every index's background, as the pages'
  std::string charset;     ///< declared in a META line when not empty
  bool site = false;       ///< the site format: `topTitle` is the tree's name
};

/// Writes the index page of one folder into `out`: the head with its path
/// below the output folder as title (`topTitle` at the top), the BODY line
/// as a page has it, `<H1>` with the same text, then one `<UL>` of a link up
/// (`<LI><A HREF="../index.html">..</A>`, not at the top), the subfolders
/// (`<LI><A HREF="sub/index.html">sub/</A>`) and the pages
/// (`<LI><A HREF="A.java.html">A.java</A> (120 lines)`), each group in byte
/// order of names whatever order they come in; no list when it would be
/// empty. Names are escaped; links are relative and percent-encoded.
void WriteIndexPage(LineSink& out, std::string_view folder,
                    const std::vector<std::string>& subfolders,
                    const std::vector<const IndexedPage*>& pages, const IndexOptions& options);

/// Returns `name` percent-encoded for a link: every byte but the
/// unreserved ones of RFC 3986 (letters, digits, - . _ ~) as %XX.
std::string PercentEncode(std::string_view name);

/// A '/'-separated path below the tree's top as a relative link: each
/// component percent-encoded.
std::string PercentEncodePath(std::string_view path);

/// Writes `outDir`/index.html and an index.html in every folder that holds
/// a page of `pages` (and every folder above it), each atomically, the
/// same bytes whatever order `pages` come in, never through a link (see
/// TreeFolder). An index never replaces a page or a folder of that name,
/// nor a file javapage did not write (MayReplace, by `record`): such a
/// clash, and an index that cannot be written, is reported and that index
/// left out. Indexes are written deepest first, and a folder lists a
/// subfolder only when that one's index stands. Up to `jobs` indexes are
/// written at once (`report` is then called from several threads); memory
/// running out throws bad_alloc once all have stopped. Each index written
/// is added to `written` (not a page; its path and digest) when given.
/// True when every index was written.
bool WriteIndexes(const std::string& outDir, const std::vector<IndexedPage>& pages,
                  const IndexOptions& options, const ReportFn& report, unsigned jobs = 1,
                  const Manifest* record = nullptr, std::vector<WrittenFile>* written = nullptr);

}  // namespace javapage
