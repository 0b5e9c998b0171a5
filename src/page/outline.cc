#include "page/outline.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "format/escape.h"
#include "page/site_file.h"

namespace javapage {
namespace {

// An entry of the outline: types[index] or members[index].
struct Entry {
  std::uint32_t line;
  bool isType;
  std::uint32_t index;
};

void AppendName(std::string_view name, SourceCharset charset, std::string& out) {
  AppendNameText(EscapeMarkup(name), charset, out);
}

}  // namespace

void AppendOutline(const Declarations& declarations, SourceCharset charset, std::string& out) {
  const std::vector<TypeDeclaration>& types = declarations.types;
  const std::size_t root = types.size();
  // The entries under each type shown, the top-level types under `root`.
  std::vector<std::vector<Entry>> under(types.size() + 1);
  const auto shown = [&types](std::int32_t type) {
    return type >= 0 && static_cast<std::size_t>(type) < types.size() && !types[type].local;
  };
  bool any = false;
  for (std::size_t t = 0; t < types.size(); ++t) {
    if (types[t].local) continue;
    // Not local, so every type around it is not either.
    const std::int32_t owner = types[t].enclosing;
    under[owner == TypeDeclaration::NONE ? root : static_cast<std::size_t>(owner)].push_back(
        {types[t].line, true, static_cast<std::uint32_t>(t)});
    any = true;
  }
  if (!any) return;
  for (std::size_t m = 0; m < declarations.members.size(); ++m) {
    const MemberDeclaration& member = declarations.members[m];
    if (shown(member.type))
      under[member.type].push_back({member.line, false, static_cast<std::uint32_t>(m)});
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
    const std::string_view kind = entry.isType
                                      ? TypeKindName(types[entry.index].kind)
                                      : MemberKindName(declarations.members[entry.index].kind);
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
      AppendName(types[entry.index].name, charset, out);
      out += "</a>";
      if (under[entry.index].empty()) {
        out += '\n';
      } else {
        open.push_back({entry.index, 0, {}});  // `at` is gone
      }
      continue;
    }
    const MemberDeclaration& member = declarations.members[entry.index];
    AppendName(member.name, charset, out);
    if (member.kind == MemberKind::METHOD || member.kind == MemberKind::CONSTRUCTOR) {
      out += '(';
      for (std::size_t p = 0; p < member.parameters.size(); ++p) {
        if (p > 0) out += ", ";
        AppendName(member.parameters[p], charset, out);
      }
      out += ')';
    }
    out += "</a>\n";
  }
}

}  // namespace javapage
