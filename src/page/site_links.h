// The links of a tree's site pages: each type name the resolver links
// becomes a link to its declaration's line, each declared name a link to
// its type's uses page; and the uses each page finds, kept for those pages.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/site_text.h"
#include "page/line_writer.h"
#include "page/text_reader.h"
#include "platform/platform.h"
#include "xref/overrides.h"
#include "xref/resolver.h"
#include "xref/types_table.h"

namespace javapage {

/// Where the links of a tree's pages lead: built once before the pages,
/// then read by every worker.
struct LinkTargets {
  const TypesTable* table = nullptr;  ///< finished; source `i` the tree's source `i`
  /// Whether names of parameters, locals, fields, methods and constructors
  /// link to their declarations too, not only type names.
  bool members = true;
  /// With member links: the tree's overrides, for the note on each
  /// overrider's line and the overriders listed in each method's section.
  std::shared_ptr<const TreeOverrides> overrides;
  /// How each source's names read, by source (for the notes' names).
  const std::vector<SourceCharset>* charsets = nullptr;

  /// Source `i`'s page path from the tree's top, each component percent-encoded.
  std::string_view PageLink(std::uint32_t source) const { return Part(pageAt, source); }
  /// The uses page of `type` from the tree's top (`uses/java.util.Map.Entry.html`),
  /// percent-encoded; empty for a local type, whose declaration links nowhere.
  std::string_view UsesLink(TypeId type) const {
    return Part(usesAt, static_cast<std::size_t>(type));
  }

  /// Every link above, one after another, `pageAt` (by source) and
  /// `usesAt` (by type) where each starts, one more for the end.
  std::string pool;
  std::vector<std::uint32_t> pageAt, usesAt;

 private:
  std::string_view Part(const std::vector<std::uint32_t>& at, std::size_t k) const {
    return std::string_view(pool).substr(at[k], at[k + 1] - at[k]);
  }
};

/// The places one source's page refers to types of the tree and to their
/// members: every link that is no declaration and no parameter's or
/// local's, and the text of each line that holds one.
struct SourceUses {
  /// A line that holds uses: its number and its text in `text`.
  struct Line {
    std::uint32_t number = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textSize = 0;
  };
  /// One link: its target and the index of its line in `lines`; a
  /// member's target is its type, `member` its number among the type's
  /// members in the table (from 1), 0 for the type itself.
  struct Use {
    TypeId target = NO_ID;
    std::uint32_t line = 0;
    std::uint32_t member = 0;
  };
  /// The longest part of a line kept as its text, in bytes.
  static constexpr std::size_t TEXT_ROOM = 200;

  static constexpr std::uint64_t NOT_SPILLED = UINT64_MAX;

  std::vector<Line> lines;  ///< in increasing order of numbers
  std::vector<Use> uses;    ///< in order of line and column
  std::string text;         ///< each line's bytes, its leading blanks left out, cut to TEXT_ROOM
  SourceCharset charset = SourceCharset::UTF8;  ///< how `text` is read
  /// Where `lines`, `uses` and `text` lie, one after another, in the run's
  /// scratch file once they were put there (Spill; they are then empty),
  /// so that a tree's uses need not all be held.
  std::uint64_t spilledAt = NOT_SPILLED;
  std::uint32_t lineCount = 0, useCount = 0, textSize = 0;  ///< of what was put there
  std::uint32_t memberUses = 0;                             ///< of the uses, those of members

  void Clear() {
    lines.clear();
    uses.clear();
    text.clear();
    spilledAt = NOT_SPILLED;
    lineCount = useCount = textSize = memberUses = 0;
  }
  /// The number of uses, held or put in the scratch file.
  std::size_t UseCount() const { return spilledAt == NOT_SPILLED ? uses.size() : useCount; }

  /// Puts lines, uses and text in `spill` and lets them go; false (all
  /// still held) when that fails.
  bool Spill(platform::ScratchFile& spill);

  /// The uses, held or read back from `spill` into `buffer`; false, with
  /// `error` set, when that read fails.
  bool ReadUses(const platform::ScratchFile& spill, std::vector<Use>& buffer,
                std::span<const Use>& out, int& error) const;
  /// The lines and their text, held or read back from `spill` into
  /// `lineBuffer` and `textBuffer`; false, with `error` set, when that
  /// read fails.
  bool ReadLines(const platform::ScratchFile& spill, std::vector<Line>& lineBuffer,
                 std::string& textBuffer, std::span<const Line>& linesOut,
                 std::string_view& textOut, int& error) const {
    std::uint32_t textBase = 0;
    return ReadLines(spill, 0, lines.empty() ? lineCount : static_cast<std::uint32_t>(lines.size()),
                     lineBuffer, textBuffer, linesOut, textOut, textBase, error);
  }
  /// The same for lines `first` to `first + count - 1` only: `linesOut`
  /// holds them, `textOut` their text, which begins at `textBase` of the
  /// source's (a line's text is `textOut.substr(textStart - textBase,
  /// textSize)`), so that a uses page reads back only what it shows.
  bool ReadLines(const platform::ScratchFile& spill, std::uint32_t first, std::uint32_t count,
                 std::vector<Line>& lineBuffer, std::string& textBuffer,
                 std::span<const Line>& linesOut, std::string_view& textOut,
                 std::uint32_t& textBase, int& error) const;
};

/// The id of a member's section on its type's uses page, from its name's
/// bytes and its number among the type's members of that name, from 1:
/// `m-size`, then `m-size-2` for an overload, a field of the same name or
/// a constructor after another. ASCII letters, digits and '_' stand as
/// they are, any other byte as '.' and two hex digits (`m-caf.e9`), so
/// that it reads the same on the source's page and on the uses page
/// whatever the source's charset, and is an id and a link as it stands.
std::string MemberAnchor(std::string_view name, std::uint32_t overload);

/// Each source's uses, by source: none where its page holds no link, or was not written.
using TreeUses = std::vector<std::unique_ptr<SourceUses>>;

/// One worker's writer of linked site lines: a resolver over the table,
/// kept from source to source.
class SiteLinker {
 public:
  explicit SiteLinker(const LinkTargets& targets)
      : targets_(targets), resolver_(*targets.table, targets.members) {}

  /// Writes the lines of source `source` as WritePageLines does in the
  /// site format with the modern rules, each name the resolver links as
  /// `<a href="UP...">`: `up` leads from the page's folder to the tree's
  /// top ("../" a folder). `first` and `second` read the same lines: the
  /// first resolves them all, the second is written, so a name's link may
  /// hang on what follows it. With member links, the name of each member
  /// the table has of the source links to its section of its type's uses
  /// page. The uses found go to `uses` (emptied first), a member's under
  /// its type. Returns the number of lines.
  std::uint64_t WriteLines(std::uint32_t source, std::string_view up, TextReader& first,
                           TextReader& second, LineSink& out, SourceCharset charset,
                           SourceUses& uses);

 private:
  void FindAnchors(std::uint32_t source);
  MemberId MemberOf(const Link& link, std::string_view name) const;
  /// Appends to a line that declares `method` a note for each method it
  /// overrides: a link to that method's line, named `overrides Type.name`.
  void AppendOverrideNotes(MemberId method, std::string_view up, OutBuffer& out) const;

  const LinkTargets& targets_;
  LinkResolver resolver_;
  // Of the source being written, by the table's SourceMembers: each one's
  // section on its type's uses page (MemberAnchor).
  std::vector<std::string> anchors_;
};

}  // namespace javapage
