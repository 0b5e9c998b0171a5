#include "tree/index.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <new>
#include <optional>

#include "page/page.h"
#include "platform/platform.h"
#include "tree/paths.h"
#include "tree/site_index.h"
#include "util/threads.h"

namespace javapage {
namespace {

constexpr std::string_view INDEX_NAME = "index.html";

using Folder = IndexFolder;

// Every folder that holds a page, and every folder above it, with what
// each one lists. The top ("") is always there.
IndexFolders FoldersOf(const std::vector<IndexedPage>& pages) {
  IndexFolders folders;
  auto last = folders.try_emplace(std::string{}).first;
  for (const IndexedPage& page : pages) {
    std::string_view folder = FolderOf(page.pagePath);
    // Pages come folder by folder: most are in the folder of the one before.
    bool added = false;
    auto at = last;
    if (at->first != folder) {
      at = folders.find(folder);
      if (at == folders.end()) std::tie(at, added) = folders.try_emplace(std::string(folder));
    }
    last = at;
    at->second.pages.push_back(&page);
    // A folder met for the first time is listed in its parent, which may
    // be new as well.
    while (added && !folder.empty()) {
      const std::string_view parent = FolderOf(folder);
      std::tie(at, added) = folders.try_emplace(std::string(parent));
      at->second.subfolders.emplace_back(LastOf(folder));
      folder = parent;
    }
  }
  return folders;
}

// True when a page or a folder of this run stands where the index goes.
bool IndexInTheWay(const Folder& folder) {
  return std::any_of(folder.subfolders.begin(), folder.subfolders.end(),
                     [](const std::string& sub) { return sub == INDEX_NAME; }) ||
         std::any_of(folder.pages.begin(), folder.pages.end(),
                     [](const IndexedPage* page) { return LastOf(page->pagePath) == INDEX_NAME; });
}

// Writes one index file atomically into `dir`; false, reported, when that
// fails or what has its name is not javapage's to replace. `digest` is then
// the new file's.
bool WriteIndexFile(const platform::TreeFolder& dir, std::string_view folder,
                    const IndexFolders& folders, const Folder& listing, const IndexOptions& options,
                    const TreeTotals& totals, const ManifestEntry* recorded, const ReportFn& report,
                    std::uint64_t& digest) {
  constexpr std::string_view CANNOT_WRITE = "cannot write the index page";
  return PutTreeFile(
      dir, std::string(INDEX_NAME),
      [&](platform::NewFile& file) {
        BlockWriter out([&file](std::string_view data) { return file.Write(data); });
        if (options.site) {
          WriteSiteIndexPage(out, folder, folders, options.topTitle, totals);
        } else {
          WriteIndexPage(out, folder, listing.subfolders, listing.pages, options);
        }
        return out.Flush();
      },
      recorded, report, CANNOT_WRITE, CANNOT_WRITE, digest);
}

}  // namespace

std::string PercentEncode(std::string_view name) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(name.size());
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                            byte == '_' || byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += HEX[byte >> 4];
      encoded += HEX[byte & 0xF];
    }
  }
  return encoded;
}

std::string PercentEncodePath(std::string_view path) {
  std::string link;
  std::size_t from = 0;
  for (std::size_t slash; (slash = path.find('/', from)) != std::string_view::npos;
       from = slash + 1) {
    link += PercentEncode(path.substr(from, slash - from));
    link += '/';
  }
  link += PercentEncode(path.substr(from));
  return link;
}

void WriteIndexPage(LineSink& out, std::string_view folder,
                    const std::vector<std::string>& subfolders,
                    const std::vector<const IndexedPage*>& pages, const IndexOptions& options) {
  std::vector<const std::string*> subs;
  subs.reserve(subfolders.size());
  for (const std::string& sub : subfolders) subs.push_back(&sub);
  std::sort(subs.begin(), subs.end(), [](auto a, auto b) { return *a < *b; });
  std::vector<const IndexedPage*> sorted(pages);
  std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) {
    return a->name != b->name ? a->name < b->name : a->pagePath < b->pagePath;
  });

  const std::string_view title = folder.empty() ? std::string_view(options.topTitle) : folder;
  WriteHtmlHead(out, title, options.charset);
  WriteBodyStart(out, options.background);
  out.WriteLine("<H1>" + EscapeMarkup(title) + "</H1>");
  if (!folder.empty() || !subs.empty() || !sorted.empty()) {
    out.WriteLine("<UL>");
    if (!folder.empty()) out.WriteLine("<LI><A HREF=\"../index.html\">..</A>");
    for (const std::string* sub : subs) {
      out.WriteLine("<LI><A HREF=\"" + PercentEncode(*sub) + "/index.html\">" + EscapeMarkup(*sub) +
                    "/</A>");
    }
    for (const IndexedPage* page : sorted) {
      out.WriteLine("<LI><A HREF=\"" + PercentEncode(LastOf(page->pagePath)) + "\">" +
                    EscapeMarkup(page->name) + "</A> (" + std::to_string(page->lines) +
                    (page->lines == 1 ? " line)" : " lines)"));
    }
    out.WriteLine("</UL>");
  }
  out.WriteLine("</BODY>");
  out.WriteLine("</HTML>");
}

bool WriteIndexes(const std::string& outDir, const std::vector<IndexedPage>& pages,
                  const IndexOptions& options, const ReportFn& report, unsigned jobs,
                  const Manifest* record, std::vector<WrittenFile>* written) {
  auto folders = FoldersOf(pages);
  const TreeTotals totals = options.site ? TotalsOf(pages) : TreeTotals{};
  // Deepest first, a depth at a time: a folder lists a subfolder only once
  // that one's index stands.
  std::map<std::size_t, std::vector<std::pair<const std::string, Folder>*>, std::greater<>> byDepth;
  for (auto& folder : folders) {
    byDepth[DepthOf(folder.first)].push_back(&folder);
  }
  std::map<std::string_view, bool> present;  // each folder's index stands
  std::vector<std::uint64_t> digests;
  std::atomic<bool> allWritten{true};
  // The folders of a level are opened from an ancestor at most LEAP folders
  // up, held open while the level is written (at most HELD of them; the
  // others from the top): in a deep tree each folder then costs a walk of
  // a few components, not of its whole path.
  constexpr std::size_t LEAP = 64, HELD = 64;
  std::map<std::string_view, platform::TreeFolder, std::less<>> held;
  std::size_t heldDepth = 0;
  const auto AncestorOf = [](std::string_view folder, std::size_t depth) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < depth; ++k) at = folder.find('/', at) + 1;
    return folder.substr(0, at - 1);
  };
  for (auto& level : byDepth) {
    auto& listed = level.second;  // a plain name: lambdas below capture it
    const std::size_t leapFrom = level.first > LEAP ? (level.first - 1) / LEAP * LEAP : 0;
    if (leapFrom != heldDepth) {
      held.clear();
      heldDepth = leapFrom;
    }
    for (std::size_t i = 0; leapFrom > 0 && i < listed.size() && held.size() < HELD; ++i) {
      const std::string_view above = AncestorOf(listed[i]->first, leapFrom);
      const auto [at, added] = held.try_emplace(above);
      if (added && !at->second.Open(outDir, above, false)) held.erase(at);
    }
    digests.assign(listed.size(), 0);
    std::vector<char> stands(listed.size(), 0), wrote(listed.size(), 0);
    for (auto* folder : listed) {
      std::erase_if(folder->second.subfolders, [&](const std::string& sub) {
        const std::string below = InFolder(folder->first, sub);
        const auto found = present.find(below);
        return found == present.end() || !found->second;
      });
    }
    ForEachParallel(jobs, listed.size(), [&](unsigned, std::size_t i) {
      const auto& [folder, listing] = *listed[i];
      const std::string below = InFolder(folder, INDEX_NAME);
      const std::optional<TreePath> to = ToTreePath(below);
      if (!to) {
        report(LeavesTopLine(PathBelow(outDir, below)));
        allWritten = false;
        return;
      }
      platform::TreeFolder dir;
      const std::string_view in = to->folder;
      const auto from = leapFrom > 0 ? held.find(AncestorOf(in, leapFrom)) : held.end();
      if (from != held.end() ? !dir.Open(from->second, in.substr(from->first.size() + 1), false)
                             : !dir.Open(outDir, in, false)) {
        report(FailureLine(dir.failedPath(), "cannot write the index page", dir.error()));
        allWritten = false;
        return;
      }
      const std::string path = dir.path() + std::string(INDEX_NAME);
      const std::string name(INDEX_NAME);
      // A folder of that name from elsewhere is in the way as well.
      if (IndexInTheWay(listing) || platform::KindIn(dir, name) == platform::EntryKind::DIRECTORY) {
        report("javapage: '" + path + "' is in the way of an index page");
        allWritten = false;
      } else if (WriteIndexFile(dir, folder, folders, listing, options, totals,
                                record ? record->Find(below) : nullptr, report, digests[i])) {
        wrote[i] = 1;
      } else {
        allWritten = false;
      }
      stands[i] = wrote[i] || platform::KindIn(dir, name) == platform::EntryKind::FILE;
    });
    for (std::size_t i = 0; i < listed.size(); ++i) {
      present[listed[i]->first] = stands[i] != 0;
      if (written && wrote[i]) {
        written->push_back({InFolder(listed[i]->first, INDEX_NAME), digests[i]});
      }
    }
  }
  return allWritten;
}

}  // namespace javapage
