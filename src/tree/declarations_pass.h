// The tree's declarations pass: every source's declared types, read on the
// pool before the pages are written, kept as the list of types needs them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/site_text.h"
#include "highlight/declarations.h"
#include "tree/source_texts.h"
#include "tree/types.h"
#include "tree/walk.h"
#include "xref/types_table.h"

namespace javapage {

/// How the pass found a source's bytes.
enum class SourceBytes : std::uint8_t {
  UNREAD,    ///< not read: it could not be opened or read, or it can be read once only
  UTF8,      ///< valid UTF-8 throughout
  NOT_UTF8,  ///< not valid UTF-8: a site page reads it as windows-1252
};

/// What one read of a source found, besides its declarations.
struct SourceScan {
  std::uint64_t lines = 0;  ///< as its page splits them
  std::uint64_t bytes = 0;  ///< all of them, those after a 0x1A too
  /// How its names and lines read; none: not read.
  std::optional<SourceCharset> charset;
  /// UNREAD, NOT_UTF8 when no charset was asked and the bytes are not valid
  /// UTF-8, else UTF8.
  SourceBytes verdict = SourceBytes::UNREAD;
};

/// Reads sources for their declarations, one after another, keeping its
/// buffers from one to the next.
class SourceScanner {
 public:
  /// Reads the source at `path` once, whole, split into lines as its page
  /// splits them: its declarations into `declarations`, the rest into
  /// `found`. Names read as `sourceCharset` says, or, without it, as UTF-8
  /// where every byte (those after a 0x1A too) is valid UTF-8 and else as
  /// windows-1252: the site page's own decision. Returns 0, or the error
  /// that left it unread; a source that can be read once only (a pipe, a
  /// device) is left unread with 0, as its page reads it. Unread, it
  /// declares nothing and `found` says so. With `noLink` a link in the
  /// source's place is not followed (FAILED_LINK).
  int Scan(const std::string& path, std::optional<SourceCharset> sourceCharset,
           Declarations& declarations, SourceScan& found, bool noLink = false);

 private:
  DeclarationReader reader_;
  std::string rest_;
};

/// What the pass found in the tree.
struct DeclaredTypes {
  TypeList types;                  ///< unsorted; names in UTF-8
  std::vector<SourceBytes> bytes;  ///< for each source
  /// Each source's summary (Declarations::summary) in UTF-8; empty when none.
  SourceTexts summaries;
  /// Without links, each source's outline (AppendOutline), for its page;
  /// empty when none. With links the table holds what it shows.
  SourceTexts outlines;
  /// With links: every source's types, local ones included, source `i` of
  /// the tree its source `i` (an unread source declares nothing); finished.
  std::unique_ptr<TypesTable> table;
  /// The sources that could not be read (but for a link), with the reason,
  /// in order: a page written of one lacks its types, which is reported.
  std::vector<std::pair<std::size_t, int>> unread;
};

/// Calls `read(worker, i, again)` for each source index i < `count`, on up
/// to `threads` threads, `worker` telling which (0 to threads - 1), until
/// an interrupt arrives. A source is held while it is read, so a worker
/// can find one held by another reading a link to the same file: a call
/// that returns false is made again, `again` true, once the threads have
/// ended, by worker 0 in order of `i`. Memory running out throws bad_alloc
/// once every thread has ended.
void ReadSourcesOnThreads(
    std::size_t count, unsigned threads,
    const std::function<bool(unsigned worker, std::size_t i, bool again)>& read);

/// Reads the declarations of every source of `sources`, up to `jobs` at
/// once, split into lines as the pages split them, and keeps the top-level
/// and member types. Names are read as `sourceCharset` says, or, without
/// it, as UTF-8 where the whole source is valid UTF-8 and else as
/// windows-1252: the site page's own decision. A source that cannot be
/// opened or read twice over declares nothing and is kept in `unread`; one
/// that can be read once only (a pipe, a device) is left out quietly: its
/// page reads it. A walked file is never read through a link. Once an interrupt
/// has arrived no more sources are taken. Memory running out throws
/// bad_alloc once every thread has ended. With `links`, the same one read
/// of each source also fills the types table.
DeclaredTypes ReadDeclaredTypes(const SourceList& sources,
                                std::optional<SourceCharset> sourceCharset, unsigned jobs,
                                bool links = false);

}  // namespace javapage
