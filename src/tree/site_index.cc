#include "tree/site_index.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "page/page.h"
#include "page/site_file.h"
#include "tree/paths.h"
#include "util/readable.h"

namespace javapage {
namespace {

// One row of the table: a name that links, the counts (blank for a
// folder), and with `about` a summary cell.
void WriteRow(LineSink& out, const std::string& href, std::string_view name,
              const std::string& lines, const std::string& bytes, bool about,
              std::string_view summary) {
  out.WriteLine("<tr><td><a href=\"" + href + "\">" + NameText(name) + "</a></td><td>" + lines +
                "</td><td>" + bytes + "</td>" +
                (about ? "<td class=about>" + EscapeMarkup(summary) + "</td>" : std::string()) +
                "</tr>");
}

// The summary of a folder's package: its package-info.java's, if it has one.
std::string_view PackageAbout(const IndexFolder& folder) {
  for (const IndexedPage* page : folder.pages) {
    if (page->name == "package-info.java") return page->about();
  }
  return {};
}

// The packages of the tree, each as many times as folders hold its
// sources: its name, the folder, and the number of its types there.
struct PackageRow {
  std::string_view name, folder;
  std::uint64_t types = 0;
  std::string_view about;  // its package-info.java's summary there
};

std::vector<PackageRow> PackagesOf(const IndexFolders& folders) {
  std::map<std::pair<std::string_view, std::string_view>, std::uint64_t> counted;
  for (const auto& [folder, listing] : folders) {
    for (const IndexedPage* page : listing.pages) {
      // The unnamed package is no package to choose: its sources are in the folders' rows.
      for (const RecordedType& type : page->types())
        if (!type.package.empty()) ++counted[{type.package, folder}];
    }
  }
  std::vector<PackageRow> rows;
  rows.reserve(counted.size());
  for (const auto& [key, types] : counted) {
    const auto at = folders.find(key.second);
    rows.push_back({key.first, key.second, types,
                    at == folders.end() ? std::string_view{} : PackageAbout(at->second)});
  }
  return rows;
}

}  // namespace

TreeTotals TotalsOf(const std::vector<IndexedPage>& pages) {
  TreeTotals totals;
  for (const IndexedPage& page : pages) {
    ++totals.files;
    totals.lines += page.lines;
    totals.bytes += page.bytes;
  }
  return totals;
}

void WriteSiteIndexPage(LineSink& out, std::string_view folder, const IndexFolders& folders,
                        std::string_view treeName, const TreeTotals& totals,
                        const OwnFileNames& own) {
  const auto here = folders.find(folder);
  const IndexFolder empty;
  const IndexFolder& listing = here == folders.end() ? empty : here->second;

  std::vector<const std::string*> subs;
  subs.reserve(listing.subfolders.size());
  for (const std::string& sub : listing.subfolders) subs.push_back(&sub);
  std::sort(subs.begin(), subs.end(), [](auto a, auto b) { return *a < *b; });
  std::vector<const IndexedPage*> pages(listing.pages);
  std::sort(pages.begin(), pages.end(), [](auto a, auto b) {
    return a->name != b->name ? a->name < b->name : a->pagePath < b->pagePath;
  });

  const std::string up = UpFromFolder(folder);
  const std::string what = folder.empty() ? std::string() : std::string(folder) + "/";
  WriteSiteFileStart(out, {.treeName = treeName,
                           .path = folder,
                           .what = what,
                           .up = up,
                           .typesLink = true,
                           .own = &own});
  if (folder.empty()) {
    out.WriteLine("<p>" + CountOf(totals.files, "file", "files") + ", " +
                  CountOf(totals.lines, "line", "lines") + ", " + ReadableSize(totals.bytes) +
                  "; <a href=\"" + own[OwnFile::TYPES] + "\">the list of types</a></p>");
    // Every package, wherever its folder is: a chain collapsed above hides none.
    const std::vector<PackageRow> packages = PackagesOf(folders);
    if (!packages.empty()) {
      out.WriteLine("<table class=index>");
      out.WriteLine("<caption>Packages</caption>");
      const bool about = std::any_of(packages.begin(), packages.end(),
                                     [](const PackageRow& row) { return !row.about.empty(); });
      out.WriteLine(std::string("<thead><tr><th scope=col>Package</th><th scope=col>Types</th>") +
                    (about ? "<th scope=col class=about>Summary</th>" : "") + "</tr></thead>");
      out.WriteLine("<tbody>");
      for (std::size_t k = 0; k < packages.size(); ++k) {
        const PackageRow& row = packages[k];
        // A package of several folders says which each row is.
        const bool several = (k > 0 && packages[k - 1].name == row.name) ||
                             (k + 1 < packages.size() && packages[k + 1].name == row.name);
        const std::string href =
            row.folder.empty() ? "index.html" : PercentEncodePath(row.folder) + "/index.html";
        out.WriteLine(
            "<tr><td><a href=\"" + href + "\">" + EscapeMarkup(row.name) + "</a>" +
            (several ? " in " + NameText(std::string(row.folder) + "/") : std::string()) +
            "</td><td>" + GroupedDigits(row.types) + "</td>" +
            (about ? "<td class=about>" + EscapeMarkup(row.about) + "</td>" : std::string()) +
            "</tr>");
      }
      out.WriteLine("</tbody>");
      out.WriteLine("</table>");
    }
  }
  if (!subs.empty() || !pages.empty()) {
    // Each subfolder's chain, to its last folder, and that folder's summary.
    struct SubRow {
      std::string href, name;
      std::string_view about;
    };
    std::vector<SubRow> subRows;
    for (const std::string* sub : subs) {
      // Down the chain while a folder holds one subfolder and no page, for
      // at most CHAIN_FOLDERS folders: the folder it ends at lists the rest.
      std::string path = InFolder(folder, *sub);
      SubRow& row = subRows.emplace_back(SubRow{PercentEncode(*sub) + "/", *sub + "/", {}});
      std::size_t shown = 1;
      for (auto at = folders.find(path);
           shown < CHAIN_FOLDERS && at != folders.end() && at->second.pages.empty() &&
           at->second.subfolders.size() == 1;
           at = folders.find(path), ++shown) {
        const std::string& only = at->second.subfolders.front();
        path += "/" + only;
        row.name += only + "/";
        row.href += PercentEncode(only) + "/";
      }
      row.href += "index.html";
      if (const auto last = folders.find(path); last != folders.end())
        row.about = PackageAbout(last->second);
    }
    const bool about = std::any_of(subRows.begin(), subRows.end(),
                                   [](const SubRow& r) { return !r.about.empty(); }) ||
                       std::any_of(pages.begin(), pages.end(),
                                   [](const IndexedPage* p) { return !p->about().empty(); });
    out.WriteLine("<table class=index>");
    out.WriteLine(std::string("<thead><tr><th scope=col>Name</th><th scope=col>Lines</th><th "
                              "scope=col>Size</th>") +
                  (about ? "<th scope=col class=about>Summary</th>" : "") + "</tr></thead>");
    out.WriteLine("<tbody>");
    for (const SubRow& row : subRows) WriteRow(out, row.href, row.name, {}, {}, about, row.about);
    for (const IndexedPage* page : pages) {
      WriteRow(out, PercentEncode(LastOf(page->pagePath)), page->name, GroupedDigits(page->lines),
               ReadableSize(page->bytes), about, page->about());
    }
    out.WriteLine("</tbody>");
    out.WriteLine("</table>");
  }
  WriteSiteFileEnd(out);
}

}  // namespace javapage
