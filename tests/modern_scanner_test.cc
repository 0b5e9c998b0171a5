// The Java-rules scanner, line by line with its state carried, against exact
// output: the cases where the classic rules go wrong, and the rules chosen
// for the contextual words.
#include "highlight/modern_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font_marks.h"
#include "highlight/tokens.h"

namespace javapage {
namespace {

// Runs the Java-rules scanner over short pieces of source and compares its results with exact
// expected text. A table of cases drives one parameterised test, which feeds the lines of a case
// in order to two forms of the scanner, each with its own state, and wants the same output from
// both. Two further tests stand outside the table: one shows that output is appended to the buffer
// given, the other reads the scanner's tokens through a sink that spells them as text.
struct ModernCase {
  // Becomes part of the test's name, so GoogleTest needs it to be unique and made of letters,
  // digits and underscores only.
  const char* name;
  // One element a line, without its line end. The expected lines match them by index and use short
  // marks such as {B} and {/}, which Tags turns into the font tags.
  std::vector<std::string> in;
  std::vector<std::string> out;
};

class ScanLineModernTest : public ::testing::TestWithParam<ModernCase> {};

TEST_P(ScanLineModernTest, ProducesExactLines) {
  const ModernCase& c = GetParam();
  // The loop indexes both lists by the input's length, so a case with too few expected lines must
  // stop here.
  ASSERT_EQ(c.in.size(), c.out.size());
  // One state for each form of the scanner, both kept for the whole case. With a shared state the
  // second form would start from where the first had left the line, for example already inside a
  // comment which that same line opens.
  ModernScanState state, plainState;
  for (std::size_t i = 0; i < c.in.size(); ++i) {
    EXPECT_EQ(ScanLineModern(state, c.in[i]), Tags(c.out[i])) << "line " << i + 1;
    // Made anew for each line, because view gives all that the buffer holds and the comparison is
    // with one line.
    OutBuffer plain;
    ScanLineModernPlain(plainState, c.in[i], plain);
    EXPECT_EQ(plain.view(), Tags(c.out[i])) << "line " << i + 1 << ", byte by byte";
  }
}

// The inputs are C++ literals, so take off one layer of escapes before reading them.
// EscapedBackslashThenEscapedQuote, for one, scans a quote, an escaped backslash, an escaped quote
// and the closing quote, after which the plus sign is an operator again. Each operator byte gets a
// font of its own, so an arrow is two runs. Contextual words depend on what stands around them:
// var is BLUE before the name x but plain before an equals sign, a dot or instanceof.
const ModernCase MODERN_CASES[] = {
    // Literals end at their own quote; a backslash escapes one byte.
    {"ApostropheInString",
     {"s = \"Couldn't find\"; // ok"},
     {"s {M}={/} {R}&quot;Couldn't find&quot;{/}{M};{/} {G}// ok{/}"}},
    {"EscapedBackslashThenEscapedQuote",
     {"\"\\\\\\\"\" + x"},
     {"{R}&quot;\\\\\\&quot;&quot;{/} {M}+{/} x"}},
    {"EscapedBackslashEndsString", {"\"\\\\\" + x"}, {"{R}&quot;\\\\&quot;{/} {M}+{/} x"}},
    {"EscapedApostrophe", {"c = '\\'';"}, {"c {M}={/} {R}'\\''{/}{M};{/}"}},
    {"QuoteInCharacter", {"'\"' + '\\\\'"}, {"{R}'&quot;'{/} {M}+{/} {R}'\\\\'{/}"}},
    {"AdjacentLiteralsKeptApart", {"\"a\"\"b\""}, {"{R}&quot;a&quot;{/}{R}&quot;b&quot;{/}"}},
    {"UnterminatedStringEndsWithItsLine",
     {"s = \"abc", "int x;"},
     {"s {M}={/} {R}&quot;abc{/}", "{B}int{/} x{M};{/}"}},
    {"BackslashAtLineEndEndsString", {"s = \"abc\\", "x"}, {"s {M}={/} {R}&quot;abc\\{/}", "x"}},
    {"UnterminatedCharacterEndsWithItsLine", {"c = 'x", "y"}, {"c {M}={/} {R}'x{/}", "y"}},
    {"CrEndsStringAndLineComment", {"\"a\rb\" // c\rd"}, {"{R}&quot;a{/}\rb{R}&quot; // c{/}\rd"}},
    {"CrEndsLineComment", {"x; // c\ry"}, {"x{M};{/} {G}// c{/}\ry"}},
    {"EntitiesInLiterals",
     {"\"<a href=\\\"&\\\">\""},
     {"{R}&quot;&lt;a href=\\&quot;&amp;\\&quot;&gt;&quot;{/}"}},

    // Text blocks span lines; the font is closed at each line end and
    // opened again at the start of the next line.
    {"TextBlockWithQuotes",
     {"String s = \"\"\"", "    \"quoted\" and \"\"", "", "    \\\"\"\" it's\"\"\";", "int x;"},
     {"String s {M}={/} {R}&quot;&quot;&quot;{/}", "{R}    &quot;quoted&quot; and &quot;&quot;{/}",
      "", "{R}    \\&quot;&quot;&quot; it's&quot;&quot;&quot;{/}{M};{/}", "{B}int{/} x{M};{/}"}},
    {"TextBlockHoldsCommentsAndApostrophes",
     {"\"\"\"", "// not a comment */ 'x", "\"\"\" // one"},
     {"{R}&quot;&quot;&quot;{/}", "{R}// not a comment */ 'x{/}",
      "{R}&quot;&quot;&quot;{/} {G}// one{/}"}},
    {"QuotesNotSplitByLineEnd",
     {"\"\"\"", "a\"\"", "\"b\"\"\""},
     {"{R}&quot;&quot;&quot;{/}", "{R}a&quot;&quot;{/}", "{R}&quot;b&quot;&quot;&quot;{/}"}},

    // Comments.
    {"CommentAfterStringHoldingSlashes",
     {"s = \"http://x/*\"; // note"},
     {"s {M}={/} {R}&quot;http://x/*&quot;{/}{M};{/} {G}// note{/}"}},
    {"BlockCommentOverLines",
     {"a /* b", "", "c */ d /* e */ f"},
     {"a {G}/* b{/}", "", "{G}c */{/} d {G}/* e */{/} f"}},
    {"SlashStarSlashOpensOnly", {"/*/ x", "*/"}, {"{G}/*/ x{/}", "{G}*/{/}"}},
    {"EmptyBlockComment", {"/**/x"}, {"{G}/**/{/}x"}},
    {"StarSlashSplitByLineEnd", {"/* a *", "/ b */"}, {"{G}/* a *{/}", "{G}/ b */{/}"}},
    {"QuoteInComment", {"/* it's \"x\" */ 'y'"}, {"{G}/* it's &quot;x&quot; */{/} {R}'y'{/}"}},

    // Reserved words in exact letter case.
    {"OnlyExactCaseIsReserved",
     {"Class<?> c = Long.class; Public NULL"},
     {"Class{M}&lt;{/}?{M}&gt;{/} c {M}={/} Long.{B}class{/}{M};{/} Public NULL"}},
    {"WordsBeyondTheClassicFifty",
     {"assert e; enum E; strictfp goto const"},
     {"{B}assert{/} e{M};{/} {B}enum{/} E{M};{/} {B}strictfp{/} {B}goto{/} {B}const{/}"}},
    {"Utf8Identifier",
     {"int gr\xC3\xB6\xC3\x9F"
      "e = new\xC3\xA9;"},
     {"{B}int{/} gr\xC3\xB6\xC3\x9F"
      "e {M}={/} new\xC3\xA9{M};{/}"}},
    {"DollarAndUnderscoreInWords", {"$if if_ _ a$b"}, {"$if if_ _ a$b"}},

    // Numbers, each one whole token.
    {"Numbers",
     {"10L 0x1F 0xFFL 0b1010 1_000_000 1.5 .5e-3f 0x1.8p1 1e10 2f 3D 1. 07 0x.8P-2d"},
     {"{P}10L{/} {P}0x1F{/} {P}0xFFL{/} {P}0b1010{/} {P}1_000_000{/} {P}1.5{/} {P}.5e-3f{/} "
      "{P}0x1.8p1{/} {P}1e10{/} {P}2f{/} {P}3D{/} {P}1.{/} {P}07{/} {P}0x.8P-2d{/}"}},
    {"NoNumberInsideIdentifier", {"a1_0 x2.y3"}, {"a1_0 x2.y3"}},
    {"NumberEndsBeforeLetters",
     {"123abc 1e 1e+ 0b12"},
     {"{P}123{/}abc {P}1{/}e {P}1{/}e{M}+{/} {P}0b1{/}{P}2{/}"}},
    {"NumberThenOperators", {"x=-1.5e+3;"}, {"x{M}={/}{M}-{/}{P}1.5e+3{/}{M};{/}"}},

    // Annotations, in OLIVE.
    {"Annotations",
     {"@Override @java.io.Serial @SuppressWarnings(\"x\")"},
     {"{O}@Override{/} {O}@java.io.Serial{/} {O}@SuppressWarnings{/}{M}({/}{R}&quot;x&quot;{/}"
      "{M}){/}"}},
    {"AnnotationInterface", {"public @interface A {"}, {"{B}public{/} {O}@interface{/} A {M}{{/}"}},
    {"LoneAt", {"@ Foo @1"}, {"{O}@{/} Foo {O}@{/}{P}1{/}"}},

    // Operators as the classic rules colour them; '.', '?' and '~' plain.
    {"Operators",
     {"a ? b : ~c.d -> e::f / g #"},
     {"a ? b {M}:{/} ~c.d {M}-{/}{M}&gt;{/} e{M}:{/}{M}:{/}f {M}/{/} g {B}#{/}"}},

    // Contextual words: BLUE only where the line shows their use.
    {"VarBeforeIdentifier",
     {"var x = 1; int var = 2; var.y(); var instanceof T"},
     {"{B}var{/} x {M}={/} {P}1{/}{M};{/} {B}int{/} var {M}={/} {P}2{/}{M};{/} var.y{M}({/}{M}){/}"
      "{M};{/} var {B}instanceof{/} T"}},
    {"Record",
     {"record Point(int x) {}", "Record record = null;"},
     {"{B}record{/} Point{M}({/}{B}int{/} x{M}){/} {M}{{/}{M}}{/}",
      "Record record {M}={/} {B}null{/}{M};{/}"}},
    {"SealedAndPermits",
     {"sealed interface S permits A, B {}", "public non-sealed class A", "x = non-sealed;"},
     {"{B}sealed{/} {B}interface{/} S {B}permits{/} A{M},{/} B {M}{{/}{M}}{/}",
      "{B}public{/} {B}non-sealed{/} {B}class{/} A", "x {M}={/} non{M}-{/}sealed{M};{/}"}},
    {"Yield",
     {"    yield x + 1;", "case 1: yield -1;", "} else yield \"s\";", "Thread.yield();",
      "yield = 3; yield++; yield -> 1;"},
     {"    {B}yield{/} x {M}+{/} {P}1{/}{M};{/}",
      "{B}case{/} {P}1{/}{M}:{/} {B}yield{/} {M}-{/}{P}1{/}{M};{/}",
      "{M}}{/} {B}else{/} {B}yield{/} {R}&quot;s&quot;{/}{M};{/}",
      "Thread.yield{M}({/}{M}){/}{M};{/}",
      "yield {M}={/} {P}3{/}{M};{/} yield{M}+{/}{M}+{/}{M};{/} yield {M}-{/}{M}&gt;{/} "
      "{P}1{/}{M};{/}"}},
    {"When",
     {"case Integer i when i > 0 -> 1;", "when = 1;"},
     {"{B}case{/} Integer i {B}when{/} i {M}&gt;{/} {P}0{/} {M}-{/}{M}&gt;{/} {P}1{/}{M};{/}",
      "when {M}={/} {P}1{/}{M};{/}"}},
    {"ModuleLines",
     {"open module m {", "requires transitive java.xml;", "exports a.to to", "provides S with I;",
      "to = with; open(f);"},
     {"{B}open{/} {B}module{/} m {M}{{/}", "{B}requires{/} {B}transitive{/} java.xml{M};{/}",
      "{B}exports{/} a.to {B}to{/}", "{B}provides{/} S {B}with{/} I{M};{/}",
      "to {M}={/} with{M};{/} open{M}({/}f{M}){/}{M};{/}"}},
};

// Names each test after its case instead of a number, so a failure points to the row of the table.
INSTANTIATE_TEST_SUITE_P(Cases, ScanLineModernTest, ::testing::ValuesIn(MODERN_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScanLineModernTest, AppendsToItsBuffer) {
  ModernScanState state;
  OutBuffer outLine;
  // The form with a buffer adds after what is there, so this text must survive the scan. A caller
  // that wants one line alone has to start from an empty buffer.
  outLine.Append("kept:");
  ScanLineModern(state, "int", outLine);
  EXPECT_EQ(outLine.view(), Tags("kept:{B}int{/}"));
}

}  // namespace
}  // namespace javapage

namespace javapage {
namespace {

/// Tokens written as kind letters and texts: "K[package]P[ ]N[a]".
struct TokenText final : TokenSink {
  // Grows with each token until the caller clears it.
  std::string text;
  void Add(Token kind, std::string_view part) override {
    constexpr std::string_view LETTERS = "PNKSCNOAH";
    // The table is indexed by the value of the enum, so its letters must stand in the enum's
    // order, and a new kind needs a letter here. Numbers are written as # so that an N in the
    // result means a name.
    text += kind == Token::NUMBER ? '#' : LETTERS[static_cast<std::size_t>(kind)];
    text += '[';
    text += part;
    text += ']';
  }
};

// Tokens carry the source bytes as they are, so quotes stay quotes and are not turned into
// entities. They also tell apart what the coloured page leaves plain: in a.b the names and the dot
// are three tokens, while the annotation @a.b.C is a single one. Neighbouring plain bytes join, so
// the blanks, question mark and tilde before b form one run.
TEST(ScanTokensModernTest, GivesTheScannersRunsAsTokens) {
  struct Case {
    std::vector<std::string_view> lines;
    std::string tokens;  // of the last line
  };
  const Case cases[] = {
      {{"package a.b;"}, "K[package]P[ ]N[a]P[.]N[b]O[;]"},
      {{"var x = 0x1F; // c"}, "K[var]P[ ]N[x]P[ ]O[=]P[ ]#[0x1F]O[;]P[ ]C[// c]"},
      {{"int var;"}, "K[int]P[ ]N[var]O[;]"},
      {{"@interface A {}"}, "A[@interface]P[ ]N[A]P[ ]O[{]O[}]"},
      {{"@a.b.C(\"x\") #"}, "A[@a.b.C]O[(]S[\"x\"]O[)]P[ ]H[#]"},
      {{"/* a", "b */ c"}, "C[b */]P[ ]N[c]"},
      {{"s = \"\"\"", "  x\"\"\";"}, "S[  x\"\"\"]O[;]"},
      {{"a ? ~b . c"}, "N[a]P[ ? ~]N[b]P[ . ]N[c]"},
      {{"non-sealed class"}, "K[non-sealed]P[ ]K[class]"},
      {{"'\\'' x"}, "S['\\'']P[ ]N[x]"},
  };
  for (const Case& c : cases) {
    // Starts clean for each case but lasts over its lines: the second line of the comment case is
    // a comment up to its end mark only because the first line left one open.
    ModernScanState state;
    TokenText tokens;
    for (std::string_view line : c.lines) {
      // Drops the tokens of the line before, so that only those of the last line are compared;
      // earlier lines serve to set the state.
      tokens.text.clear();
      ScanTokensModern(state, line, tokens);
    }
    EXPECT_EQ(tokens.text, c.tokens) << c.lines.back();
  }
}

}  // namespace
}  // namespace javapage
