#include "tree/search.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "page/site_file.h"

namespace javapage {
namespace {

// A name's bytes as the text of a script's string: valid UTF-8 (as a page
// shows the name), quoted, with what a string cannot hold escaped.
void AppendQuoted(std::string_view text, std::string& out) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || c == '<' || c == '>' || c == '&') {
      out += "\\u00";
      out += HEX[byte >> 4];
      out += HEX[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// A '/'-separated path shown as a page shows it, names not in UTF-8 read as
// windows-1252.
std::string PathText(std::string_view path) {
  std::string text;
  for (std::size_t from = 0;;) {
    const std::size_t slash = path.find('/', from);
    AppendNameText(path.substr(from, slash - from), SourceCharset::UTF8, text);
    if (slash == std::string_view::npos) return text;
    text += '/';
    from = slash + 1;
  }
}

std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

struct SearchEntry {
  std::string_view kind;
  std::string name;
  std::string context;
  std::string href;
  std::uint32_t line = 0;
};

// Texts that rows of one part share, each written once: the part's rows
// name them by their place.
class SharedTexts {
 public:
  std::size_t Place(const std::string& text) {
    const auto [at, added] = places_.try_emplace(text, places_.size());
    if (added) {
      if (at->second > 0) text_ += ",\n";
      AppendQuoted(text, text_);
    }
    return at->second;
  }
  const std::string& text() const { return text_; }
  void Clear() {
    places_.clear();
    text_.clear();
  }

 private:
  std::map<std::string, std::size_t> places_;
  std::string text_;
};

// Cuts the entries into parts of about `partBytes` each.
class PartWriter {
 public:
  explicit PartWriter(std::size_t partBytes) : partBytes_(partBytes) {}

  void Add(const SearchEntry& e) {
    rows_ += rows_.empty() ? "[" : ",\n[";
    AppendQuoted(e.kind, rows_);
    rows_ += ',';
    AppendQuoted(e.name, rows_);
    rows_ += ',';
    rows_ += std::to_string(contexts_.Place(e.context));
    rows_ += ',';
    rows_ += std::to_string(hrefs_.Place(e.href));
    rows_ += ',';
    rows_ += std::to_string(e.line);
    rows_ += ']';
    if (rows_.size() + hrefs_.text().size() + contexts_.text().size() >= partBytes_) Cut();
  }

  std::vector<std::string> Finish() {
    if (!rows_.empty() || done_.empty()) Cut();
    std::vector<std::string> parts;
    const std::string count = std::to_string(done_.size());
    for (std::size_t i = 0; i < done_.size(); ++i) {
      std::string part = "/* javapage " JAVAPAGE_VERSION " search index */\njavapageSearch(";
      part += std::to_string(i);
      part += ',';
      part += count;
      part += done_[i];
      part += ");\n";
      parts.push_back(std::move(part));
    }
    return parts;
  }

 private:
  void Cut() {
    done_.push_back(",\n[" + hrefs_.text() + "],\n[" + contexts_.text() + "],\n[" + rows_ + "]");
    hrefs_.Clear();
    contexts_.Clear();
    rows_.clear();
  }

  std::size_t partBytes_;
  SharedTexts hrefs_, contexts_;
  std::string rows_;
  std::vector<std::string> done_;
};

}  // namespace

std::vector<std::string> SearchIndexParts(const TypeList& types,
                                          std::span<const std::string_view> pagePaths,
                                          const std::vector<IndexedPage>& pages,
                                          std::size_t partBytes) {
  // Page by page, each file before its types in the order of their lines:
  // a part's rows then share their addresses and contexts.
  std::map<std::string_view, std::vector<const TypeList::Entry*>> typesOf;
  for (const TypeList::Entry& e : types.entries()) typesOf[pagePaths[e.page]].push_back(&e);
  for (auto& [page, list] : typesOf) {
    std::stable_sort(list.begin(), list.end(), [](auto a, auto b) { return a->line < b->line; });
  }
  std::vector<const IndexedPage*> sorted;
  sorted.reserve(pages.size());
  for (const IndexedPage& page : pages) sorted.push_back(&page);
  std::sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a->pagePath < b->pagePath; });

  PartWriter parts(partBytes);
  // A package's folders: where its pages' types are declared.
  std::set<std::pair<std::string_view, std::string_view>> packages;
  const auto addTypes = [&](std::string_view page) {
    const auto found = typesOf.find(page);
    if (found == typesOf.end()) return;
    const std::string href = PercentEncodePath(page);
    for (const TypeList::Entry* e : found->second) {
      SearchEntry entry{TypeKindName(e->kind), std::string(types.name(*e)), {}, href, e->line};
      const std::string_view package = types.package(*e), enclosing = types.enclosing(*e);
      entry.context = enclosing;
      if (!package.empty()) {
        if (!enclosing.empty()) entry.context += ", ";
        entry.context += package;
        packages.emplace(package, FolderOf(page));
      }
      parts.Add(entry);
    }
    typesOf.erase(found);
  };
  for (const IndexedPage* page : sorted) {
    const std::string_view folder = FolderOf(page->pagePath);
    parts.Add({"file", PathText(page->name), folder.empty() ? "/" : PathText(folder) + "/",
               PercentEncodePath(page->pagePath), 0});
    addTypes(page->pagePath);
  }
  // Types of a page no index lists, should there be any.
  while (!typesOf.empty()) addTypes(typesOf.begin()->first);
  for (const auto& [package, folder] : packages) {
    const std::string shown = folder.empty() ? std::string("/") : PathText(folder) + "/";
    parts.Add(
        {"package", std::string(package), shown,
         folder.empty() ? std::string("index.html") : PercentEncodePath(folder) + "/index.html",
         0});
  }
  return parts.Finish();
}

bool WriteSearchFiles(const std::string& outDir, std::string_view folder,
                      const std::vector<std::string>& parts, const Manifest* record,
                      const ReportFn& report, std::vector<WrittenFile>* written) {
  bool all = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string path = std::string(folder) + "/" + std::to_string(i) + ".js";
    all = WriteTreeFile(outDir, path, parts[i], record, report, written) && all;
  }
  return all;
}

}  // namespace javapage
