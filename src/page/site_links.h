// The links of a tree's site pages: each type name the resolver links
// becomes a link to its declaration's line, each declared name a link to
// its type's uses page; and the uses each page finds, kept for those pages.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/site_text.h"
#include "page/line_writer.h"
#include "page/text_reader.h"
#include "platform/platform.h"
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
/// local's, and the text of each line that holds one; and the members its
/// types declare, whose uses are listed on their type's uses page.
struct SourceUses {
  /// A line that holds uses: its number and its text in `text`.
  struct Line {
    std::uint32_t number = 0;
    std::uint32_t textStart = 0;
    std::uint32_t textSize = 0;
  };
  /// One link: its target and the index of its line in `lines`; a
  /// member's target is its type, `member` its number among the type's
  /// (Member, from 1), 0 for the type itself.
  struct Use {
    TypeId target = NO_ID;
    std::uint32_t line = 0;
    std::uint32_t member = 0;
  };
  /// A member a type of the source declares (not a local type's), in the
  /// order of the source: a type's members are numbered in this order.
  struct Member {
    TypeId owner = NO_ID;
    std::uint32_t line = 0;
    MemberKind kind = MemberKind::FIELD;
    std::string name;  ///< its bytes, read as `charset`
  };
  /// The longest part of a line kept as its text, in bytes.
  static constexpr std::size_t TEXT_ROOM = 200;

  static constexpr std::uint64_t NOT_SPILLED = UINT64_MAX;

  std::vector<Line> lines;  ///< in increasing order of numbers
  std::vector<Use> uses;    ///< in order of line and column
  std::string text;         ///< each line's bytes, its leading blanks left out, cut to TEXT_ROOM
  std::vector<Member> members;  ///< the page's, until kept in its TreeUses
  SourceCharset charset = SourceCharset::UTF8;  ///< how `text` is read
  /// Where `lines`, `uses` and `text` lie, one after another, in the run's
  /// scratch file once they were put there (Spill; they are then empty),
  /// so that a tree's uses need not all be held.
  std::uint64_t spilledAt = NOT_SPILLED;
  std::uint32_t lineCount = 0, useCount = 0, textSize = 0;  ///< of what was put there
  std::uint32_t memberUses = 0;  ///< of the uses, those of members

  void Clear() {
    lines.clear();
    uses.clear();
    text.clear();
    members.clear();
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

/// Each source's uses, by source: none where its page holds no link, or
/// was not written; and the members each written page's types declare,
/// kept a few bytes each in one pool (a tree of a hundred thousand sources
/// declares as many members or more).
class TreeUses : public std::vector<std::unique_ptr<SourceUses>> {
 public:
  using vector::vector;

  /// A member as kept: its name in the pool.
  struct Member {
    TypeId owner = NO_ID;
    std::uint32_t line = 0;
    std::uint32_t nameStart = 0, nameSize = 0;
    MemberKind kind = MemberKind::FIELD;
  };

  /// Keeps the members of source `source` (below size()), their names
  /// read as `charset`; from any thread, once a source.
  void KeepMembers(std::uint32_t source, const std::vector<SourceUses::Member>& members,
                   SourceCharset charset);
  /// Once no more are kept: the members of `source`'s types, in its order.
  std::span<const Member> MembersOf(std::uint32_t source) const {
    if (source >= ranges_.size()) return {};
    return std::span<const Member>(members_).subspan(ranges_[source].first,
                                                     ranges_[source].count);
  }
  std::string_view NameOf(const Member& member) const {
    return std::string_view(names_).substr(member.nameStart, member.nameSize);
  }
  /// How the names of `source`'s members read.
  SourceCharset CharsetOf(std::uint32_t source) const {
    return source < ranges_.size() ? ranges_[source].charset : SourceCharset::UTF8;
  }

 private:
  struct Range {
    std::uint32_t first = 0, count = 0;
    SourceCharset charset = SourceCharset::UTF8;
  };
  std::mutex keeping_;
  std::vector<Range> ranges_;  // by source, once the first are kept
  std::vector<Member> members_;
  std::string names_;
};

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
  /// hang on what follows it. The uses found go to `uses` (emptied first).
  /// Returns the number of lines.
  std::uint64_t WriteLines(std::uint32_t source, std::string_view up, TextReader& first,
                           TextReader& second, LineSink& out, SourceCharset charset,
                           SourceUses& uses);

 private:
  void KeepMembers(std::uint32_t source, SourceUses& uses);
  std::uint32_t MemberOf(std::uint32_t source, const Link& link, std::string_view name) const;

  const LinkTargets& targets_;
  LinkResolver resolver_;
  // Of the source being written, by its resolver's DeclaredMembers: each
  // one's anchor and number among its type's (0: none, a local type's).
  std::vector<std::string> anchors_;
  std::vector<std::uint32_t> numbers_;
};

}  // namespace javapage
