// The line scanner, line by line with its state carried, against exact output.
#include "highlight/classic_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_marks.h"
#include "highlight/keywords.h"
#include "util/out_buffer.h"

namespace javapage {
namespace {

// Checks the scanner in two ways: against exact expected markup, and against the per-byte scanner
// on generated lines. A ScanCase pairs input lines with their coloured output, one for one, and
// all lines of a case run through one ScanState, so what one line leaves open colours the next.
// The expected text is written in short marks, which Tags turns into the form ScanLine gives. The
// generated lines need no expected text: both scanners start from the same state, and their output
// and state are compared after each line.
struct ScanCase {
  const char* name;
  std::vector<std::string> in;
  std::vector<std::string> out;
};

class ScanLineTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanLineTest, ProducesExactLines) {
  KeywordTable keywords;
  LoadKeywords(keywords);
  // Made once per case, not per line: in BlockCommentSpansLines the second line is coloured as a
  // comment only because the first left its mark here.
  ScanState state;
  const ScanCase& c = GetParam();
  // Fatal, because the loop is bounded by the input and would index past the end of a shorter
  // output list.
  ASSERT_EQ(c.in.size(), c.out.size());
  for (std::size_t i = 0; i < c.in.size(); ++i) {
    EXPECT_EQ(ScanLine(state, c.in[i], keywords), Tags(c.out[i])) << "line " << i + 1;
  }
  // Whatever the lines did, no word is left open after a line.
  EXPECT_FALSE(state.inWord);
  EXPECT_TRUE(state.word.empty());
  // Holds even where the literal itself is left open, as at the end of EitherQuoteEndsLiteral.
  EXPECT_FALSE(state.literalOpening);
}

// The order of tags is part of each case. In KeywordInsideNumber, "1do;" opens the number font,
// nests the keyword and the operator in it, and closes it last, hence the two closing marks at the
// end. HighByteClosesNumber splits its input into two string literals because a hex escape takes
// every hex digit that follows it, and would swallow the 2.
const ScanCase SCAN_CASES[] = {
    // Words, keywords and the characters that end them.
    {"KeywordAssignmentNumber", {"int x = 5;"}, {"{B}int{/} x {M}={/} {P}5{/}{M};{/}"}},
    {"DollarAndDotEndWords", {"if$do a.new"}, {"{B}if{/}${B}do{/} a.{B}new{/}"}},
    {"KeywordKeepsItsCase",
     {"Public NULL Class String"},
     {"{B}Public{/} {B}NULL{/} {B}Class{/} String"}},
    {"PrefixOfKeywordIsPlain", {"integer iffy nullable in"}, {"integer iffy nullable in"}},
    {"TabAndHighByteEndWords", {"int\tx\x80new\xFF"}, {"{B}int{/}\tx\x80{B}new{/}\xFF"}},
    {"UnderscoreAndDigitsContinueWord", {"_if if_ if2"}, {"_if if_ if2"}},
    {"OthersPassUncoloured", {"a?b@c\\d`e~f.g$h"}, {"a?b@c\\d`e~f.g$h"}},
    {"EmptyLine", {""}, {""}},
    {"LoneCrIsOrdinary", {"a\rb"}, {"a\rb"}},

    // Numbers: the font stays open over identifier characters.
    {"HexNumberClosesAtLineEnd", {"0x1F;"}, {"{P}0x1F{M};{/}{/}"}},
    {"SuffixLetterAfterNumber", {"10L"}, {"{P}10{/}L"}},
    {"KeywordInsideNumber", {"1do;"}, {"{P}1{B}do{/}{M};{/}{/}"}},
    {"NumberFontSpansLineEndAfterWord", {"x=1.5e3f", " y"}, {"x{M}={/}{P}1{/}.{P}5e3f", "{/} y"}},
    {"XNeverClosesNumber", {"123abc x", "y"}, {"{P}123abc x", "{/}y"}},
    {"NumberOpenAcrossLinesClosedByOperator", {"0x1F", ";"}, {"{P}0x1F", "{/}{M};{/}"}},
    {"HighByteClosesNumber",
     {"1\xE9"
      "2"},
     {"{P}1{/}\xE9{P}2{/}"}},
    {"NumberBeforeLineComment", {"1//c"}, {"{P}1{/}{G}//c{/}"}},
    {"NumberCheckRunsInsideComment", {"1a//x"}, {"{P}1a{G}/{/}/x{/}"}},

    // Operators: each character its own tags, with entities.
    {"OperatorsWithEntities", {"a<=b&&c"}, {"a{M}&lt;{/}{M}={/}b{M}&amp;{/}{M}&amp;{/}c"}},
    {"EveryOperatorCharacter",
     {"!%&()*+,-:;<=>[]^{|}"},
     {"{M}!{/}{M}%{/}{M}&amp;{/}{M}({/}{M}){/}{M}*{/}{M}+{/}{M},{/}{M}-{/}{M}:{/}"
      "{M};{/}{M}&lt;{/}{M}={/}{M}&gt;{/}{M}[{/}{M}]{/}{M}^{/}{M}{{/}{M}|{/}{M}}{/}"}},
    {"SlashAsOperator", {"a/b /"}, {"a{M}/{/}b {M}/{/}"}},

    // Comments.
    {"LineCommentWithEntity", {"x; // a<b"}, {"x{M};{/} {G}// a&lt;b{/}"}},
    {"LineCommentEndsWithLine", {"// a /*", "b"}, {"{G}// a /*{/}", "b"}},
    {"BlockCommentSpansLines", {"/* a", "b */ c"}, {"{G}/* a", "b */{/} c"}},
    {"BlockCommentOpensAndClosesAtOnce", {"/*/ x"}, {"{G}/*/{/} x"}},
    {"StarSlashStarOutsideComment", {"a */* b"}, {"a {M}*{/}{G}/{/}{M}*{/} b"}},
    {"StarAndSlashOnDifferentLines", {"/* a *", "/ b */ c"}, {"{G}/* a *", "/ b */{/} c"}},
    {"EmptyLineInsideComment", {"/*", "", "*/"}, {"{G}/*", "", "*/{/}"}},
    {"NothingColouredInsideComment", {"/* int 5 'q' # + */"}, {"{G}/* int 5 'q' # + */{/}"}},
    {"CommentThenLiteral",
     {"/* # \"q */ \"// x\""},
     {"{G}/* # &quot;q */{/} {R}&quot;// x&quot;{/}"}},
    {"UnterminatedCommentStaysOpen", {"/* open"}, {"{G}/* open"}},

    // Literals.
    {"CharacterLiteral", {"c = 'x';"}, {"c {M}={/} {R}'x'{/}{M};{/}"}},
    {"EscapedQuotes",
     {"\"a\\\"b\" \"c\\\\\""},
     {"{R}&quot;a\\&quot;b&quot;{/} {R}&quot;c\\\\&quot;{/}"}},
    {"OnlyTwoBytesBeforeQuoteCount", {"\"\\\\\\\"\""}, {"{R}&quot;\\\\\\&quot;{/}{R}&quot;"}},
    {"EitherQuoteEndsLiteral", {"\"it's\" x"}, {"{R}&quot;it'{/}s{R}&quot; x"}},
    {"LiteralSpansLines",
     {"x = \"abc", "int 5\";"},
     {"x {M}={/} {R}&quot;abc", "int 5&quot;{/}{M};{/}"}},
    {"EscapedQuoteOutsideLiteral", {"\\\"x"}, {"\\&quot;x"}},
    {"SlashInsideLiteralIsText", {"\"a//b/*c\""}, {"{R}&quot;a//b/*c&quot;{/}"}},

    // The hash sign.
    {"Hash", {"#define X"}, {"{B}#{/}define X"}},
};

// The case's name becomes the test's name, so names must be unique and made of characters
// GoogleTest accepts there, without blanks or dashes.
INSTANTIATE_TEST_SUITE_P(Cases, ScanLineTest, ::testing::ValuesIn(SCAN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// Covers the overload that writes into a caller's string: what the string held must stay in front.
// The keyword is the last thing on its line, so it must be written out by the end of the line,
// with no later character to end it. The suite name does not clash with the fixture's, whose tests
// are registered under the Cases/ prefix.
TEST(ScanLineTest, AppendsToExistingOutput) {
  KeywordTable keywords;
  LoadKeywords(keywords);
  ScanState state;
  std::string outLine = "kept:";
  ScanLine(state, "int", keywords, outLine);
  EXPECT_EQ(outLine, Tags("kept:{B}int{/}"));
}

// ScanLine takes sixteen bytes at a time where it can; ScanLineByteByByte is
// the per-byte action alone. They must agree on every line, in output and
// state, whatever byte sits at whatever offset and in whatever state.
struct StartState {
  const char* name;
  ScanState state;
};

// Sets just what a line can hand to the next. A word and a line comment both end with their line,
// so they keep their defaults.
ScanState StartingIn(bool inComment, bool inLiteral, bool inNumber) {
  ScanState state;
  state.inComment = inComment;
  state.inLiteral = inLiteral;
  state.inNumber = inNumber;
  return state;
}

const StartState START_STATES[] = {
    {"code", StartingIn(false, false, false)},
    {"block comment", StartingIn(true, false, false)},
    {"literal", StartingIn(false, true, false)},
    {"number", StartingIn(false, false, true)},
};

// Returns void because the fatal assertions need it. A failure ends this call alone, and the
// caller's loops go on to the next line.
void ExpectSameAsByteByByte(const ScanState& start, const std::vector<std::string>& lines,
                            const std::string& what) {
  // Built once and shared, since the byte sweep alone comes here 138,720 times (4 states, 4
  // fillers, 34 offsets, 255 bytes). The lambda lets the table be const after loading.
  static const KeywordTable keywords = [] {
    KeywordTable table;
    LoadKeywords(table);
    return table;
  }();
  ScanState fast = start, slow = start;
  for (const std::string& line : lines) {
    OutBuffer fastOut, slowOut;
    ScanLine(fast, line, keywords, fastOut);
    ScanLineByteByByte(slow, line, keywords, slowOut);
    ASSERT_EQ(fastOut.view(), slowOut.view()) << what << ", line " << line;
    // State is compared as well as output, because a wrong flag may not show until a later line.
    ASSERT_TRUE(fast.inComment == slow.inComment && fast.inLineComment == slow.inLineComment &&
                fast.inLiteral == slow.inLiteral && fast.inNumber == slow.inNumber &&
                fast.inWord == slow.inWord && fast.word == slow.word)
        << what << ", line " << line;
  }
}

TEST(ScanLineFastPathTest, EveryByteAtEveryOffsetInEveryState) {
  for (const StartState& start : START_STATES) {
    // Each filler puts the byte in other company: a letter continues words, a blank ends them, a
    // digit opens a number, and a star can pair with a slash to open or close a comment.
    for (const char* filler : {"a", " ", "1", "*"}) {
      // Offsets 0 to 33 cover each place in two chunks of sixteen and the start of a third. With
      // stars as filler and a slash at offset 16, the star of the closing pair is the last byte of
      // one chunk and the slash the first of the next.
      for (std::size_t offset = 0; offset < 34; ++offset) {
        // An int, as an unsigned char would wrap before 256 and the loop would not end.
        for (int byte = 1; byte < 256; ++byte) {
          std::string line(offset, *filler);
          line += static_cast<char>(byte);
          // These bytes show what the tested byte opened, ended or joined.
          line += std::string(3, *filler);
          ExpectSameAsByteByByte(start.state, {line},
                                 std::string(start.name) + ", byte " + std::to_string(byte) +
                                     " at " + std::to_string(offset) + " after '" + filler + "'");
        }
      }
    }
  }
}

TEST(ScanLineFastPathTest, TokensAcrossChunkEdges) {
  // Each fragment at every offset around one and two chunk edges, on one
  // line and split over two.
  const std::vector<std::string> fragments = {
      "int",        "synchronized", "Public",
      "integer",    "if_x",         "x1if",
      "0x1F;",      "10L",          "123abc x",
      "1.5e3f",     "a<=b&&c",      "a/b /",
      "x; // a<b",  "/* a */ b",    "/*/ x",
      "a */* b",    "\"a\\\"b\"",   "\"c\\\\\"",
      "'x'",        "\"it's\" x",   "#define",
      "\\\"x",      "1//c",         "1a//x",
      "x = \"abc",  "int 5\";",     "/* # \"q */ \"// x\"",
      "if$do",      "a.new",        "while(x)",
      "abstractly", "_private_",    "IF NULL",
  };
  for (const StartState& start : START_STATES) {
    for (const std::string& fragment : fragments) {
      for (std::size_t offset = 0; offset < 40; ++offset) {
        const std::string what =
            std::string(start.name) + ", '" + fragment + "' at " + std::to_string(offset);
        // The fragment starts at offset + 1, so at offset 14 "int" has its first letter in one
        // chunk and the rest in the next. The second copy meets whatever state the first left, at
        // another place in its chunk.
        const std::string line = std::string(offset, 'x') + " " + fragment + " " + fragment;
        ExpectSameAsByteByByte(start.state, {line}, what);
        // Here the fragment ends with its line and the next line starts with it again. After an
        // opening quote, as in x = "abc, the second line begins inside the literal and its own
        // quote closes it.
        ExpectSameAsByteByByte(start.state, {std::string(offset, ' ') + fragment, fragment}, what);
      }
    }
  }
}

TEST(ScanLineFastPathTest, TableWithALongWordIsScannedByteByByte) {
  // A keyword longer than a chunk: the chunked path cannot find it.
  KeywordTable keywords;
  keywords.Add("if");
  // Twenty-two characters, against sixteen in a chunk. The short keyword beside it must still be
  // found with such a table.
  keywords.Add("aVeryLongKeywordIndeed");
  ScanState state;
  EXPECT_EQ(ScanLine(state, "x = aVeryLongKeywordIndeed if;", keywords),
            Tags("x {M}={/} {B}aVeryLongKeywordIndeed{/} {B}if{/}{M};{/}"));
}

}  // namespace
}  // namespace javapage
