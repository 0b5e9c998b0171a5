#include "page/outline.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "format/escape.h"
#include "page/site_file.h"

namespace javapage {
namespace {

// An entry of the outline: the view's type or member `index`.
struct Entry {
  std::uint32_t line;
  bool isType;
  std::uint32_t index;
};

// A source's declarations as the outline reads them: types by their index
// in the source, each member's owner one of them.
struct DeclarationsView {
  const Declarations& d;

  std::size_t TypeCount() const { return d.types.size(); }
  std::string_view TypeName(std::size_t t) const { return d.types[t].name; }
  TypeKind Kind(std::size_t t) const { return d.types[t].kind; }
  std::uint32_t TypeLine(std::size_t t) const { return d.types[t].line; }
  bool Local(std::size_t t) const { return d.types[t].local; }
  std::int32_t Enclosing(std::size_t t) const { return d.types[t].enclosing; }
  std::size_t MemberCount() const { return d.members.size(); }
  const MemberDeclaration& M(std::size_t m) const { return d.members[m]; }
  std::string_view MemberName(std::size_t m) const { return M(m).name; }
  MemberKind MemberKindOf(std::size_t m) const { return M(m).kind; }
  std::uint32_t MemberLine(std::size_t m) const { return M(m).line; }
  std::int32_t Owner(std::size_t m) const { return M(m).type; }
  std::size_t ParameterCount(std::size_t m) const { return M(m).parameters.size(); }
  std::string_view Parameter(std::size_t m, std::size_t k) const { return M(m).parameters[k]; }
};

// The same of one source of a types table, whose types are ids from the
// source's first and whose members are the source's in their order.
struct TableView {
  const TypesTable& table;
  std::uint32_t source;
  TypeId first = table.FirstType(source);
  std::span<const MemberId> members = table.SourceMembers(source);

  const TypesTable::Type& T(std::size_t t) const {
    return table.TypeOf(first + static_cast<TypeId>(t));
  }
  std::size_t TypeCount() const { return table.TypeCountOf(source); }
  std::string_view TypeName(std::size_t t) const {
    return table.Name(first + static_cast<TypeId>(t));
  }
  TypeKind Kind(std::size_t t) const { return T(t).kind; }
  std::uint32_t TypeLine(std::size_t t) const { return T(t).line; }
  bool Local(std::size_t t) const { return T(t).local; }
  std::int32_t Enclosing(std::size_t t) const {
    return T(t).enclosing == NO_ID ? TypeDeclaration::NONE : T(t).enclosing - first;
  }
  std::size_t MemberCount() const { return members.size(); }
  const TypesTable::MemberEntry& M(std::size_t m) const { return table.MemberOf(members[m]); }
  std::string_view MemberName(std::size_t m) const { return table.MemberName(members[m]); }
  MemberKind MemberKindOf(std::size_t m) const { return M(m).kind; }
  std::uint32_t MemberLine(std::size_t m) const { return M(m).line; }
  std::int32_t Owner(std::size_t m) const { return M(m).owner - first; }
  std::size_t ParameterCount(std::size_t m) const { return M(m).parameterCount; }
  std::string_view Parameter(std::size_t m, std::size_t k) const {
    return table.ParameterType(members[m], static_cast<std::uint32_t>(k));
  }
};

void AppendName(std::string_view name, SourceCharset charset, std::string& out) {
  AppendNameText(EscapeMarkup(name), charset, out);
}

template <class View>
void AppendOutlineOf(const View& view, SourceCharset charset, std::string& out) {
  const std::size_t typeCount = view.TypeCount();
  const std::size_t root = typeCount;
  // The entries under each type shown, the top-level types under `root`.
  std::vector<std::vector<Entry>> under(typeCount + 1);
  const auto shown = [&](std::int32_t type) {
    return type >= 0 && static_cast<std::size_t>(type) < typeCount && !view.Local(type);
  };
  bool any = false;
  for (std::size_t t = 0; t < typeCount; ++t) {
    if (view.Local(t)) continue;
    // Not local, so every type around it is not either.
    const std::int32_t owner = view.Enclosing(t);
    under[owner == TypeDeclaration::NONE ? root : static_cast<std::size_t>(owner)].push_back(
        {view.TypeLine(t), true, static_cast<std::uint32_t>(t)});
    any = true;
  }
  if (!any) return;
  for (std::size_t m = 0; m < view.MemberCount(); ++m) {
    const std::int32_t owner = view.Owner(m);
    if (shown(owner))
      under[owner].push_back({view.MemberLine(m), false, static_cast<std::uint32_t>(m)});
  }
  // Types and members each come in source order; merged by line, a type
  // before the members on its line (a record's components, a one-line enum's
  // constants).
  for (std::vector<Entry>& entries : under) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return a.line != b.line ? a.line < b.line : a.isType && !b.isType;
    });
  }

  // The types open around the next entry: each with how many of its
  // entries are written and the kind of the run of them open, if any.
  struct Open {
    std::size_t owner;
    std::size_t next;
    std::string_view run;
  };
  std::vector<Open> open{{root, 0, {}}};
  while (!open.empty()) {
    Open& at = open.back();
    if (at.next == under[at.owner].size()) {
      open.pop_back();
      out += open.empty() ? "</ul>\n" : "</ul>";
      continue;
    }
    const Entry entry = under[at.owner][at.next++];
    const std::string_view kind = entry.isType ? TypeKindName(view.Kind(entry.index))
                                               : MemberKindName(view.MemberKindOf(entry.index));
    if (kind != at.run) {
      if (!at.run.empty()) out += "</ul>";
      out += "<ul class=";
      out += kind;
      out += '>';
      at.run = kind;
    }
    out += "<li><a href=#L";
    out += std::to_string(entry.line);
    out += '>';
    if (entry.isType) {
      AppendName(view.TypeName(entry.index), charset, out);
      out += "</a>";
      if (under[entry.index].empty()) {
        out += '\n';
      } else {
        open.push_back({entry.index, 0, {}});  // `at` is gone
      }
      continue;
    }
    AppendName(view.MemberName(entry.index), charset, out);
    const MemberKind memberKind = view.MemberKindOf(entry.index);
    if (memberKind == MemberKind::METHOD || memberKind == MemberKind::CONSTRUCTOR) {
      out += '(';
      for (std::size_t p = 0; p < view.ParameterCount(entry.index); ++p) {
        if (p > 0) out += ", ";
        AppendName(view.Parameter(entry.index, p), charset, out);
      }
      out += ')';
    }
    out += "</a>\n";
  }
}

}  // namespace

void AppendOutline(const Declarations& declarations, SourceCharset charset, std::string& out) {
  AppendOutlineOf(DeclarationsView{declarations}, charset, out);
}

void AppendOutline(const TypesTable& table, std::uint32_t source, SourceCharset charset,
                   std::string& out) {
  AppendOutlineOf(TableView{table, source}, charset, out);
}

}  // namespace javapage
