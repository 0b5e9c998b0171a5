#include "format/site.h"

#include <cstring>

#include "format/classic.h"

namespace javapage {

void AppendSiteLineStart(OutBuffer& out, std::uint64_t number) {
  char digits[20];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  const std::string_view n(first, static_cast<std::size_t>(digits + sizeof digits - first));
  out.Append("<span id=L");
  out.Append(n);
  out.Append("><a href=#L");
  out.Append(n);
  out.Append(" aria-label=\"line ");
  out.Append(n);
  out.Append("\" tabindex=-1></a>");
}

std::size_t FontStack::Tag(std::string_view tag, Token& kind, bool& opens) const {
  if (tag.starts_with(ClassicFormat::CLOSE)) {
    opens = false;
    return ClassicFormat::CLOSE.size();
  }
  opens = true;
  // The classic kinds in the order of ClassicFormat::OPEN; BLUE is KEYWORD.
  for (Token k : {Token::KEYWORD, Token::STRING, Token::COMMENT, Token::NUMBER, Token::OPERATOR,
                  Token::ANNOTATION}) {
    const std::string_view open = OpenTag<ClassicFormat>(k);
    if (tag.starts_with(open)) {
      kind = k;
      return open.size();
    }
  }
  // No other tag is written; kept as text, it cannot be lost.
  opens = false;
  kind = Token::PLAIN;
  return 0;
}

void FontStack::Push(Token kind) {
  if (depth_ < ROOM) kinds_[depth_] = kind;
  ++depth_;
}

bool FontStack::Pop() {
  if (depth_ == 0) return false;
  --depth_;
  return true;
}

void FontStack::AppendAsSite(std::string_view classicLine, OutBuffer& out) {
  for (std::size_t k = 0; k < depth_ && k < ROOM; ++k) out.Append(OpenTag<SiteFormat>(kinds_[k]));
  std::size_t done = 0;
  for (std::size_t i = classicLine.find('<'); i != std::string_view::npos;
       i = classicLine.find('<', i)) {
    Token kind = Token::PLAIN;
    bool opens = false;
    const std::size_t size = Tag(classicLine.substr(i), kind, opens);
    if (size == 0) {
      ++i;
      continue;
    }
    out.Append(classicLine.substr(done, i - done));
    if (opens) {
      Push(kind);
      out.Append(OpenTag<SiteFormat>(kind));
    } else if (Pop()) {
      out.Append(SiteFormat::CLOSE);
    }
    i += size;
    done = i;
  }
  out.Append(classicLine.substr(done));
  for (std::size_t k = 0; k < depth_; ++k) out.Append(SiteFormat::CLOSE);
}

void FontStack::Follow(std::string_view classicLine) {
  for (std::size_t i = classicLine.find('<'); i != std::string_view::npos;
       i = classicLine.find('<', i)) {
    Token kind = Token::PLAIN;
    bool opens = false;
    const std::size_t size = Tag(classicLine.substr(i), kind, opens);
    if (size == 0) {
      ++i;
      continue;
    }
    if (opens) {
      Push(kind);
    } else {
      Pop();
    }
    i += size;
  }
}

void FontStack::AppendClassicCloses(OutBuffer& out) const {
  for (std::size_t k = 0; k < depth_; ++k) out.Append(ClassicFormat::CLOSE);
}

void FontStack::AppendClassicOpens(OutBuffer& out) const {
  for (std::size_t k = 0; k < depth_ && k < ROOM; ++k)
    out.Append(OpenTag<ClassicFormat>(kinds_[k]));
}

}  // namespace javapage
