#include "line_properties.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "highlight/palette.h"

namespace javapage::fuzz {
namespace {

constexpr std::array<FontTag, 5> OPEN_TAGS = {FontOpen(BLUE), FontOpen(RED), FontOpen(GREEN),
                                              FontOpen(PURPLE), FontOpen(MAROON)};

constexpr std::array<std::pair<std::string_view, char>, 4> ENTITIES = {
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}};

bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

const KeywordTable& Keywords() {  // filled once
  static const KeywordTable keywords = [] {
    KeywordTable table;
    LoadKeywords(table);
    return table;
  }();
  return keywords;
}

}  // namespace

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

std::string MarkupCheck::Strip(std::string_view out) {
  std::string source;
  for (std::size_t i = 0; i < out.size();) {
    const char c = out[i];
    Require(c != '\n', "an output line holds a line feed");
    Require(c != '>' && c != '"', "a bare > or \" in an output line");
    if (c == '<') {
      std::size_t size = 0;
      if (StartsWith(out, i, FontClose())) {
        Require(openFonts_ > 0, "a font closed that was never opened");
        --openFonts_;
        size = FontClose().size();
      } else {
        for (const FontTag& tag : OPEN_TAGS) {
          if (StartsWith(out, i, tag.view())) size = tag.view().size();
        }
        Require(size > 0, "a bare < or an unknown tag in an output line");
        ++openFonts_;
      }
      i += size;
    } else if (c == '&') {
      std::size_t size = 0;
      for (const auto& [entity, decoded] : ENTITIES) {
        if (StartsWith(out, i, entity)) {
          source += decoded;
          size = entity.size();
        }
      }
      Require(size > 0, "a bare & or an unknown entity in an output line");
      i += size;
    } else {
      source += c;
      ++i;
    }
  }
  return source;
}

void RunCheck::Line(std::string_view line) {
  const KeywordTable& keywords = Keywords();
  ScanState fresh = state_, appended = state_;
  const std::string outLine = ScanLine(fresh, line, keywords);
  std::string prefixed = "<prior>&";
  ScanLine(appended, line, keywords, prefixed);
  outLine_.clear();  // as the run does: the last line's bytes stay behind
  ScanLine(state_, line, keywords, outLine_);
  Require(std::string_view(prefixed).substr(8) == outLine && outLine_.view() == outLine,
          "the output depends on the form of ScanLine or on what its buffer held");

  Require(markup_.Strip(outLine) == line, "a source byte was lost or altered");

  const ScanState& s = state_;
  Require(!s.inWord && s.word.empty(), "a word is still open after its line");
  Require(!s.inLineComment && !s.literalOpening, "a line's flags outlive it");
  Require(markup_.openFonts() == s.inComment + s.inLiteral + s.inNumber,
          "the open fonts do not match the state");
  for (const ScanState* other : {&fresh, &appended}) {
    Require(other->inComment == s.inComment && other->inLiteral == s.inLiteral &&
                other->inNumber == s.inNumber,
            "the state depends on the form of ScanLine");
  }
}

}  // namespace javapage::fuzz
