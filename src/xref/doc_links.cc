#include "xref/doc_links.h"

namespace javapage {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r'; }

bool IsNameByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
         u == '$' || u >= 0x80;
}

bool IsName(std::string_view s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    if (!IsNameByte(c)) return false;
  }
  return true;
}

// Names joined by dots: `p.Outer.Inner`.
bool IsDottedName(std::string_view s) {
  for (std::size_t from = 0;;) {
    const std::size_t dot = s.find('.', from);
    if (!IsName(s.substr(from, dot - from))) return false;
    if (dot == std::string_view::npos) return true;
    from = dot + 1;
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A parameter's type: `Type name` without its name.
std::string_view ParameterType(std::string_view p) {
  int depth = 0;
  for (std::size_t k = p.size(); k-- > 0;) {
    if (p[k] == '>') ++depth;
    if (p[k] == '<') --depth;
    if (depth == 0 && IsBlank(p[k])) {
      const std::string_view after = p.substr(k + 1);
      return IsName(after) ? Trim(p.substr(0, k)) : p;
    }
  }
  return p;
}

// The tag's name at `at` (after its '@'), as javadoc reads one.
std::string_view TagName(std::string_view s, std::size_t at) {
  std::size_t end = at;
  while (end < s.size() && (IsNameByte(s[end]) || s[end] == '.' || s[end] == '-' || s[end] == ':'))
    ++end;
  return s.substr(at, end - at);
}

// Splits the signature `sig` at `column` of `line` as javadoc's reference
// parser does; false where it is no reference this can read.
bool SplitReference(std::string_view sig, std::uint32_t line, std::uint32_t column,
                    DocReferences& out) {
  if (sig.find('/') != std::string_view::npos || sig.find('\\') != std::string_view::npos) {
    return false;  // a module's, or written with an escape
  }
  DocReference ref;
  ref.line = line;
  const std::size_t hash = sig.find('#');
  const std::size_t lparen = sig.find('(', hash == std::string_view::npos ? 0 : hash + 1);
  const auto at = [column](std::size_t k) { return column + static_cast<std::uint32_t>(k); };
  if (hash == std::string_view::npos) {
    if (lparen == std::string_view::npos) {
      ref.qualifier = {sig, column};
    } else {
      ref.member = {sig.substr(0, lparen), column};
    }
  } else {
    if (hash > 0) ref.qualifier = {sig.substr(0, hash), column};
    ref.member = {sig.substr(hash + 1, lparen - (hash + 1)), at(hash + 1)};
    if (ref.member.text.empty()) return false;
  }
  if (!ref.qualifier.text.empty() && !IsDottedName(ref.qualifier.text)) return false;
  if (!ref.member.text.empty() && !IsName(ref.member.text)) return false;
  ref.parametersBegin = ref.parametersEnd = static_cast<std::uint32_t>(out.parameters.size());
  if (lparen != std::string_view::npos) {
    if (sig.find(')', lparen) != sig.size() - 1) return false;
    ref.hasParameters = true;
    std::string_view list = Trim(sig.substr(lparen + 1, sig.size() - lparen - 2));
    int depth = 0;
    std::size_t from = 0;
    for (std::size_t k = 0; !list.empty() && k <= list.size(); ++k) {
      if (k < list.size() && list[k] == '<') ++depth;
      if (k < list.size() && list[k] == '>') --depth;
      if (k == list.size() || (list[k] == ',' && depth == 0)) {
        const std::string_view p = ParameterType(Trim(list.substr(from, k - from)));
        if (p.empty()) {
          out.parameters.resize(ref.parametersBegin);
          return false;
        }
        out.parameters.push_back(p);
        from = k + 1;
      }
    }
    ref.parametersEnd = static_cast<std::uint32_t>(out.parameters.size());
  }
  out.references.push_back(ref);
  return true;
}

// Where the signature from `at` of `s` ends as javadoc ends one: at a
// blank outside parentheses and angles, or at '}'. `depth` counts those
// open; with some open at the line's end (its size returned) it goes on
// into the next line.
std::size_t SignatureEnd(std::string_view s, std::size_t at, int& depth) {
  for (; at < s.size(); ++at) {
    const char c = s[at];
    if (IsBlank(c) && depth == 0) break;
    if (c == '(' || c == '<') ++depth;
    if (c == ')' || c == '>') --depth;
    if (c == '}') break;
  }
  return at;
}

// Reads the reference that starts at `at` of `s`; returns where the
// comment goes on after it. One that goes on into the next line (`depth`
// then nonzero) is begun in `joined`, to be read once it ends.
std::size_t ReadReference(const DocLine& l, std::string_view s, std::size_t at, int& depth,
                          std::string& joined, DocReferences& out) {
  depth = 0;
  const std::size_t end = SignatureEnd(s, at, depth);
  const std::string_view sig = s.substr(at, end - at);
  if (depth > 0 && end == s.size()) {
    joined = sig;
    return end;
  }
  if (depth == 0 && !sig.empty()) {
    SplitReference(sig, l.line,
                   l.column + static_cast<std::uint32_t>(s.data() - l.text.data() + at), out);
  }
  return end;
}

}  // namespace

void FindDocReferences(std::span<const DocLine> lines, DocReferences& out) {
  int literal = 0;  // the braces open in a {@code} or {@literal}
  // A tag whose reference is on a line to come (`{@link` at a line's end),
  // or a reference that goes on into it: its parentheses and angles open.
  enum class Pending : std::uint8_t { NONE, REFERENCE, SEE, SIGNATURE } pending = Pending::NONE;
  int depth = 0;
  std::string joined;  // a signature's lines so far, blanks between
  std::uint32_t joinedLine = 0, joinedColumn = 0;
  // The signature begun on line `l` at `at`: where it starts.
  const auto begun = [&](const DocLine& l, std::string_view s, std::size_t at) {
    joinedLine = l.line;
    joinedColumn = l.column + static_cast<std::uint32_t>(s.data() - l.text.data() + at);
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const DocLine& l = lines[n];
    std::string_view s = l.text;
    if (n == 0 && s.starts_with("/**")) s.remove_prefix(3);
    if (n + 1 == lines.size() && s.ends_with("*/")) s.remove_suffix(2);
    std::size_t i = 0;
    if (n > 0) {
      while (i < s.size() && IsBlank(s[i])) ++i;
      while (i < s.size() && s[i] == '*') ++i;
    }
    bool lineStart = true;
    if (pending == Pending::SIGNATURE) {
      const std::size_t from = i;
      i = SignatureEnd(s, i, depth);
      joined += ' ';
      joined += s.substr(from, i - from);
      if (i == s.size() && depth != 0) continue;
      pending = Pending::NONE;
      lineStart = false;
      if (depth == 0) {
        out.joined.push_back(std::move(joined));
        SplitReference(out.joined.back(), joinedLine, joinedColumn, out);
      }
    } else if (pending != Pending::NONE) {
      while (i < s.size() && IsBlank(s[i])) ++i;
      if (i == s.size()) continue;
      const bool text = pending == Pending::SEE && (s[i] == '"' || s[i] == '<');
      pending = Pending::NONE;
      if (s[i] != '@' && !text) {
        lineStart = false;
        begun(l, s, i);
        i = ReadReference(l, s, i, depth, joined, out);
        if (depth != 0 && i == s.size()) pending = Pending::SIGNATURE;
      }
    }
    while (i < s.size()) {
      const char c = s[i];
      if (literal > 0) {
        if (c == '{') ++literal;
        if (c == '}') --literal;
        ++i;
        continue;
      }
      if (IsBlank(c)) {
        ++i;
        continue;
      }
      // The tag's name, then blanks, then its reference; none on this line:
      // on the next.
      const auto reference = [&](Pending next) {
        while (i < s.size() && IsBlank(s[i])) ++i;
        if (i == s.size()) {
          pending = next;
          return;
        }
        if (next == Pending::SEE && (s[i] == '"' || s[i] == '<')) return;  // text or HTML
        begun(l, s, i);
        i = ReadReference(l, s, i, depth, joined, out);
        if (depth != 0 && i == s.size()) pending = Pending::SIGNATURE;
      };
      if (c == '@' && lineStart) {
        const std::string_view name = TagName(s, i + 1);
        i += 1 + name.size();
        lineStart = false;
        if ((name == "see" || name == "throws" || name == "exception") &&
            (i == s.size() || IsBlank(s[i]))) {
          reference(name == "see" ? Pending::SEE : Pending::REFERENCE);
        }
        continue;
      }
      lineStart = false;
      if (c == '{' && i + 1 < s.size() && s[i + 1] == '@') {
        const std::string_view name = TagName(s, i + 2);
        i += 2 + name.size();
        if (name == "code" || name == "literal") {
          literal = 1;
        } else if ((name == "link" || name == "linkplain") && (i == s.size() || IsBlank(s[i]))) {
          reference(Pending::REFERENCE);
        }
        continue;
      }
      ++i;
    }
  }
}

}  // namespace javapage
