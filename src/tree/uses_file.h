// The uses table of a shard of a tree: what the shard's pages step wrote,
// for the step that writes the indexes, the uses pages and the record.
//
// Version 1 is text, LF line ends, TAB-separated fields with the record's
// escapes (see manifest.h):
//
//   javapage-uses 1
//   page<TAB>PATH<TAB>DIGEST<TAB>LINES<TAB>BYTES<TAB>NAME<TAB>SOURCE
//   use<TAB>PAGE<TAB>LINE<TAB>TYPE
//
// A `page` line is the page's line of the record, as the record would hold
// it (see manifest.h), for each page the step put in place, in byte order
// of PATH. A `use` line, after them, is one link of those pages: the page's
// path, the line it is on and the qualified name of the type it points to,
// in the order of pages, then lines, then names.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "tree/manifest.h"

namespace javapage {

/// One link of a shard's pages.
struct UseEntry {
  std::string_view page;  ///< the page's path below the output folder
  std::uint64_t line = 0;
  std::string_view type;  ///< the qualified name of the type it points to
};

/// A uses table as read: its texts kept here (not copyable or movable:
/// the entries point into it).
class UsesTable {
 public:
  static constexpr int VERSION = 1;

  UsesTable() = default;
  UsesTable(const UsesTable&) = delete;
  UsesTable& operator=(const UsesTable&) = delete;

  /// What reading a table gave.
  enum class Status { READ, OTHER_VERSION, CORRUPT };

  /// Reads the text of a table; for OTHER_VERSION and CORRUPT, `problem`
  /// says what is wrong.
  Status Parse(std::string text, std::string& problem);

  /// The pages, sorted by path, one per path.
  const std::vector<ManifestEntry>& pages() const { return pages_; }
  const std::vector<UseEntry>& uses() const { return uses_; }

 private:
  std::string text_;
  std::deque<std::string> unescaped_;
  std::vector<ManifestEntry> pages_;
  std::vector<UseEntry> uses_;
};

/// The text of a uses table of `pages` (sorted by path, one per path) and `uses`.
std::string UsesText(const std::vector<ManifestEntry>& pages, const std::vector<UseEntry>& uses);

}  // namespace javapage
