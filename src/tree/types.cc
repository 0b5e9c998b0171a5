#include "tree/types.h"

#include <algorithm>

#include "page/page.h"
#include "page/site_file.h"
#include "platform/platform.h"
#include "tree/paths.h"
#include "util/out_buffer.h"

namespace javapage {

namespace {

// The IN_TYPES innermost of the dot-separated `enclosing`; `elided` tells
// whether any outer ones are left out.
std::string_view Innermost(std::string_view enclosing, bool& elided) {
  std::size_t at = enclosing.size();
  for (std::size_t k = 0; k < IN_TYPES && at != enclosing.npos && at > 0; ++k)
    at = enclosing.rfind('.', at - 1);
  elided = at != enclosing.npos && at > 0;
  return elided ? enclosing.substr(at + 1) : enclosing;
}

constexpr std::string_view ELLIPSIS = "\xE2\x80\xA6";

}  // namespace

void TypeList::AddTypes(const Declarations& declarations, std::uint32_t page,
                        SourceCharset charset) {
  std::string qualified;
  // Each listed type's place among them, for its members.
  std::vector<std::uint32_t> places(declarations.types.size());
  std::uint32_t place = 0;
  for (std::size_t k = 0; k < declarations.types.size(); ++k) {
    const TypeDeclaration& type = declarations.types[k];
    if (type.local) continue;
    places[k] = place;
    declarations.QualifiedName(k, qualified);
    const std::string_view whole = qualified;
    const std::string_view package = whole.substr(0, declarations.package.size());
    const std::string_view name = whole.substr(whole.size() - type.name.size());
    std::string_view middle =
        whole.substr(package.size(), whole.size() - package.size() - name.size());
    // The three parts apart, so that each length is that of its text; of
    // the enclosing types the innermost only, so that a type nested
    // thousands deep takes no more room than one nested a few.
    Entry entry;
    entry.text = static_cast<std::uint32_t>(text_.size());
    AppendNameText(package, charset, text_);
    entry.packageSize = static_cast<std::uint32_t>(text_.size() - entry.text);
    bool elided = false;
    if (middle.size() > 1) {
      const std::size_t lead = package.empty() ? 0 : 1;  // the dots around the types
      const std::string_view inner =
          Innermost(middle.substr(lead, middle.size() - lead - 1), elided);
      if (elided) {
        text_ += middle.substr(0, lead);
        text_ += ELLIPSIS;
        middle = middle.substr(middle.size() - inner.size() - 1);
      }
    }
    AppendNameText(middle, charset, text_);
    const std::size_t nameAt = text_.size();
    AppendNameText(name, charset, text_);
    entry.size = static_cast<std::uint32_t>(text_.size() - entry.text);
    entry.nameSize = static_cast<std::uint32_t>(text_.size() - nameAt);
    entry.page = page;
    entry.line = type.line;
    entry.kind = type.kind;
    entry.ordinal = static_cast<std::uint32_t>(k);
    entry.place = place++;
    entries_.push_back(entry);
  }
  for (const MemberDeclaration& member : declarations.members) {
    if (member.type < 0 || static_cast<std::size_t>(member.type) >= declarations.types.size() ||
        declarations.types[static_cast<std::size_t>(member.type)].local)
      continue;
    Member m;
    m.text = static_cast<std::uint32_t>(text_.size());
    AppendNameText(member.name, charset, text_);
    m.nameSize = static_cast<std::uint32_t>(text_.size() - m.text);
    for (std::size_t p = 0; p < member.parameters.size(); ++p) {
      if (p > 0) text_ += ", ";
      AppendNameText(member.parameters[p], charset, text_);
    }
    m.parametersSize = static_cast<std::uint32_t>(text_.size() - m.text - m.nameSize);
    m.page = page;
    m.line = member.line;
    m.owner = places[static_cast<std::size_t>(member.type)];
    m.kind = member.kind;
    members_.push_back(m);
  }
}

void TypeList::AddRecorded(std::span<const RecordedType> types,
                           std::span<const RecordedMember> members, std::uint32_t page) {
  std::uint32_t place = 0;
  for (const RecordedType& type : types) {
    Entry entry;
    entry.text = static_cast<std::uint32_t>(text_.size());
    text_ += type.package;
    entry.packageSize = static_cast<std::uint32_t>(type.package.size());
    bool elided = false;
    const std::string_view enclosing = Innermost(type.enclosing, elided);
    for (const std::string_view part : {enclosing, type.name}) {
      if (part.empty()) continue;
      if (text_.size() > entry.text) text_ += '.';
      if (elided && part.data() == enclosing.data()) text_ += ELLIPSIS;
      text_ += part;
    }
    entry.size = static_cast<std::uint32_t>(text_.size() - entry.text);
    entry.nameSize = static_cast<std::uint32_t>(type.name.size());
    entry.page = page;
    entry.line = type.line;
    entry.kind = type.kind;
    entry.place = place++;
    entries_.push_back(entry);
  }
  for (const RecordedMember& member : members) {
    Member m;
    m.text = static_cast<std::uint32_t>(text_.size());
    text_ += member.name;
    text_ += member.parameters;
    m.nameSize = static_cast<std::uint32_t>(member.name.size());
    m.parametersSize = static_cast<std::uint32_t>(member.parameters.size());
    m.page = page;
    m.line = member.line;
    m.owner = member.type;
    m.kind = member.kind;
    members_.push_back(m);
  }
}

RecordedType TypeList::Recorded(const Entry& e) const {
  return {e.line, e.kind, package(e), enclosing(e), name(e)};
}

RecordedMember TypeList::Recorded(const Member& m) const {
  return {m.line, m.kind, m.owner, name(m), parameters(m)};
}

void TypeList::Append(const TypeList& other) {
  const auto shift = static_cast<std::uint32_t>(text_.size());
  text_ += other.text_;
  entries_.reserve(entries_.size() + other.entries_.size());
  for (Entry entry : other.entries_) {
    entry.text += shift;
    entries_.push_back(entry);
  }
  members_.reserve(members_.size() + other.members_.size());
  for (Member member : other.members_) {
    member.text += shift;
    members_.push_back(member);
  }
}

void TypeList::KeepPages(const std::vector<bool>& keep) {
  std::erase_if(entries_, [&keep](const Entry& e) { return !keep[e.page]; });
  std::erase_if(members_, [&keep](const Member& m) { return !keep[m.page]; });
}

void TypeList::Sort(std::span<const std::string_view> pagePaths) {
  std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
    if (const int c = name(a).compare(name(b)); c != 0) return c < 0;
    if (const int c = qualified(a).compare(qualified(b)); c != 0) return c < 0;
    if (const int c = pagePaths[a.page].compare(pagePaths[b.page]); c != 0) return c < 0;
    return a.line < b.line;
  });
}

std::string_view TypeList::enclosing(const Entry& e) const {
  // For `java.util.Map.Entry` the package takes 9 bytes, so `from` is 10; 19 bytes less 5 for the
  // name make `to` 14, and the 3 bytes from 10 are `Map`, the dot before the name left out. For
  // `java.util.Map` both are 10 and the result is empty.
  const std::size_t from = e.packageSize == 0 ? 0 : e.packageSize + 1;
  const std::size_t to = e.size - e.nameSize;
  return to > from ? qualified(e).substr(from, to - from - 1) : std::string_view{};
}

namespace {

// The group of a type in a list of parts: its name's first letter, capital
// or not; every other first character is one group after Z.
std::size_t LetterGroup(std::string_view name) {
  const unsigned char c = name.empty() ? 0 : static_cast<unsigned char>(name.front());
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  return 26;
}

// The list's item of `e`, its links through `up` from the page to the top.
void AppendTypeRow(std::string& row, const TypeList& types, const TypeList::Entry& e,
                   std::span<const std::string_view> pagePaths, std::string_view up,
                   const UsesOfType& uses) {
  row = "<li><a href=\"";
  row += up;
  row += PercentEncodePath(pagePaths[e.page]);
  row += "#L";
  row += std::to_string(e.line);
  row += "\">";
  row += EscapeMarkup(types.name(e));
  row += "</a> ";
  row += TypeKindName(e.kind);
  if (const std::string_view enclosing = types.enclosing(e); !enclosing.empty()) {
    row += " in ";
    row += EscapeMarkup(enclosing);
  }
  if (const std::string_view package = types.package(e); !package.empty()) {
    row += ", ";
    row += EscapeMarkup(package);
  }
  if (uses && e.ordinal != TypeList::NOT_DECLARED) {
    const TypeUses of = uses(e);
    row += ", <a href=\"";
    row += up;
    row += of.page;
    row += "\">";
    row += std::to_string(of.count);
    row += of.count == 1 ? " use</a>" : " uses</a>";
  }
}

std::string Counted(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " type" : " types");
}

// The links to every part, the one at `current` as text.
void WritePartsNav(LineSink& out, const std::vector<TypesPart>& parts, std::string_view up,
                   std::size_t current, const OwnFileNames& own) {
  out.WriteLine("<nav aria-label=\"Types by first letter\"><p class=letters>");
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const TypesPart& part = parts[i];
    if (i == current) {
      out.WriteLine("<b aria-current=page>" + part.label + "</b>");
    } else {
      out.WriteLine("<a href=\"" + std::string(up) + own[OwnFile::TYPES_FOLDER] + "/" + part.file +
                    "\">" + part.label + "</a>");
    }
  }
  out.WriteLine("</p></nav>");
}

// The page of the list that shows `rows` (all of it when `parts` is empty).
void WriteTypesList(LineSink& out, const TypeList& types, std::span<const std::uint32_t> rows,
                    std::span<const std::string_view> pagePaths, std::string_view treeName,
                    const UsesOfType& uses, const std::vector<TypesPart>& parts,
                    std::size_t current, const OwnFileNames& own) {
  const bool part = !parts.empty();
  const std::string_view up = part ? "../" : "";
  SiteFrame frame{.treeName = treeName, .path = "Types", .what = "Types", .up = up, .own = &own};
  std::string what, heading;
  if (part) {
    what = "Types " + parts[current].label;
    heading = "<h1><a href=\"../index.html\">" + NameText(treeName) + "</a> / <a href=\"../" +
              own[OwnFile::TYPES] + "\">Types</a> / " + parts[current].label + "</h1>";
    frame.what = what;
    frame.heading = heading;
  }
  WriteSiteFileStart(out, frame);
  if (part) WritePartsNav(out, parts, up, current, own);
  out.WriteLine("<p id=type-count>" + Counted(rows.size()) + "</p>");
  out.WriteLine(
      "<p id=type-filter-box hidden><label for=type-filter>Filter by name</label> "
      "<input id=type-filter type=search autocomplete=off spellcheck=false></p>");
  out.WriteLine("<ul id=types class=types>");
  std::string row;
  for (const std::uint32_t i : rows) {
    AppendTypeRow(row, types, types.entries()[i], pagePaths, up, uses);
    out.WriteLine(row);
  }
  out.WriteLine("</ul>");
  WriteSiteFileEnd(out);
}

// The list's own page when it comes in parts: the count and the parts.
void WritePartsPage(LineSink& out, std::size_t count, std::string_view treeName,
                    const std::vector<TypesPart>& parts, const OwnFileNames& own) {
  WriteSiteFileStart(out, {.treeName = treeName, .path = "Types", .what = "Types", .own = &own});
  out.WriteLine("<p id=type-count>" + Counted(count) + ", by the first letter of their name:</p>");
  WritePartsNav(out, parts, {}, parts.size(), own);
  WriteSiteFileEnd(out);
}

}  // namespace

std::vector<TypesPart> TypesParts(const TypeList& types, std::size_t perPart) {
  std::vector<TypesPart> parts;
  if (types.entries().size() <= perPart) return parts;
  constexpr std::size_t GROUPS = 27;
  std::vector<std::uint32_t> groups[GROUPS];
  for (std::size_t i = 0; i < types.entries().size(); ++i)
    groups[LetterGroup(types.name(types.entries()[i]))].push_back(static_cast<std::uint32_t>(i));
  for (std::size_t g = 0; g < GROUPS; ++g) {
    const std::string letter = g < 26 ? std::string(1, static_cast<char>('A' + g)) : "other";
    for (std::size_t from = 0, n = 1; from < groups[g].size(); from += perPart, ++n) {
      TypesPart part;
      part.label = g < 26 ? letter : "Other";
      part.file = letter;
      if (n > 1) {
        // Appended a piece at a time: gcc 12 sees a false overlap in
        // `" " + std::to_string(n)`.
        const std::string number = std::to_string(n);
        part.label += ' ';
        part.label += number;
        part.file += '-';
        part.file += number;
      }
      part.file += ".html";
      const std::size_t to = std::min(groups[g].size(), from + perPart);
      part.rows.assign(groups[g].begin() + static_cast<std::ptrdiff_t>(from),
                       groups[g].begin() + static_cast<std::ptrdiff_t>(to));
      parts.push_back(std::move(part));
    }
  }
  return parts;
}

void WriteTypesPage(LineSink& out, const TypeList& types,
                    std::span<const std::string_view> pagePaths, std::string_view treeName,
                    const UsesOfType& uses, const std::vector<TypesPart>& parts,
                    const OwnFileNames& own) {
  if (!parts.empty()) {
    WritePartsPage(out, types.entries().size(), treeName, parts, own);
    return;
  }
  std::vector<std::uint32_t> all(types.entries().size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint32_t>(i);
  WriteTypesList(out, types, all, pagePaths, treeName, uses, parts, 0, own);
}

void WriteTypesPart(LineSink& out, const TypeList& types,
                    std::span<const std::string_view> pagePaths, std::string_view treeName,
                    const UsesOfType& uses, const std::vector<TypesPart>& parts, std::size_t part,
                    const OwnFileNames& own) {
  WriteTypesList(out, types, parts[part].rows, pagePaths, treeName, uses, parts, part, own);
}

bool WriteTypesFile(const std::string& outDir, const TypeList& types,
                    std::span<const std::string_view> pagePaths, std::string_view treeName,
                    const Manifest* record, const ReportFn& report,
                    std::vector<WrittenFile>* written, const UsesOfType& uses,
                    const OwnFileNames& own, std::size_t perPart) {
  constexpr std::string_view CANNOT_WRITE = "cannot write the list of types";
  // No page of the tree has the name: OwnFileNames keeps it from theirs.
  const std::string& name = own[OwnFile::TYPES];
  platform::TreeFolder top;
  if (!top.Open(outDir, {}, false)) {
    report(FailureLine(top.failedPath(), CANNOT_WRITE, top.error()));
    return false;
  }
  const std::string path = top.path() + name;
  // A folder of that name stays too.
  if (platform::KindIn(top, name) == platform::EntryKind::DIRECTORY) {
    report("javapage: '" + path + "' is in the way of the list of types");
    return false;
  }
  const std::vector<TypesPart> parts = TypesParts(types, perPart);
  bool all = true;
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    text.clear();
    BlockWriter out([&text](std::string_view data) {
      text += data;
      return true;
    });
    WriteTypesPart(out, types, pagePaths, treeName, uses, parts, i, own);
    out.Flush();
    all = WriteTreeFile(outDir, own[OwnFile::TYPES_FOLDER] + "/" + parts[i].file, text, record,
                        report, written) &&
          all;
  }
  std::uint64_t digest = 0;
  if (!PutTreeFile(
          top, name,
          [&](platform::NewFile& file) {
            BlockWriter out([&file](std::string_view data) { return file.Write(data); });
            WriteTypesPage(out, types, pagePaths, treeName, uses, parts, own);
            return out.Flush();
          },
          record ? record->Find(name) : nullptr, report, CANNOT_WRITE, CANNOT_WRITE, digest))
    return false;
  if (written) written->push_back({name, digest});
  return all;
}

}  // namespace javapage
