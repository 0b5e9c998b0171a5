// The index of the site's search box: script files below SEARCH_FOLDER that
// the pages load when the box is first used, each a call of the
// registration function `javapageSearch` with its part of the entries.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "page/own_files.h"
#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/types.h"

namespace javapage {

/// The folder of the index's parts below the tree's top: javapage's own,
/// a name no Java package can have.
inline constexpr std::string_view SEARCH_FOLDER =
    OWN_FILE_NAMES[static_cast<std::size_t>(OwnFile::SEARCH_FOLDER)];

/// The size a part stays under (it may pass it by one entry): small enough
/// that the parts come in parallel and none weighs much.
inline constexpr std::size_t SEARCH_PART_BYTES = 256 * 1024;

/// One file of the index: its name in the index's folder and its text.
struct SearchPart {
  std::string file;  ///< `0.js`, `1.js` ... for the types; `a.js`, `a-2.js` ... for members
  std::string text;
};

/// The group of members whose name starts with `name`'s first character:
/// its letter, small (`a` to `z`, capital or not), or `other`. A page
/// loads a group's parts only when a query names a member of it.
std::string_view MemberGroup(std::string_view name);

/// The index, each file a whole script after the mark line `/* javapage
/// X.Y.Z search index */`.
///
/// First the parts of types, packages and files, `0.js`, `1.js` ..., each
/// `javapageSearch(PART, COUNT, [HREF...], [CONTEXT...], [[KIND, NAME,
/// CONTEXT_AT, HREF_AT, LINE]...]);`, the first with one more argument,
/// `{GROUP: PARTS, ...}`: how many parts each group of members has. KIND
/// is the word shown (a type's kind, "package", "file"); NAME is what is
/// matched first; CONTEXT_AT and HREF_AT index the part's own tables: what
/// holds the entry (a type's enclosing types and package, a package's or
/// file's folder) and its address (percent-encoded, from the tree's top);
/// LINE, when not 0, is the line to open. Entries: each page in path
/// order, then its types in the order of their lines, then each package
/// once for each folder that holds it (its folder's index).
///
/// Then each group's members (MemberGroup), `GROUP.js`, `GROUP-2.js` ...,
/// each `javapageMembers(GROUP, PART, [HREF...], [CONTEXT...], [[KIND,
/// NAME, CONTEXT_AT, HREF_AT, LINE(, PARAMETERS)]...]);`, KIND a number
/// (0 field, 1 enum constant, 2 record component, 3 method, 4
/// constructor), the context its type's enclosing types and name, then its
/// package (`Map.Entry, java.util`), PARAMETERS for a method or
/// constructor its parameter types (`int, String`). Members come by page
/// in path order, each page's in the order of its source.
///
/// The same types, members and pages give the same bytes, however the run
/// was split.
std::vector<SearchPart> SearchIndexParts(const TypeList& types,
                                         std::span<const std::string_view> pagePaths,
                                         const std::vector<IndexedPage>& pages,
                                         std::size_t partBytes = SEARCH_PART_BYTES);

/// Makes the same parts, handing each to `take` as it is made (the
/// members' groups first, then the parts of types), so that no more than
/// the parts of types are held at once.
void MakeSearchIndex(const TypeList& types, std::span<const std::string_view> pagePaths,
                     const std::vector<IndexedPage>& pages,
                     const std::function<void(SearchPart)>& take,
                     std::size_t partBytes = SEARCH_PART_BYTES);

/// Writes the index of `types` and `pages` as FOLDER/FILE below `outDir`
/// (`folder`: SEARCH_FOLDER, or the tree's own name for it), each part as
/// it is made, as WriteTreeFile does, each added to `written`. False when
/// one is not written (reported).
bool WriteSearchFiles(const std::string& outDir, std::string_view folder, const TypeList& types,
                      std::span<const std::string_view> pagePaths,
                      const std::vector<IndexedPage>& pages, const Manifest* record,
                      const ReportFn& report, std::vector<WrittenFile>* written);

}  // namespace javapage
