// Well-formed UTF-8, and the check that sends a line to the site text pass.
#include "format/site_text.h"

#include <gtest/gtest.h>

#include <string>

namespace javapage {
namespace {

TEST(SiteTextTest, IsValidUtf8) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii, longer than sixteen bytes", true},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € 😀
      {"\xC0\xAF", false},                             // overlong '/'
      {"\xE0\x80\xAF", false},                         // overlong, three bytes
      {"\xED\xA0\x80", false},                         // a surrogate
      {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"abcdefghijklmnopq\xC3", false},  // cut short at the end
      {"\xC3(", false},
      {"\xE9t\xE9", false},  // windows-1252
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidUtf8(text), valid) << text;
}

TEST(SiteTextTest, NeedsSiteTextFindsEveryByteItChanges) {
  // Each byte, alone and at each place in a line longer than a chunk.
  for (SourceCharset charset :
       {SourceCharset::UTF8, SourceCharset::WINDOWS_1252, SourceCharset::ISO_8859_1}) {
    for (int c = 0; c < 256; ++c) {
      const char byte = static_cast<char>(c);
      OutBuffer changed;
      AppendSiteText(std::string(1, byte), charset, changed);
      // 0xC2 changes in UTF-8 before a continuation byte of a C1 control.
      const bool changes =
          changed.view() != std::string(1, byte) || (c == 0xC2 && charset == SourceCharset::UTF8);
      for (std::size_t at : {0, 5, 16, 31, 39}) {
        std::string line(40, 'x');
        line[at] = byte;
        EXPECT_EQ(NeedsSiteText(line, charset), changes) << c << " at " << at;
      }
    }
  }
}

// Read as UTF-8 though it is not (--charset=utf-8): each byte of no valid
// character becomes U+FFFD, valid characters stay, so the page is valid.
TEST(SiteTextTest, BytesOfNoCharacterInUtf8BecomeReplacements) {
  const std::string R = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xE9 x", "caf" + R + " x"},                 // Latin-1 byte
      {"\xC3\xA9\xE9", "\xC3\xA9" + R},                // valid, then not
      {"\xE2\x82", R + R},                             // cut short
      {"\xC0\xAF", R + R},                             // overlong
      {"\xED\xA0\x80", R + R + R},                     // surrogate
      {"\xC2\x85", R},                                 // C1 control
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 ok"},  // valid, kept
  };
  for (const auto& [line, text] : cases) {
    std::string padded = std::string(20, 'x') + line;  // past a chunk too
    OutBuffer out;
    AppendSiteText(padded, SourceCharset::UTF8, out);
    EXPECT_EQ(out.view(), std::string(20, 'x') + text) << line;
    EXPECT_EQ(NeedsSiteText(padded, SourceCharset::UTF8), line != text) << line;
    EXPECT_TRUE(IsValidUtf8(out.view())) << line;
  }
}

// The nine bidirectional controls become their code points; their
// neighbours stay. In a single-byte charset the bytes are no controls.
TEST(SiteTextTest, BidirectionalControlsAreShownNotApplied) {
  const std::pair<std::string, std::string> cases[] = {
      {"\xE2\x80\xAA", "U+202A"}, {"\xE2\x80\xAB", "U+202B"}, {"\xE2\x80\xAC", "U+202C"},
      {"\xE2\x80\xAD", "U+202D"}, {"\xE2\x80\xAE", "U+202E"}, {"\xE2\x81\xA6", "U+2066"},
      {"\xE2\x81\xA7", "U+2067"}, {"\xE2\x81\xA8", "U+2068"}, {"\xE2\x81\xA9", "U+2069"},
  };
  for (const auto& [control, code] : cases) {
    const std::string line = std::string(20, 'x') + control + "y";
    OutBuffer out;
    AppendSiteText(line, SourceCharset::UTF8, out);
    EXPECT_EQ(out.view(), std::string(20, 'x') + "\xE2\x9F\xA8" + code + "\xE2\x9F\xA9y") << code;
    EXPECT_TRUE(NeedsSiteText(line, SourceCharset::UTF8)) << code;
    BidiCheck whole, pieces;
    whole.Feed(line);
    for (const char c : line) pieces.Feed({&c, 1});
    EXPECT_TRUE(whole.found()) << code;
    EXPECT_TRUE(pieces.found()) << code;
  }
  for (const std::string kept : {"\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\xA5", "\xE2\x81\xAA",
                                 "\xE2\x80\x94", "\xE2\x80"}) {
    OutBuffer out;
    AppendSiteText(kept + "\xE2\x82\xAC", SourceCharset::UTF8, out);
    if (kept.size() == 3) {
      EXPECT_EQ(out.view(), kept + "\xE2\x82\xAC");
    }
    BidiCheck check;
    for (const char c : kept + "\xE2\x80") check.Feed({&c, 1});
    EXPECT_FALSE(check.found());
  }
  OutBuffer latin;
  AppendSiteText("\xE2\x80\xAE", SourceCharset::WINDOWS_1252, latin);
  EXPECT_EQ(latin.view(), "\xC3\xA2\xE2\x82\xAC\xC2\xAE");
}

}  // namespace
}  // namespace javapage
