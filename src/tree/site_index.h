// The index pages of a site tree: breadcrumbs, folders with their chains
// collapsed, pages with their lines and sizes, and the top's totals.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "page/line_writer.h"
#include "tree/index.h"

namespace javapage {

/// What the top index says of the whole tree.
struct TreeTotals {
  std::uint64_t files = 0;
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

/// The pages, their lines and their bytes, summed.
TreeTotals TotalsOf(const std::vector<IndexedPage>& pages);

/// The most folders one row of an index shows as a chain: a longer chain
/// ends there, at a link to that folder's index, which shows the rest.
inline constexpr std::size_t CHAIN_FOLDERS = 16;

/// Writes the site index of `folder` (a key of `folders`) into `out`: the
/// site frame titled `folder/ — TREE` (`treeName` alone at the top), the
/// breadcrumbs and the link to types.html, at the top the totals ("480
/// files, 134,900 lines, 4.7 MB") and a table of every named package of the tree
/// with its number of types, a row for each folder that holds its sources
/// (linked to its index), then one table of the subfolders and then the
/// pages (name, lines, size), each group in byte order. A subfolder that holds no page and exactly one
/// subfolder is shown with it as one chain (`main/java/org/`), on to the
/// first folder that holds a page or more than one subfolder (at most
/// CHAIN_FOLDERS folders), and links to that folder's index. Names are escaped; links relative,
/// each component percent-encoded.
void WriteSiteIndexPage(LineSink& out, std::string_view folder, const IndexFolders& folders,
                        std::string_view treeName, const TreeTotals& totals,
                        const OwnFileNames& own = OwnFileNames::Usual());

}  // namespace javapage
