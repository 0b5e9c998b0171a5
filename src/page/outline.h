// The outline of a tree's site page: what its source declares, each a link
// to its line.
#pragma once

#include <string>
#include <string_view>

#include "format/site_text.h"
#include "highlight/declarations.h"
#include "xref/types_table.h"

namespace javapage {

/// The lines a page's outline stands between: a `<details>`, closed, whose
/// `<nav>` holds what AppendOutline writes.
inline constexpr std::string_view OUTLINE_START =
    "<details class=outline><summary>Outline</summary><nav aria-label=Outline>";
inline constexpr std::string_view OUTLINE_END = "</nav></details>";

/// Appends the outline of a source's page to `out`, LF-ended lines of
/// markup for between OUTLINE_START and OUTLINE_END: the source's types
/// that are not local and their members in source order, each type's
/// members and member types in lists in its item. Entries of one kind that
/// follow each other share a list whose class names the kind
/// (TypeKindName, MemberKindName: `class`, `field`, `enum_constant` ...),
/// which the stylesheet shows; each entry is a link to its line (`#L<n>`)
/// that holds its name and, for a method or constructor, its parameter
/// types in parentheses. Names are read in `charset` as AppendNameText
/// reads them and escaped. Nothing for a source that declares no such
/// type. Nesting of any depth costs no stack.
void AppendOutline(const Declarations& declarations, SourceCharset charset, std::string& out);

/// The same, of source `source` of a finished types table, which holds
/// what its declarations held.
void AppendOutline(const TypesTable& table, std::uint32_t source, SourceCharset charset,
                   std::string& out);

}  // namespace javapage
