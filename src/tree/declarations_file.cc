#include "tree/declarations_file.h"

#include <algorithm>

#include "tree/manifest.h"
#include "tree/paths.h"

namespace javapage {
namespace {

constexpr std::string_view HEADER = "javapage-declarations ";

constexpr std::string_view CHARSET_WORDS[] = {"utf-8", "windows-1252", "iso-8859-1"};
constexpr std::string_view UNREAD = "unread";
constexpr std::string_view IMPORT_FORMS[] = {"single", "on-demand", "static", "static-on-demand"};
constexpr TypeKind KINDS[] = {TypeKind::CLASS, TypeKind::INTERFACE, TypeKind::ENUM,
                              TypeKind::RECORD, TypeKind::ANNOTATION};
constexpr MemberKind MEMBER_KINDS[] = {MemberKind::FIELD, MemberKind::ENUM_CONSTANT,
                                       MemberKind::RECORD_COMPONENT, MemberKind::METHOD,
                                       MemberKind::CONSTRUCTOR};

// The value among `values` whose word (`word` of it) is `text`, in `value`.
template <class T, std::size_t N>
bool ParseWord(std::string_view text, const T (&values)[N], std::string_view (*word)(T), T& value) {
  for (const T candidate : values) {
    if (word(candidate) == text) {
      value = candidate;
      return true;
    }
  }
  return false;
}

void AppendField(std::string& out, std::string_view text) {
  out += '\t';
  AppendRecordEscaped(out, text);
}

// A list's names, comma-separated; a comma in a name is escaped.
void AppendList(std::string& out, const std::vector<std::string>& names) {
  out += '\t';
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0) out += ',';
    for (std::size_t from = 0;;) {
      const std::size_t comma = names[k].find(',', from);
      AppendRecordEscaped(out, std::string_view(names[k]).substr(from, comma - from));
      if (comma == std::string::npos) break;
      out += "\\x2c";
      from = comma + 1;
    }
  }
}

void AppendFlags(std::string& out, const TypeDeclaration& type) {
  out += '\t';
  // Taken after the TAB, so a longer `out` means a flag was written: that decides both the comma
  // and the final `-`.
  const std::size_t start = out.size();
  const auto flag = [&](bool on, std::string_view word) {
    if (!on) return;
    if (out.size() > start) out += ',';
    out += word;
  };
  flag(type.local, "local");
  flag(type.isPublic, "public");
  flag(type.isPrivate, "private");
  flag(type.isProtected, "protected");
  if (out.size() == start) out += '-';
}

// True for a name made of what the declarations pass reads as a name's
// characters: ASCII letters, digits, '_', '$', any byte from 0x80 up, the
// Unicode escapes (\uXXXX, any number of u's), and for a package dots. A
// broken package declaration (`package a..b;`) is taken as it stands, so
// dots may stand anywhere; nothing else may: no separator of a path.
bool IsNameText(std::string_view name, bool dots) {
  const auto hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  for (std::size_t k = 0; k < name.size();) {
    const char c = name[k];
    if (c == '\\') {
      std::size_t u = k + 1;
      while (u < name.size() && name[u] == 'u') ++u;
      if (u == k + 1 || u + 4 > name.size() ||
          !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(u),
                       name.begin() + static_cast<std::ptrdiff_t>(u + 4), hex))
        return false;
      k = u + 4;
      continue;
    }
    if (!(static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') ||
          (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
          (dots && c == '.')))
      return false;
    ++k;
  }
  return !name.empty();
}

// True for a type as the declarations pass writes one: names, '.', and
// the brackets of dimensions (`java.util.Map.Entry[]`, `String...`).
bool IsTypeText(std::string_view type) {
  bool named = false;
  for (std::size_t from = 0; from < type.size();) {
    std::size_t end = from;
    while (end < type.size() && type[end] != '.' && type[end] != '[' && type[end] != ']') ++end;
    if (end == from) {
      ++from;
      continue;
    }
    if (!IsNameText(type.substr(from, end - from), false)) return false;
    named = true;
    from = end;
  }
  return named;
}

// Splits before it unescapes, so an escaped comma stays within its name. An empty field is an
// empty list, but an empty name between commas is refused.
bool ParseList(std::string_view field, std::vector<std::string>& names) {
  names.clear();
  if (field.empty()) return true;
  for (const std::string_view part : SplitFields(field, ',')) {
    if (!UnescapeInto(part, names.emplace_back()) || names.back().empty()) return false;
  }
  return true;
}

bool ParseFlags(std::string_view field, TypeDeclaration& type) {
  if (field == "-") return true;
  for (const std::string_view word : SplitFields(field, ',')) {
    if (word == "local") {
      type.local = true;
    } else if (word == "public") {
      type.isPublic = true;
    } else if (word == "private") {
      type.isPrivate = true;
    } else if (word == "protected") {
      type.isProtected = true;
    } else {
      return false;
    }
  }
  return true;
}

bool ParseSource(const std::vector<std::string_view>& f, TableSource& source) {
  if (f.size() != 9) return false;
  if (!UnescapeInto(f[1], source.pagePath) || source.pagePath.empty() ||
      !UnescapeInto(f[2], source.path) || source.path.empty() || !UnescapeInto(f[3], source.name) ||
      source.name.empty() || !UnescapeInto(f[8], source.declarations.package))
    return false;
  // Both name files below the output folder: never one elsewhere.
  if (!StaysBelowTop(source.pagePath) || !source.pagePath.ends_with(PAGE_SUFFIX) ||
      (!source.declarations.package.empty() && !IsNameText(source.declarations.package, true)))
    return false;
  if (f[4] != "walked" && f[4] != "named") return false;
  source.named = f[4] == "named";
  if (!ParseNumber(f[5], source.lines) || !ParseNumber(f[6], source.bytes)) return false;
  if (f[7] == UNREAD) return true;
  for (std::size_t k = 0; k < std::size(CHARSET_WORDS); ++k) {
    if (f[7] == CHARSET_WORDS[k]) source.charset = static_cast<SourceCharset>(k);
  }
  return source.charset.has_value();
}

bool ParseImport(const std::vector<std::string_view>& f, ImportDeclaration& import) {
  if (f.size() != 4 || !ParseNumber(f[1], import.line)) return false;
  // The index found is taken apart again: `on-demand` is 1, so not static (1 < 2) but on demand (1
  // % 2 is 1).
  std::size_t form = 0;
  while (form < std::size(IMPORT_FORMS) && IMPORT_FORMS[form] != f[2]) ++form;
  if (form == std::size(IMPORT_FORMS)) return false;
  import.isStatic = form >= 2;
  import.onDemand = form % 2 == 1;
  return UnescapeInto(f[3], import.name) && !import.name.empty();
}

bool ParseType(const std::vector<std::string_view>& f, std::size_t count, TypeDeclaration& type) {
  if (f.size() != 10 || !ParseWord(f[1], KINDS, TypeKindName, type.kind)) return false;
  if (!ParseNumber(f[2], type.line) || !ParseNumber(f[3], type.endLine) ||
      !ParseNumber(f[4], type.enclosing))
    return false;
  // An enclosing type comes before the types in it.
  if (type.enclosing < TypeDeclaration::NONE ||
      (type.enclosing >= 0 && static_cast<std::size_t>(type.enclosing) >= count))
    return false;
  return ParseFlags(f[5], type) && UnescapeInto(f[6], type.name) && IsNameText(type.name, false) &&
         ParseList(f[7], type.typeParameters) && ParseList(f[8], type.supertypes) &&
         ParseList(f[9], type.permitted);
}

bool ParseMember(const std::vector<std::string_view>& f, const Declarations& declarations,
                 MemberDeclaration& member) {
  if (f.size() != 9 || !ParseWord(f[1], MEMBER_KINDS, MemberKindName, member.kind)) return false;
  if (!ParseNumber(f[2], member.type) || !ParseNumber(f[3], member.line) ||
      !ParseNumber(f[4], member.column))
    return false;
  // Of a type of the source that is not local, after the member before.
  if (member.type < 0 || static_cast<std::size_t>(member.type) >= declarations.types.size() ||
      declarations.types[member.type].local)
    return false;
  if (declarations.members.size() > 1) {
    const MemberDeclaration& before = declarations.members[declarations.members.size() - 2];
    if (before.line > member.line || (before.line == member.line && before.column >= member.column))
      return false;
  }
  if (f[5] != "-") {
    for (const std::string_view word : SplitFields(f[5], ',')) {
      if (word == "static") {
        member.isStatic = true;
      } else if (word == "private") {
        member.isPrivate = true;
      } else if (word == "package") {
        member.isPackage = true;
      } else if (word == "protected") {
        member.isProtected = true;
      } else {
        return false;
      }
    }
  }
  if (!UnescapeInto(f[6], member.name) || !IsNameText(member.name, false) ||
      !UnescapeInto(f[7], member.valueType) ||
      (!member.valueType.empty() && !IsTypeText(member.valueType)) ||
      !ParseList(f[8], member.parameters))
    return false;
  return std::all_of(member.parameters.begin(), member.parameters.end(),
                     [](const std::string& p) { return IsTypeText(p); });
}

}  // namespace

std::string DeclarationsHeader(const std::optional<std::string>& treeName) {
  std::string text(HEADER);
  text += std::to_string(DECLARATIONS_VERSION) + "\n";
  if (treeName) {
    text += "tree";
    AppendField(text, *treeName);
    text += '\n';
  }
  return text;
}

void AppendSourceLines(std::string& text, const TableSource& source) {
  text += "source";
  AppendField(text, source.pagePath);
  AppendField(text, source.path);
  AppendField(text, source.name);
  text += source.named ? "\tnamed\t" : "\twalked\t";
  text += std::to_string(source.lines) + '\t' + std::to_string(source.bytes) + '\t';
  text += source.charset ? CHARSET_WORDS[static_cast<std::size_t>(*source.charset)] : UNREAD;
  AppendField(text, source.declarations.package);
  text += '\n';
  if (!source.declarations.summary.empty()) {
    text += "about";
    AppendField(text, source.declarations.summary);
    text += '\n';
  }
  for (const ImportDeclaration& import : source.declarations.imports) {
    text += "import\t" + std::to_string(import.line) + '\t';
    text += IMPORT_FORMS[(import.isStatic ? 2 : 0) + (import.onDemand ? 1 : 0)];
    AppendField(text, import.name);
    text += '\n';
  }
  for (const TypeDeclaration& type : source.declarations.types) {
    text += "type\t";
    text += TypeKindName(type.kind);
    text += '\t' + std::to_string(type.line) + '\t' + std::to_string(type.endLine) + '\t' +
            std::to_string(type.enclosing);
    AppendFlags(text, type);
    AppendField(text, type.name);
    AppendList(text, type.typeParameters);
    AppendList(text, type.supertypes);
    AppendList(text, type.permitted);
    text += '\n';
  }
  for (const MemberDeclaration& member : source.declarations.members) {
    text += "member\t";
    text += MemberKindName(member.kind);
    text += '\t' + std::to_string(member.type) + '\t' + std::to_string(member.line) + '\t' +
            std::to_string(member.column);
    std::string flags;
    for (const auto& [on, word] : {std::pair{member.isStatic, "static"},
                                   {member.isPrivate, "private"},
                                   {member.isPackage, "package"},
                                   {member.isProtected, "protected"}}) {
      if (!on) continue;
      flags += flags.empty() ? "" : ",";
      flags += word;
    }
    text += '\t';
    text += flags.empty() ? "-" : flags;
    AppendField(text, member.name);
    AppendField(text, member.valueType);
    AppendList(text, member.parameters);
    text += '\n';
  }
}

TableStatus TableReader::Start(std::string_view text) {
  text_ = text;
  number_ = 1;
  lastPage_.clear();
  treeName_.reset();
  status_ = TableStatus::READ;
  problem_.clear();
  const std::size_t end = text_.find('\n');
  if (end == text_.npos || !text_.substr(0, end).starts_with(HEADER))
    return Fail(TableStatus::CORRUPT, "not a javapage declarations table");
  const std::string_view version = text_.substr(HEADER.size(), end - HEADER.size());
  if (version == "1" || version == "2") {
    version_ = version[0] - '0';
  } else if (version == std::to_string(DECLARATIONS_VERSION)) {
    version_ = DECLARATIONS_VERSION;
  } else {
    return Fail(TableStatus::OTHER_VERSION, "a table of version " + std::string(version) +
                                                ", this javapage reads version " +
                                                std::to_string(DECLARATIONS_VERSION));
  }
  text_.remove_prefix(end + 1);
  ++number_;
  if (text_.starts_with("tree\t")) {
    std::vector<std::string_view> f;
    if (!TakeLine(f) || f.size() != 2 || !UnescapeInto(f[1], treeName_.emplace()))
      return Fail(TableStatus::CORRUPT, "line 2 does not parse");
  }
  return status_;
}

bool TableReader::Next(TableSource& source) {
  if (status_ != TableStatus::READ || text_.empty()) return false;
  std::vector<std::string_view> f;
  const std::size_t first = number_;
  source.declarations.Clear();
  source.charset.reset();
  if (!TakeLine(f)) return false;
  if (f[0] != "source" || !ParseSource(f, source) ||
      (!lastPage_.empty() && !(lastPage_ < source.pagePath))) {  // in order, once each
    Fail(TableStatus::CORRUPT, "line " + std::to_string(first) + " does not parse");
    return false;
  }
  lastPage_ = source.pagePath;
  // Its imports and types, up to the next source.
  while (!text_.empty() && !text_.starts_with("source\t")) {
    const std::size_t number = number_;
    if (!TakeLine(f)) return false;
    bool parsed = false;
    if (f[0] == "about") {
      parsed = f.size() == 2 && source.declarations.summary.empty() &&
               source.declarations.imports.empty() && source.declarations.types.empty() &&
               source.declarations.members.empty() &&
               UnescapeInto(f[1], source.declarations.summary) &&
               !source.declarations.summary.empty();
    } else if (f[0] == "import") {
      parsed = ParseImport(f, source.declarations.imports.emplace_back());
    } else if (f[0] == "type") {
      std::vector<TypeDeclaration>& types = source.declarations.types;
      const std::size_t before = types.size();
      // Types come before the members.
      parsed = source.declarations.members.empty() && ParseType(f, before, types.emplace_back());
    } else if (f[0] == "member" && version_ >= 3) {
      Declarations& declarations = source.declarations;
      declarations.members.emplace_back();
      parsed = ParseMember(f, declarations, declarations.members.back());
    }
    if (!parsed) {
      Fail(TableStatus::CORRUPT, "line " + std::to_string(number) + " does not parse");
      return false;
    }
  }
  return true;
}

// The qualified call below reaches the free function that this member's name hides. The fields are
// views into the table's text, not copies.
bool TableReader::TakeLine(std::vector<std::string_view>& fields) {
  std::string_view line;
  if (!javapage::TakeLine(text_, line)) {
    Fail(TableStatus::CORRUPT, "it ends within a line");
    return false;
  }
  fields = SplitFields(line);
  ++number_;
  return true;
}

// Dropping the rest of the text and the tree's name leaves nothing of a bad table to use, and the
// status makes later calls of Next return false.
TableStatus TableReader::Fail(TableStatus status, std::string problem) {
  status_ = status;
  problem_ = std::move(problem);
  treeName_.reset();
  text_ = {};
  return status;
}

}  // namespace javapage
