#include "line_properties.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "format/classic.h"
#include "format/emit.h"
#include "format/site.h"
#include "format/palette.h"
#include "highlight/tokens.h"

namespace javapage::fuzz {
namespace {

// The classic scanner's tags; the Java rules add the last, for annotations.
constexpr std::array<FontTag, 6> OPEN_TAGS = {FontOpen(BLUE),   FontOpen(RED),    FontOpen(GREEN),
                                              FontOpen(PURPLE), FontOpen(MAROON), FontOpen(OLIVE)};

constexpr std::array<std::pair<std::string_view, char>, 4> ENTITIES = {
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}}};

// Near the end of the text substr returns a shorter piece, so a cut-off tag or entity compares
// unequal instead of being read past the end. It throws if `at` is beyond the text's size, which
// the loop in Strip rules out.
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

/// `classicLine` with each classic tag written as the site's tag of its
/// kind, in the order of OPEN_TAGS.
std::string AsSpans(std::string_view classicLine) {
  std::string site;
  for (std::size_t i = 0; i < classicLine.size();) {
    std::size_t t = 0;
    while (t < OPEN_TAGS.size() && !StartsWith(classicLine, i, OPEN_TAGS[t].view())) ++t;
    if (t < OPEN_TAGS.size()) {
      site += std::string("<span class=") + "kscnoa"[t] + ">";
      i += OPEN_TAGS[t].view().size();
    } else if (StartsWith(classicLine, i, FontClose())) {
      site += "</span>";
      i += FontClose().size();
    } else {
      site += classicLine[i++];
    }
  }
  return site;
}

}  // namespace

// Unlike assert, this still checks in a build with NDEBUG set.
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
    // Known tags and entities are stepped over whole below, so a > or " met here stands outside
    // any of them.
    Require(c != '>' && c != '"', "a bare > or \" in an output line");
    if (c == '<') {
      std::size_t size = 0;
      const bool modern = rules_ == Rules::MODERN;
      if (StartsWith(out, i, FontClose())) {
        Require(openFonts_ > 0, "a font closed that was never opened");
        // Under the Java rules a font opened after 2 decoded bytes may close only once there are 3
        // or more. The classic rules skip this because a font may have opened on an earlier line,
        // and openedAt_ then counts that line's bytes, not this one's.
        Require(!modern || source.size() > openedAt_, "an empty font");
        --openFonts_;
        size = FontClose().size();
      } else {
        // Leaves out the last entry for the classic rules, so OLIVE has to stay at the end of
        // OPEN_TAGS.
        const std::size_t tags = modern ? OPEN_TAGS.size() : OPEN_TAGS.size() - 1;
        for (std::size_t t = 0; t < tags; ++t) {
          if (StartsWith(out, i, OPEN_TAGS[t].view())) size = OPEN_TAGS[t].view().size();
        }
        Require(size > 0, "a bare < or an unknown tag in an output line");
        Require(!modern || openFonts_ == 0, "a font opened inside another");
        ++openFonts_;
        openedAt_ = source.size();
      }
      i += size;
    } else if (c == '&') {
      std::size_t size = 0;
      // Matching stays at the same & and the whole entity is then skipped, so nothing is decoded
      // twice: &amp;lt; comes back as &lt; and not as <.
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

std::string SiteStrip(std::string_view out) {
  constexpr std::string_view OPEN = "<span class=";
  constexpr std::string_view CLOSE = "</span>";
  std::string source;
  int open = 0;
  for (std::size_t i = 0; i < out.size();) {
    const char c = out[i];
    Require(c != '\n', "a site line holds a line feed");
    Require(c != '>' && c != '"', "a bare > or \" in a site line");
    if (c == '<') {
      if (StartsWith(out, i, CLOSE)) {
        Require(open > 0, "a span closed that was never opened");
        --open;
        i += CLOSE.size();
      } else {
        Require(
            StartsWith(out, i, OPEN) && i + OPEN.size() + 1 < out.size() &&
                std::string_view("kscnoa").find(out[i + OPEN.size()]) != std::string_view::npos &&
                out[i + OPEN.size() + 1] == '>',
            "a bare < or an unknown tag in a site line");
        ++open;
        i += OPEN.size() + 2;
      }
    } else if (c == '&') {
      std::size_t size = 0;
      for (const auto& [entity, decoded] : ENTITIES) {
        if (StartsWith(out, i, entity)) {
          source += decoded;
          size = entity.size();
        }
      }
      Require(size > 0, "a bare & or an unknown entity in a site line");
      i += size;
    } else {
      source += c;
      ++i;
    }
  }
  Require(open == 0, "a span is left open at a site line's end");
  return source;
}

void RunCheck::Line(std::string_view line) {
  const KeywordTable& keywords = Keywords();
  ScanState fresh = state_, appended = state_, byteByByte = state_;
  referenceLine_.clear();
  ScanLineByteByByte(byteByByte, line, keywords, referenceLine_);
  const std::string outLine = ScanLine(fresh, line, keywords);
  std::string prefixed = "<prior>&";
  ScanLine(appended, line, keywords, prefixed);
  outLine_.clear();  // as the run does: the last line's bytes stay behind
  ScanLine(state_, line, keywords, outLine_);
  Require(std::string_view(prefixed).substr(8) == outLine && outLine_.view() == outLine,
          "the output depends on the form of ScanLine or on what its buffer held");

  Require(outLine == referenceLine_.view(), "a fast path differs from the per-byte scan");
  Require(byteByByte.inComment == state_.inComment &&
              byteByByte.inLineComment == state_.inLineComment &&
              byteByByte.inLiteral == state_.inLiteral && byteByByte.inNumber == state_.inNumber &&
              byteByByte.inWord == state_.inWord && byteByByte.word == state_.word &&
              byteByByte.literalOpening == state_.literalOpening,
          "a fast path leaves another state than the per-byte scan");

  Require(markup_.Strip(outLine) == line, "a source byte was lost or altered");

  // The same line in the site format: the same runs, each tag its span.
  ScanState siteByteByByte = siteState_;
  siteReference_.clear();
  ScanLineByteByByte<SiteFormat>(siteByteByByte, line, keywords, siteReference_);
  siteLine_.clear();
  fonts_.AppendOpens<SiteFormat>(siteLine_);
  const std::size_t codeStart = siteLine_.size();
  ScanLineIn<SiteFormat>(siteState_, line, keywords, siteLine_);
  const std::string_view siteCode = siteLine_.view().substr(codeStart);
  Require(siteCode == siteReference_.view(), "a site fast path differs from the per-byte scan");
  Require(siteCode == AsSpans(outLine), "the site scan writes other runs than the classic one");
  Require(siteState_.inComment == state_.inComment && siteState_.inLiteral == state_.inLiteral &&
              siteState_.inNumber == state_.inNumber &&
              siteByteByByte.inComment == state_.inComment &&
              siteByteByByte.inLiteral == state_.inLiteral &&
              siteByteByByte.inNumber == state_.inNumber,
          "the site scan leaves another state than the classic one");
  // With the runs open around it closed, it stands alone and keeps every byte.
  fonts_.Follow<SiteFormat>(siteCode);
  fonts_.AppendCloses<SiteFormat>(siteLine_);
  Require(SiteStrip(siteLine_.view()) == line, "a source byte was lost in the site format");
  Require(static_cast<int>(fonts_.depth()) == markup_.openFonts(),
          "the site format follows other fonts than are open");
  Require(static_cast<int>(fonts_.depth()) == OpenFontCount(state_),
          "the fonts open differ from the state's count");
  Require(fonts_.depth() <= 3, "the classic rules nest deeper than the site format remembers");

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

namespace javapage::fuzz {

void ModernRunCheck::Line(std::string_view line) {
  fresh_ = state_;
  ModernScanState fresh = state_, plain = state_;
  const std::string outLine = ScanLineModern(fresh, line);
  OutBuffer plainLine;
  plainLine.Append("<prior>&");
  ScanLineModernPlain(plain, line, plainLine);
  outLine_.clear();  // as the run does: the last line's bytes stay behind
  ScanLineModern(state_, line, outLine_);
  Require(outLine_.view() == outLine, "the output depends on the form of ScanLineModern");
  Require(plainLine.view().substr(8) == outLine, "the fast paths and the plain form differ");

  Require(markup_.Strip(outLine) == line, "a source byte was lost or altered");
  Require(markup_.openFonts() == 0, "a font is left open at the line end");

  // The tokens, formatted, are the scan's output in either format, and
  // every token is whole text of the line.
  ModernScanState tokenState = fresh_;
  OutBuffer formatted;
  RunWriter<ClassicFormat> writer(formatted);
  struct Checked final : TokenSink {
    TokenSink& next;
    std::string joined;
    explicit Checked(TokenSink& to) : next(to) {}
    void Add(Token kind, std::string_view text) override {
      Require(!text.empty(), "an empty token");
      joined += text;
      next.Add(kind, text);
    }
  } checked(writer);
  ScanTokensModern(tokenState, line, checked);
  Require(checked.joined == line, "the tokens are not the line");
  Require(formatted.view() == outLine, "the tokens, formatted, differ from the scan");
  Require(tokenState.inBlockComment == state_.inBlockComment &&
              tokenState.inTextBlock == state_.inTextBlock,
          "the tokens' state differs from the scan's");
  ModernScanState siteState = fresh_, siteTokenState = fresh_;
  OutBuffer siteLine, siteFormatted;
  ScanLineModernIn<SiteFormat>(siteState, line, siteLine);
  RunWriter<SiteFormat> siteWriter(siteFormatted);
  ScanTokensModern(siteTokenState, line, siteWriter);
  Require(siteLine.view() == siteFormatted.view(), "the site scan differs from its tokens");
  Require(SiteStrip(siteLine.view()) == line, "a source byte was lost in the site format");
  fresh_ = state_;
  Require(!(state_.inBlockComment && state_.inTextBlock), "a comment and a text block at once");
  for (const ModernScanState* other : {&fresh, &plain}) {
    Require(
        other->inBlockComment == state_.inBlockComment && other->inTextBlock == state_.inTextBlock,
        "the state depends on the form of ScanLineModern");
  }
}

}  // namespace javapage::fuzz
