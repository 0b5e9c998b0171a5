#include "tree/types.h"

#include <algorithm>
#include <array>

#include "page/page.h"
#include "page/site_page.h"
#include "platform/platform.h"
#include "util/out_buffer.h"

namespace javapage {
namespace {

constexpr std::string_view TYPES_PAGE = "types.html";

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

void AppendNameText(std::string_view bytes, SourceCharset charset, std::string& out) {
  if (charset == SourceCharset::UTF8 && !IsValidUtf8(bytes)) charset = SourceCharset::WINDOWS_1252;
  if (!NeedsSiteText(bytes, charset)) {
    out += bytes;
    return;
  }
  OutBuffer text;
  AppendSiteText(bytes, charset, text);
  out += text.view();
}

void TypeList::AddTypes(const Declarations& declarations, std::uint32_t source,
                        SourceCharset charset) {
  const auto package = static_cast<std::uint32_t>(text_.size());
  std::uint32_t packageSize = 0;
  bool packageStored = false;
  std::string qualified;
  for (std::size_t k = 0; k < declarations.types.size(); ++k) {
    const TypeDeclaration& type = declarations.types[k];
    if (type.local) continue;
    if (!packageStored) {
      // Once for the source, however many types it holds.
      AppendNameText(declarations.package, charset, text_);
      packageSize = static_cast<std::uint32_t>(text_.size()) - package;
      packageStored = true;
    }
    Entry entry;
    entry.package = package;
    entry.packageSize = packageSize;
    // The chain of names without the package: the qualified name's end.
    declarations.QualifiedName(k, qualified);
    std::string_view chain = qualified;
    if (!declarations.package.empty()) chain.remove_prefix(declarations.package.size() + 1);
    const std::string_view name = chain.substr(chain.size() - type.name.size());
    entry.text = static_cast<std::uint32_t>(text_.size());
    AppendNameText(chain.substr(0, chain.size() - name.size()), charset, text_);
    const std::size_t nameAt = text_.size();
    AppendNameText(name, charset, text_);
    entry.size = static_cast<std::uint32_t>(text_.size() - entry.text);
    entry.nameSize = static_cast<std::uint32_t>(text_.size() - nameAt);
    entry.source = source;
    entry.line = type.line;
    entry.kind = type.kind;
    entry.ordinal = static_cast<std::uint32_t>(k);
    entries_.push_back(entry);
  }
}

void TypeList::Append(const TypeList& other) {
  const auto shift = static_cast<std::uint32_t>(text_.size());
  text_ += other.text_;
  entries_.reserve(entries_.size() + other.entries_.size());
  for (Entry entry : other.entries_) {
    entry.text += shift;
    entry.package += shift;
    entries_.push_back(entry);
  }
}

void TypeList::KeepSources(const std::vector<bool>& keep) {
  std::erase_if(entries_, [&keep](const Entry& e) { return !keep[e.source]; });
}

void TypeList::Sort(const SourceList& sources) {
  // The qualified name's pieces, compared as the one string they join into.
  const auto compareQualified = [this](const Entry& a, const Entry& b) {
    const auto pieces = [this](const Entry& e) {
      const std::string_view chain(text_.data() + e.text, e.size);
      return e.packageSize == 0 ? std::array<std::string_view, 3>{chain, {}, {}}
                                : std::array<std::string_view, 3>{package(e), ".", chain};
    };
    auto x = pieces(a), y = pieces(b);
    std::size_t i = 0, j = 0;
    for (;;) {
      while (i < 3 && x[i].empty()) ++i;
      while (j < 3 && y[j].empty()) ++j;
      if (i == 3 || j == 3) return (i == 3 ? 0 : 1) - (j == 3 ? 0 : 1);
      const std::size_t n = std::min(x[i].size(), y[j].size());
      if (const int c = x[i].substr(0, n).compare(y[j].substr(0, n)); c != 0) return c;
      x[i].remove_prefix(n);
      y[j].remove_prefix(n);
    }
  };
  std::sort(entries_.begin(), entries_.end(), [&](const Entry& a, const Entry& b) {
    if (const int c = name(a).compare(name(b)); c != 0) return c < 0;
    if (const int c = compareQualified(a, b); c != 0) return c < 0;
    if (const int c = sources.pagePath(a.source).compare(sources.pagePath(b.source)); c != 0)
      return c < 0;
    return a.line < b.line;
  });
}

void WriteTypesPage(LineSink& out, const TypeList& types, const SourceList& sources,
                    std::string_view treeName, const UsesOfType& uses) {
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
    if (uses) {
      const TypeUses of = uses(e);
      row += ", <a href=\"";
      row += of.page;
      row += "\">";
      row += std::to_string(of.count);
      row += of.count == 1 ? " use</a>" : " uses</a>";
    }
    out.WriteLine(row);
  }
  out.WriteLine("</ul>");
  out.WriteLine("</main>");
  out.WriteLine("</body>");
  out.WriteLine("</html>");
}

bool WriteTypesFile(const std::string& outDir, const TypeList& types, const SourceList& sources,
                    std::string_view treeName, const Manifest* record, const ReportFn& report,
                    std::vector<WrittenFile>* written, const UsesOfType& uses) {
  const std::string name(TYPES_NAME);
  platform::TreeFolder top;
  if (!top.Open(outDir, {}, false)) {
    report(FailureLine(top.failedPath(), "cannot write the list of types", top.error()));
    return false;
  }
  const std::string path = top.path() + name;
  // A page of this run (a source named "types") or a folder of that name
  // stays: the list is left out.
  bool inTheWay = platform::IsDirectory(path);
  for (std::size_t i = 0; i < sources.size() && !inTheWay; ++i)
    inTheWay = sources.pagePath(i) == TYPES_PAGE;
  if (inTheWay) {
    report("javapage: '" + path + "' is in the way of the list of types");
    return false;
  }
  platform::NewFile file;
  bool done = file.Create(top, name);
  if (done) {
    BlockWriter out([&file](std::string_view data) { return file.Write(data); });
    WriteTypesPage(out, types, sources, treeName, uses);
    done = out.Flush();
  }
  if (done) {
    if (const Replace replace =
            MayReplace(top, name, record ? record->Find(name) : nullptr, file.digest());
        replace != Replace::YES) {
      file.Discard();
      report(RefusalLine(path, replace));
      return false;
    }
    done = file.Commit();
  }
  if (!done) {
    report(FailureLine(path, "cannot write the list of types", file.error()));
    return false;
  }
  if (written) written->push_back({name, file.digest()});
  return true;
}

}  // namespace javapage
