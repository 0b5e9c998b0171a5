// The index of the site's search box: script files below SEARCH_FOLDER that
// the pages load when the box is first used, each a call of the
// registration function `javapageSearch` with its part of the entries.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/types.h"

namespace javapage {

/// The folder of the index's parts below the tree's top: javapage's own,
/// a name no Java package can have.
inline constexpr std::string_view SEARCH_FOLDER = "javapage-search";

/// The size a part stays under (it may pass it by one entry): small enough
/// that the parts come in parallel and none weighs much.
inline constexpr std::size_t SEARCH_PART_BYTES = 256 * 1024;

/// The parts of the index, in order, each a whole script:
/// `javapageSearch(PART, COUNT, [HREF...], [CONTEXT...], [[KIND, NAME,
/// CONTEXT_AT, HREF_AT, LINE]...]);` after the mark line
/// `/* javapage X.Y.Z search index */`. KIND is the word shown (a type's
/// kind, "package", "file"), so that other kinds of entries may join; NAME
/// is what is matched first; CONTEXT_AT and HREF_AT index the part's own
/// tables: what holds the entry (a type's enclosing types and package, a
/// package's or file's folder) and its address (percent-encoded, from the
/// tree's top); LINE, when not 0, is the line to open. Entries: each page in
/// path order, then its types in the order of their lines, then each package
/// once for each folder that holds it (its folder's index). The same types
/// and pages give the same bytes, however the run was split.
std::vector<std::string> SearchIndexParts(const TypeList& types,
                                          std::span<const std::string_view> pagePaths,
                                          const std::vector<IndexedPage>& pages,
                                          std::size_t partBytes = SEARCH_PART_BYTES);

/// Writes the parts as SEARCH_FOLDER/0.js, 1.js ... below `outDir` as
/// WriteTreeFile does, each added to `written`. False when one is not
/// written (reported).
bool WriteSearchFiles(const std::string& outDir, const std::vector<std::string>& parts,
                      const Manifest* record, const ReportFn& report,
                      std::vector<WrittenFile>* written);

}  // namespace javapage
