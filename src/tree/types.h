// The list of types of a tree: every top-level and member type its sources
// declare, kept compact, and DIR/types.html made from it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "format/site_text.h"
#include "highlight/declarations.h"
#include "page/line_writer.h"
#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/walk.h"

namespace javapage {

/// The types that the list shows, each its names' worth of text: the
/// source's package once for all its types, then per type its enclosing
/// types and simple name joined by '.' (`Map.Entry`). All the text lies in
/// one block.
class TypeList {
 public:
  struct Entry {
    std::uint32_t text = 0;  ///< where `Map.Entry` starts in the block
    std::uint32_t size = 0;  ///< its length
    std::uint32_t nameSize = 0;
    std::uint32_t package = 0;  ///< where its package starts in the block
    std::uint32_t packageSize = 0;
    std::uint32_t source = 0;  ///< its source's index in the tree's SourceList
    std::uint32_t line = 0;    ///< the line of its name, from 1
    TypeKind kind = TypeKind::CLASS;
    std::uint32_t ordinal = 0;  ///< its index among its source's declared types, local ones too
  };

  /// Adds every top-level and member type of `declarations` (not local
  /// ones nor those inside them), of source `source`, their names read as
  /// `charset` says (see AppendNameText).
  void AddTypes(const Declarations& declarations, std::uint32_t source,
                SourceCharset charset = SourceCharset::UTF8);

  /// Adds every entry of `other` after its own.
  void Append(const TypeList& other);

  /// Keeps the entries whose source's `keep` is true.
  void KeepSources(const std::vector<bool>& keep);

  /// Sorts by simple name, then qualified name (package, enclosing types and
  /// name joined by '.'), then page path, then line: bytes compared as
  /// unsigned, so the order is the same on every run.
  void Sort(const SourceList& sources);

  const std::vector<Entry>& entries() const { return entries_; }
  std::string_view name(const Entry& e) const {
    return {text_.data() + e.text + e.size - e.nameSize, e.nameSize};
  }
  std::string_view package(const Entry& e) const {
    return {text_.data() + e.package, e.packageSize};
  }
  /// The enclosing types joined by '.', empty for a top-level type.
  std::string_view enclosing(const Entry& e) const {
    return e.size > e.nameSize ? std::string_view(text_.data() + e.text, e.size - e.nameSize - 1)
                               : std::string_view{};
  }

 private:
  std::string text_;
  std::vector<Entry> entries_;
};

/// Appends a name's `bytes` to `out` as the text a site page shows, as
/// AppendSiteText writes it in `charset`; a name that is not valid UTF-8 in
/// a UTF-8 source is read as windows-1252, so `out` stays valid UTF-8.
void AppendNameText(std::string_view bytes, SourceCharset charset, std::string& out);

/// A type's uses, for its item in the list: how many links point at it and
/// its uses page from the tree's top (percent-encoded).
struct TypeUses {
  std::uint32_t count = 0;
  std::string_view page;
};
/// The uses of an entry of the list; empty: the tree has no links.
using UsesOfType = std::function<TypeUses(const TypeList::Entry&)>;

/// Writes types.html into `out`: the site frame titled `Types — TREE`, the
/// breadcrumbs, a filter box (hidden until the script shows it), then one
/// list item per type in the list's order: a link named after the type to
/// its page's line (`java/util/Map.java.html#L591`), its kind, `in` its
/// enclosing types when it has some, and its package after a comma; with
/// `uses`, then its count of uses, linked to its uses page.
void WriteTypesPage(LineSink& out, const TypeList& types, const SourceList& sources,
                    std::string_view treeName, const UsesOfType& uses = {});

/// The list's file at the top of the output folder.
inline constexpr std::string_view TYPES_NAME = "types.html";

/// Writes `outDir`/types.html atomically, never through a link and only
/// over a file javapage wrote (MayReplace, by `record`); a failure or a
/// refusal is reported. True when it is in place; then added to `written`
/// when given.
bool WriteTypesFile(const std::string& outDir, const TypeList& types, const SourceList& sources,
                    std::string_view treeName, const Manifest* record, const ReportFn& report,
                    std::vector<WrittenFile>* written, const UsesOfType& uses = {});

}  // namespace javapage
