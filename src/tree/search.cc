#include "tree/search.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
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
  std::string_view kind;  // as the row writes it: quoted, or a number
  std::string name;
  std::string context;
  std::string href;
  std::uint32_t line = 0;
  std::optional<std::string_view> parameters;  // a method's or constructor's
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

// Cuts the entries into parts of about `partBytes` each: the tables and
// rows of each, `,\n[HREF...],\n[CONTEXT...],\n[ROW...]`.
class PartWriter {
 public:
  explicit PartWriter(std::size_t partBytes) : partBytes_(partBytes) {}

  void Add(const SearchEntry& e) {
    rows_ += rows_.empty() ? "[" : ",\n[";
    rows_ += e.kind;
    rows_ += ',';
    AppendQuoted(e.name, rows_);
    rows_ += ',';
    rows_ += std::to_string(contexts_.Place(e.context));
    rows_ += ',';
    rows_ += std::to_string(hrefs_.Place(e.href));
    rows_ += ',';
    rows_ += std::to_string(e.line);
    if (e.parameters) {
      rows_ += ',';
      AppendQuoted(*e.parameters, rows_);
    }
    rows_ += ']';
    if (rows_.size() + hrefs_.text().size() + contexts_.text().size() >= partBytes_) Cut();
  }

  // The parts' tables and rows, at least one part.
  std::vector<std::string> Finish() {
    if (!rows_.empty() || done_.empty()) Cut();
    return std::move(done_);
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

constexpr std::string_view MARK = "/* javapage " JAVAPAGE_VERSION " search index */\n";

// The number a member's row gives its kind by, in the order of MemberKind.
std::string_view MemberKindNumber(MemberKind kind) {
  static constexpr std::string_view NUMBERS[] = {"0", "1", "2", "3", "4"};
  return NUMBERS[static_cast<std::size_t>(kind)];
}

// What holds a type's entry: its enclosing types, then its package.
std::string TypeContext(std::string_view enclosing, std::string_view package) {
  std::string context(enclosing);
  if (!package.empty()) {
    if (!context.empty()) context += ", ";
    context += package;
  }
  return context;
}

}  // namespace

std::string_view MemberGroup(std::string_view name) {
  static constexpr std::string_view LETTERS = "abcdefghijklmnopqrstuvwxyz";
  const unsigned char c = name.empty() ? 0 : static_cast<unsigned char>(name.front());
  if (c >= 'A' && c <= 'Z') return LETTERS.substr(c - 'A', 1);
  if (c >= 'a' && c <= 'z') return LETTERS.substr(c - 'a', 1);
  return "other";
}

void MakeSearchIndex(const TypeList& types, std::span<const std::string_view> pagePaths,
                     const std::vector<IndexedPage>& pages,
                     const std::function<void(SearchPart)>& take, std::size_t partBytes) {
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

  // Members by group, then by page in path order, each page's in its order;
  // their types by page and place. Flat lists: a tree may have millions.
  std::vector<const TypeList::Member*> members;
  members.reserve(types.members().size());
  for (const TypeList::Member& m : types.members()) members.push_back(&m);
  std::stable_sort(members.begin(), members.end(), [&](auto a, auto b) {
    const std::string_view groupA = MemberGroup(types.name(*a)),
                           groupB = MemberGroup(types.name(*b));
    return groupA != groupB ? groupA < groupB : pagePaths[a->page] < pagePaths[b->page];
  });
  const auto placed = [](const TypeList::Entry* e, std::pair<std::uint32_t, std::uint32_t> at) {
    return std::pair(e->page, e->place) < at;
  };
  std::vector<const TypeList::Entry*> owners;
  if (!members.empty()) {
    owners.reserve(types.entries().size());
    for (const TypeList::Entry& e : types.entries()) owners.push_back(&e);
    std::sort(owners.begin(), owners.end(), [](auto a, auto b) {
      return std::pair(a->page, a->place) < std::pair(b->page, b->place);
    });
  }

  PartWriter parts(partBytes);
  // A package's folders: where its pages' types are declared.
  std::set<std::pair<std::string_view, std::string_view>> packages;
  const auto addTypes = [&](std::string_view page) {
    const auto found = typesOf.find(page);
    if (found == typesOf.end()) return;
    const std::string href = PercentEncodePath(page);
    for (const TypeList::Entry* e : found->second) {
      std::string kind;
      AppendQuoted(TypeKindName(e->kind), kind);
      const std::string_view package = types.package(*e);
      parts.Add({kind, std::string(types.name(*e)), TypeContext(types.enclosing(*e), package), href,
                 e->line, std::nullopt});
      if (!package.empty()) packages.emplace(package, FolderOf(page));
    }
    typesOf.erase(found);
  };
  for (const IndexedPage* page : sorted) {
    const std::string_view folder = FolderOf(page->pagePath);
    parts.Add({"\"file\"", PathText(page->name), folder.empty() ? "/" : PathText(folder) + "/",
               PercentEncodePath(page->pagePath), 0, std::nullopt});
    addTypes(page->pagePath);
  }
  // Types of a page no index lists, should there be any.
  while (!typesOf.empty()) addTypes(typesOf.begin()->first);
  for (const auto& [package, folder] : packages) {
    const std::string shown = folder.empty() ? std::string("/") : PathText(folder) + "/";
    parts.Add(
        {"\"package\"", std::string(package), shown,
         folder.empty() ? std::string("index.html") : PercentEncodePath(folder) + "/index.html", 0,
         std::nullopt});
  }
  std::vector<std::string> typeParts = parts.Finish();

  std::string groups = "{";
  for (std::size_t from = 0; from < members.size();) {
    const std::string_view group = MemberGroup(types.name(*members[from]));
    PartWriter groupParts(partBytes);
    std::string href;
    std::uint32_t hrefPage = UINT32_MAX;
    for (; from < members.size() && MemberGroup(types.name(*members[from])) == group; ++from) {
      const TypeList::Member& m = *members[from];
      const std::pair at(m.page, m.owner);
      const auto owner = std::lower_bound(owners.begin(), owners.end(), at, placed);
      if (owner == owners.end() || std::pair((*owner)->page, (*owner)->place) != at)
        continue;  // a type the list leaves out
      const TypeList::Entry& e = **owner;
      if (m.page != hrefPage) {
        href = PercentEncodePath(pagePaths[m.page]);
        hrefPage = m.page;
      }
      std::string holder(types.enclosing(e));
      if (!holder.empty()) holder += '.';
      holder += types.name(e);
      const bool called = m.kind == MemberKind::METHOD || m.kind == MemberKind::CONSTRUCTOR;
      groupParts.Add({MemberKindNumber(m.kind), std::string(types.name(m)),
                      TypeContext(holder, types.package(e)), href, m.line,
                      called ? std::optional(types.parameters(m)) : std::nullopt});
    }
    const std::vector<std::string> done = groupParts.Finish();
    for (std::size_t i = 0; i < done.size(); ++i) {
      std::string file(group);
      if (i > 0) {
        file += '-';
        file += std::to_string(i + 1);
      }
      file += ".js";
      std::string text(MARK);
      text += "javapageMembers(\"";
      text += group;
      text += "\",";
      text += std::to_string(i);
      text += done[i];
      text += ");\n";
      take({std::move(file), std::move(text)});
    }
    if (groups.size() > 1) groups += ',';
    AppendQuoted(group, groups);
    groups += ':';
    groups += std::to_string(done.size());
  }
  groups += '}';

  const std::string count = std::to_string(typeParts.size());
  for (std::size_t i = 0; i < typeParts.size(); ++i) {
    std::string text(MARK);
    text += "javapageSearch(";
    text += std::to_string(i);
    text += ',';
    text += count;
    text += typeParts[i];
    if (i == 0) text += ",\n" + groups;
    text += ");\n";
    take({std::to_string(i) + ".js", std::move(text)});
  }
}

std::vector<SearchPart> SearchIndexParts(const TypeList& types,
                                         std::span<const std::string_view> pagePaths,
                                         const std::vector<IndexedPage>& pages,
                                         std::size_t partBytes) {
  std::vector<SearchPart> parts;
  MakeSearchIndex(
      types, pagePaths, pages, [&parts](SearchPart part) { parts.push_back(std::move(part)); },
      partBytes);
  return parts;
}

bool WriteSearchFiles(const std::string& outDir, std::string_view folder, const TypeList& types,
                      std::span<const std::string_view> pagePaths,
                      const std::vector<IndexedPage>& pages, const Manifest* record,
                      const ReportFn& report, std::vector<WrittenFile>* written) {
  bool all = true;
  MakeSearchIndex(types, pagePaths, pages, [&](SearchPart part) {
    const std::string path = std::string(folder) + "/" + part.file;
    all = WriteTreeFile(outDir, path, part.text, record, report, written) && all;
  });
  return all;
}

}  // namespace javapage
