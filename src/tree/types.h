// The list of types of a tree: every top-level and member type its sources
// declare and their members, kept compact, and DIR/types.html made from it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/site_text.h"
#include "highlight/declarations.h"
#include "page/line_writer.h"
#include "page/own_files.h"
#include "page/site_file.h"
#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/walk.h"

namespace javapage {

/// The types that the list shows, each one name's worth of text: its
/// qualified name (`java.util.Map.Entry`), with the lengths of its package
/// and simple name at either end. All the text lies in one block.
class TypeList {
 public:
  static constexpr std::uint32_t NOT_DECLARED = UINT32_MAX;
  struct Entry {
    std::uint32_t text = 0;  ///< where its qualified name starts in the block
    std::uint32_t size = 0;  ///< the qualified name's length
    std::uint32_t packageSize = 0;
    std::uint32_t nameSize = 0;
    std::uint32_t page = 0;  ///< its page's index in the page paths it is sorted and written by
    std::uint32_t line = 0;  ///< the line of its name, from 1
    TypeKind kind = TypeKind::CLASS;
    /// Its index among its source's declared types, local ones too;
    /// NOT_DECLARED for a type that an earlier run's record lists.
    std::uint32_t ordinal = NOT_DECLARED;
    /// Its place among its page's entries, from 0, as they were added.
    std::uint32_t place = 0;
  };
  /// A member of a listed type (for the search index): its name, then for
  /// a method or constructor its parameter types joined by ", ".
  struct Member {
    std::uint32_t text = 0;  ///< where its name starts in the block
    std::uint32_t nameSize = 0;
    std::uint32_t parametersSize = 0;
    std::uint32_t page = 0;   ///< as Entry::page
    std::uint32_t line = 0;   ///< the line of its name, from 1
    std::uint32_t owner = 0;  ///< its type's Entry::place
    MemberKind kind = MemberKind::FIELD;
  };

  /// Adds every top-level and member type of `declarations` (not local
  /// ones nor those inside them) and their members, of page `page` (a
  /// tree's pages are numbered as its SourceList), their names read as
  /// `charset` says (see AppendNameText).
  void AddTypes(const Declarations& declarations, std::uint32_t page,
                SourceCharset charset = SourceCharset::UTF8);

  /// Adds `types` and their `members`, as a record keeps them (its texts
  /// as the list shows them), of page `page`.
  void AddRecorded(std::span<const RecordedType> types, std::span<const RecordedMember> members,
                   std::uint32_t page);

  /// Adds every entry of `other` after its own.
  void Append(const TypeList& other);

  /// Keeps the entries whose page's `keep` is true.
  void KeepPages(const std::vector<bool>& keep);

  /// Sorts the types by simple name, then qualified name, then page path (of
  /// `pagePaths`, by page), then line: bytes compared as unsigned, so the
  /// order is the same on every run.
  void Sort(std::span<const std::string_view> pagePaths);

  /// The entry as a record keeps it (views into this list).
  RecordedType Recorded(const Entry& e) const;
  RecordedMember Recorded(const Member& m) const;

  const std::vector<Entry>& entries() const { return entries_; }
  /// The members, each page's in the order of its source.
  const std::vector<Member>& members() const { return members_; }
  std::string_view name(const Member& m) const { return {text_.data() + m.text, m.nameSize}; }
  std::string_view parameters(const Member& m) const {
    return {text_.data() + m.text + m.nameSize, m.parametersSize};
  }
  std::string_view qualified(const Entry& e) const { return {text_.data() + e.text, e.size}; }
  std::string_view name(const Entry& e) const { return qualified(e).substr(e.size - e.nameSize); }
  std::string_view package(const Entry& e) const { return qualified(e).substr(0, e.packageSize); }
  /// The enclosing types joined by '.', empty for a top-level type.
  std::string_view enclosing(const Entry& e) const;

 private:
  std::string text_;
  std::vector<Entry> entries_;
  std::vector<Member> members_;
};

/// A type's uses, for its item in the list: how many links point at it and
/// its uses page from the tree's top (percent-encoded).
struct TypeUses {
  std::uint32_t count = 0;
  std::string_view page;
};
/// The uses of an entry of the list (one this run declared); empty: the
/// tree has no links.
using UsesOfType = std::function<TypeUses(const TypeList::Entry&)>;

/// The most enclosing types the list holds of a type (and so a row of
/// types.html and the record name): of a type nested deeper, the IN_TYPES
/// innermost, after an ellipsis.
inline constexpr std::size_t IN_TYPES = 4;

/// The list's file at the top of the output folder.
inline constexpr std::string_view TYPES_NAME =
    OWN_FILE_NAMES[static_cast<std::size_t>(OwnFile::TYPES)];

/// The folder of the list's parts below the top: javapage's own, a name no
/// Java package can have (a tree's own in its OwnFileNames).
inline constexpr std::string_view TYPES_FOLDER =
    OWN_FILE_NAMES[static_cast<std::size_t>(OwnFile::TYPES_FOLDER)];

/// The most types a page of the list shows: a longer list comes in parts,
/// so that no page of it costs more to open than a page of code.
inline constexpr std::size_t TYPES_PER_PART = 1000;

/// One page of a list in parts: the types whose name starts with one letter
/// (capital or not; `Other` for any other first character), at most
/// TYPES_PER_PART of them, in the list's order.
struct TypesPart {
  std::string label;                ///< `A`, `A 2` for the second page of A, `Other`
  std::string file;                 ///< in TYPES_FOLDER: `A.html`, `A-2.html`, `other.html`
  std::vector<std::uint32_t> rows;  ///< indexes into the list's entries
};

/// The parts of `types` when it holds more than `perPart`, else none (the
/// list is one page). Letters in order A to Z, then Other.
std::vector<TypesPart> TypesParts(const TypeList& types, std::size_t perPart = TYPES_PER_PART);

/// Writes types.html into `out`: the site frame titled `Types — TREE`, the
/// breadcrumbs, a filter box (hidden until the script shows it), then one
/// list item per type in the list's order: a link named after the type to
/// its page's line (`java/util/Map.java.html#L591`), its kind, `in` its
/// enclosing types when it has some (at most IN_TYPES), and its package after a comma; with
/// `uses`, then its count of uses, linked to its uses page, for the types
/// it knows. With `parts`, only the count and a link to each part.
void WriteTypesPage(LineSink& out, const TypeList& types,
                    std::span<const std::string_view> pagePaths, std::string_view treeName,
                    const UsesOfType& uses = {}, const std::vector<TypesPart>& parts = {},
                    const OwnFileNames& own = OwnFileNames::Usual());

/// Writes the page of `parts[part]` (TYPES_FOLDER/FILE): the links to every
/// part, then its types as types.html shows them, with its filter box.
void WriteTypesPart(LineSink& out, const TypeList& types,
                    std::span<const std::string_view> pagePaths, std::string_view treeName,
                    const UsesOfType& uses, const std::vector<TypesPart>& parts, std::size_t part,
                    const OwnFileNames& own = OwnFileNames::Usual());

/// Writes `outDir`/types.html (its name and its parts' folder's in `own`)
/// atomically, never through a link and only
/// over a file javapage wrote (MayReplace, by `record`), and its parts when
/// it has more than `perPart` types (as WriteTreeFile does); a failure or a
/// refusal is reported. True when all are in place; each is added to
/// `written` when given.
bool WriteTypesFile(const std::string& outDir, const TypeList& types,
                    std::span<const std::string_view> pagePaths, std::string_view treeName,
                    const Manifest* record, const ReportFn& report,
                    std::vector<WrittenFile>* written, const UsesOfType& uses = {},
                    const OwnFileNames& own = OwnFileNames::Usual(),
                    std::size_t perPart = TYPES_PER_PART);

}  // namespace javapage
