// The uses table of a shard of a tree: what the shard's pages step wrote,
// for the step that writes the indexes, the uses pages and the record.
//
// Version 3 is text, LF line ends, TAB-separated fields with the record's
// escapes (see manifest.h); version 2 was the same without a use's MEMBER,
// version 1 with XXH64 digests:
//
//   javapage-uses 3
//   page<TAB>PATH<TAB>DIGEST<TAB>LINES<TAB>BYTES<TAB>NAME<TAB>SOURCE
//   uses<TAB>PATH<TAB>CHARSET
//   line<TAB>NUMBER<TAB>TEXT
//   use<TAB>LINE<TAB>TARGET<TAB>ORDINAL<TAB>MEMBER
//
// A `page` line is the page's line of the record, as the record would hold
// it (see manifest.h), for each page the step put in place, in byte order
// of PATH. After them, for each of those pages that links to a type, in the
// same order: a `uses` line with the charset its lines' text reads in
// (utf-8, windows-1252, iso-8859-1), then a `line` line for each line that
// holds a link (its number, and its text as its uses page shows it: leading
// blanks left out, cut short), then a `use` line for each link in order of
// line and column: the index of its `line` among the page's, from 0, and
// the type it points to as the page path of the source that declares it and
// the type's index among that source's types, local ones included, and
// the member of that type it uses, by its number among the type's in the
// declarations table (from 1), or 0 for the type itself.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/site_text.h"
#include "tree/manifest.h"

namespace javapage {

/// One page's links, as a uses table holds them.
struct PageUses {
  struct Line {
    std::uint32_t number = 0;
    std::string_view text;
  };
  struct Use {
    std::uint32_t line = 0;   ///< index into `lines`
    std::string_view target;  ///< the page path of the type's source
    std::uint32_t ordinal = 0;
    std::uint32_t member = 0;  ///< from 1; 0: the type itself
  };
  std::string_view page;
  SourceCharset charset = SourceCharset::UTF8;
  std::vector<Line> lines;
  std::vector<Use> uses;
};

/// A uses table read a piece at a time, as it comes (Feed): each page, and
/// each page's links once they are whole, handed on at once, so that a
/// table need never be held whole. What they are given lasts until they
/// return.
class UsesTableReader {
 public:
  using PageFn = std::function<void(const ManifestEntry&)>;
  using UsesFn = std::function<void(const PageUses&)>;
  enum class Status { READ, OTHER_VERSION, CORRUPT };

  UsesTableReader(PageFn onPage, UsesFn onUses)
      : onPage_(std::move(onPage)), onUses_(std::move(onUses)) {}

  /// The next bytes of the table; false once they do not parse (Finish
  /// then says why), and from then on the rest is passed over.
  bool Feed(std::string_view bytes);
  /// The end of the table, its last page's links handed on; for
  /// OTHER_VERSION and CORRUPT, `problem` says what is wrong.
  Status Finish(std::string& problem);

 private:
  bool Line(std::string_view line);
  bool Fail(Status status, std::string what);
  void HandOnUses();

  PageFn onPage_;
  UsesFn onUses_;
  std::string partial_;  // a line not yet ended
  std::size_t number_ = 0;
  std::string lastPage_;
  PageUses uses_;                 // the page's links being read; no page before the first
  std::deque<std::string> kept_;  // their texts
  Status status_ = Status::READ;
  std::string problem_;
};

/// A uses table read whole: its texts kept here (not copyable or movable:
/// the entries point into it).
class UsesTable {
 public:
  static constexpr int VERSION = 3;
  using Status = UsesTableReader::Status;

  UsesTable() = default;
  UsesTable(const UsesTable&) = delete;
  UsesTable& operator=(const UsesTable&) = delete;

  /// Reads the text of a table; for OTHER_VERSION and CORRUPT, `problem`
  /// says what is wrong.
  Status Parse(std::string_view text, std::string& problem);

  /// The pages, sorted by path, one per path.
  const std::vector<ManifestEntry>& pages() const { return pages_; }
  /// The pages' links, in the order of the pages.
  const std::vector<PageUses>& uses() const { return uses_; }

 private:
  std::deque<std::string> kept_;
  std::vector<ManifestEntry> pages_;
  std::vector<PageUses> uses_;
};

/// The word of `charset` in a table: utf-8, windows-1252, iso-8859-1.
std::string_view CharsetWord(SourceCharset charset);

/// Appends the lines of one page's links to `out` (after every `page` line).
void AppendPageUses(std::string& out, const PageUses& uses);

/// The text of a uses table of `pages` (sorted by path, one per path) and
/// their `uses` (in the same order).
std::string UsesText(const std::vector<ManifestEntry>& pages, const std::vector<PageUses>& uses);

}  // namespace javapage
