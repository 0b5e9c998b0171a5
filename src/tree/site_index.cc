#include "tree/site_index.h"

#include <algorithm>
#include <string>

#include "page/page.h"
#include "page/site_page.h"
#include "tree/paths.h"

namespace javapage {
namespace {

// One row of the table: a name that links, and the counts (blank for a folder).
void WriteRow(LineSink& out, const std::string& href, std::string_view name,
              const std::string& lines, const std::string& bytes) {
  out.WriteLine("<tr><td><a href=\"" + href + "\">" + NameText(name) + "</a></td><td>" + lines +
                "</td><td>" + bytes + "</td></tr>");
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
                        std::string_view treeName, const TreeTotals& totals) {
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
  WriteSiteDocumentStart(
      out, folder.empty() ? NameText(treeName) : SiteTitle(std::string(folder) + "/", treeName),
      up);
  out.WriteLine("<header>");
  out.WriteLine(SiteBreadcrumbs(treeName, folder, up));
  out.WriteLine("<p><a href=\"" + up + "types.html\">Types</a></p>");
  out.WriteLine("</header>");
  out.WriteLine("<main>");
  if (folder.empty()) {
    out.WriteLine("<p>" + std::to_string(totals.files) +
                  (totals.files == 1 ? " file, " : " files, ") + std::to_string(totals.lines) +
                  (totals.lines == 1 ? " line, " : " lines, ") + std::to_string(totals.bytes) +
                  (totals.bytes == 1 ? " byte" : " bytes") +
                  "; <a href=\"types.html\">the list of types</a></p>");
  }
  if (!subs.empty() || !pages.empty()) {
    out.WriteLine("<table class=index>");
    out.WriteLine(
        "<thead><tr><th scope=col>Name</th><th scope=col>Lines</th><th scope=col>Bytes</th></tr>"
        "</thead>");
    out.WriteLine("<tbody>");
    for (const std::string* sub : subs) {
      // Down the chain while a folder holds one subfolder and no page, for
      // at most CHAIN_FOLDERS folders: the folder it ends at lists the rest.
      std::string path = InFolder(folder, *sub);
      std::string name = *sub + "/";
      std::string href = PercentEncode(*sub) + "/";
      std::size_t shown = 1;
      for (auto at = folders.find(path);
           shown < CHAIN_FOLDERS && at != folders.end() && at->second.pages.empty() &&
           at->second.subfolders.size() == 1;
           at = folders.find(path), ++shown) {
        const std::string& only = at->second.subfolders.front();
        path += "/" + only;
        name += only + "/";
        href += PercentEncode(only) + "/";
      }
      WriteRow(out, href + "index.html", name, {}, {});
    }
    for (const IndexedPage* page : pages) {
      WriteRow(out, PercentEncode(LastOf(page->pagePath)), page->name, std::to_string(page->lines),
               std::to_string(page->bytes));
    }
    out.WriteLine("</tbody>");
    out.WriteLine("</table>");
  }
  out.WriteLine("</main>");
  out.WriteLine("</body>");
  out.WriteLine("</html>");
}

}  // namespace javapage
