#include "tree/types.h"

#include <algorithm>

#include "page/page.h"
#include "page/site_page.h"
#include "platform/platform.h"

namespace javapage {
namespace {

// The characters of windows-1252's bytes 0x80 to 0x9F; the five it leaves
// undefined stand for the control characters of the same number.
constexpr char16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendCodePoint(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A page path as a relative link: each component percent-encoded.
std::string LinkTo(std::string_view pagePath) {
  std::string link;
  std::size_t from = 0;
  for (std::size_t slash; (slash = pagePath.find('/', from)) != std::string_view::npos;
       from = slash + 1) {
    link += PercentEncode(pagePath.substr(from, slash - from));
    link += '/';
  }
  link += PercentEncode(pagePath.substr(from));
  return link;
}

}  // namespace

void AppendAsUtf8(std::string_view bytes, std::string_view charset, std::string& out) {
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    out += bytes;
    return;
  }
  if (charset.empty() || charset == "utf-8") {
    Utf8Check check;
    check.Feed(bytes);
    if (check.valid()) {
      out += bytes;
      return;
    }
  }
  const bool latin1 = charset == "iso-8859-1";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    AppendCodePoint(byte >= 0x80 && byte < 0xA0 && !latin1 ? WINDOWS_1252_HIGH[byte - 0x80] : byte,
                    out);
  }
}

void TypeList::AddTypes(const Declarations& declarations, std::uint32_t source,
                        std::string_view charset) {
  std::string qualified;
  for (std::size_t k = 0; k < declarations.types.size(); ++k) {
    const TypeDeclaration& type = declarations.types[k];
    if (type.local) continue;
    declarations.QualifiedName(k, qualified);
    Entry entry;
    entry.text = static_cast<std::uint32_t>(text_.size());
    std::string_view package = declarations.package;
    std::string_view name = type.name;
    if (charset.empty() || charset == "utf-8") {
      text_ += qualified;
    } else {
      // The three parts apart, so each length is that of its UTF-8.
      std::string_view rest = std::string_view(qualified).substr(package.size());
      AppendAsUtf8(package, charset, text_);
      entry.packageSize = static_cast<std::uint32_t>(text_.size() - entry.text);
      AppendAsUtf8(rest.substr(0, rest.size() - name.size()), charset, text_);
      const std::size_t nameAt = text_.size();
      AppendAsUtf8(name, charset, text_);
      entry.size = static_cast<std::uint32_t>(text_.size() - entry.text);
      entry.nameSize = static_cast<std::uint32_t>(text_.size() - nameAt);
    }
    if (charset.empty() || charset == "utf-8") {
      entry.size = static_cast<std::uint32_t>(qualified.size());
      entry.packageSize = static_cast<std::uint32_t>(package.size());
      entry.nameSize = static_cast<std::uint32_t>(name.size());
    }
    entry.source = source;
    entry.line = type.line;
    entry.kind = type.kind;
    entries_.push_back(entry);
  }
}

void TypeList::Append(const TypeList& other) {
  const auto shift = static_cast<std::uint32_t>(text_.size());
  text_ += other.text_;
  entries_.reserve(entries_.size() + other.entries_.size());
  for (Entry entry : other.entries_) {
    entry.text += shift;
    entries_.push_back(entry);
  }
}

void TypeList::KeepSources(const std::vector<bool>& keep) {
  std::erase_if(entries_, [&keep](const Entry& e) { return !keep[e.source]; });
}

void TypeList::Sort(const SourceList& sources) {
  std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
    if (const int c = name(a).compare(name(b)); c != 0) return c < 0;
    if (const int c = qualified(a).compare(qualified(b)); c != 0) return c < 0;
    if (const int c = sources.pagePath(a.source).compare(sources.pagePath(b.source)); c != 0)
      return c < 0;
    return a.line < b.line;
  });
}

std::string_view TypeList::enclosing(const Entry& e) const {
  const std::size_t from = e.packageSize == 0 ? 0 : e.packageSize + 1;
  const std::size_t to = e.size - e.nameSize;
  return to > from ? qualified(e).substr(from, to - from - 1) : std::string_view{};
}

void WriteTypesPage(LineSink& out, const TypeList& types, const SourceList& sources,
                    std::string_view treeName) {
  WriteSiteDocumentStart(out, SiteTitle("Types", treeName), {});
  out.WriteLine("<header>");
  out.WriteLine(SiteBreadcrumbs(treeName, "Types", {}));
  out.WriteLine("</header>");
  out.WriteLine("<main>");
  const std::size_t count = types.entries().size();
  out.WriteLine("<p id=type-count>" + std::to_string(count) + (count == 1 ? " type" : " types") +
                "</p>");
  out.WriteLine(
      "<p id=type-filter-box hidden><label for=type-filter>Filter by name</label> "
      "<input id=type-filter type=search autocomplete=off spellcheck=false></p>");
  out.WriteLine("<ul id=types class=types>");
  std::string row;
  for (const TypeList::Entry& e : types.entries()) {
    row = "<li><a href=\"";
    row += LinkTo(sources.pagePath(e.source));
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
    out.WriteLine(row);
  }
  out.WriteLine("</ul>");
  out.WriteLine("</main>");
  out.WriteLine("</body>");
  out.WriteLine("</html>");
}

bool WriteTypesFile(const std::string& outDir, const TypeList& types, const SourceList& sources,
                    std::string_view treeName, const ReportFn& report) {
  const std::string path = PathBelow(outDir, "types.html");
  platform::NewFile file;
  bool written = file.Create(path);
  if (written) {
    BlockWriter out([&file](std::string_view data) { return file.Write(data); });
    WriteTypesPage(out, types, sources, treeName);
    written = out.Flush() && file.Commit();
  }
  if (!written) report(FailureLine(path, "cannot write the list of types", file.error()));
  return written;
}

}  // namespace javapage
