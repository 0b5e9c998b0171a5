// The page frame and the line writer beneath it.
#include "page/page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "highlight/keywords.h"
#include "page/line_writer.h"
#include "page/text_reader.h"

namespace javapage {
namespace {

// Pins the exact bytes of the HTML pages, from one escaped name or line anchor up to whole pages
// in both formats. The frame and line-writer tests record each write apart through a callback that
// can be told to fail. The page tests run a source string through TextReader, WritePage and
// BlockWriter into one string, which is then split into lines and, where only the code matters,
// stripped of its frame. Those tests count on thirteen lines of head and three of foot, so a
// change to the frame must change these numbers too.
struct Captured {
  std::vector<std::string> writes;
  std::size_t failFrom = SIZE_MAX;  // writes from this index on fail
  // The callback holds a pointer to this object, so the Captured must outlive its writer and stay
  // where it is; the tests declare it first for that reason.
  LineWriter Writer() {
    return LineWriter([this](std::string_view data) {
      writes.emplace_back(data);
      // The size already includes the write just stored, so a failing write is recorded as well.
      // With failFrom = 1 the first write gives 1 <= 1 and succeeds, the second gives 2 <= 1 and
      // fails.
      return writes.size() <= failFrom;
    });
  }
};

// Compares a list of writes, not one joined text, so each line must reach the callback in a single
// call with its line end. An empty background leaves "<BODY >" with its space.
TEST(PageTest, HeadAndFootLinesExactly) {
  Captured out;
  LineWriter writer = out.Writer();
  WritePageHead(writer, "Hello.java", "");
  WritePageFoot(writer);
  const std::vector<std::string> expected = {
      "<HTML>\r\n",
      "<HEAD>\r\n",
      "<TITLE>Hello.java</TITLE>\r\n",
      "</HEAD>\r\n",
      "<BODY >\r\n",
      "<CENTER><H1>Hello.java</H1></CENTER>\r\n",
      "<SCRIPT LANGUAGE=\"JavaScript\">\r\n",
      "<!--  Hide script contents from old browsers\r\n",
      "document.write(\"Modified: \" + document.lastModified)\r\n",
      "// End hiding of contents from old browsers  -->\r\n",
      "</SCRIPT>\r\n",
      "<HR SIZE=5>\r\n",
      "<PRE>\r\n",
      "</PRE>\r\n",
      "</BODY>\r\n",
      "</HTML>\r\n",
  };
  EXPECT_EQ(out.writes, expected);
}

// The name is written twice, in the title and in the heading, and both places must escape it. The
// background stands inside a quoted attribute, where a bare quote would end the value early.
TEST(PageTest, BackgroundAndHostileNamesAreEscaped) {
  Captured out;
  LineWriter writer = out.Writer();
  WritePageHead(writer, "<img src=x onerror=alert(1)>&\".java", "a\"><script>x</script>&b.gif");
  // Must stop the test on a wrong count, because the checks below index into the writes.
  ASSERT_EQ(out.writes.size(), 13u);
  EXPECT_EQ(out.writes[2], "<TITLE>&lt;img src=x onerror=alert(1)&gt;&amp;&quot;.java</TITLE>\r\n");
  EXPECT_EQ(out.writes[4],
            "<BODY BACKGROUND=\"a&quot;&gt;&lt;script&gt;x&lt;/script&gt;&amp;b.gif\">\r\n");
  EXPECT_EQ(out.writes[5],
            "<CENTER><H1>&lt;img src=x onerror=alert(1)&gt;&amp;&quot;.java</H1></CENTER>\r\n");
}

TEST(PageTest, EscapeKeepsEveryOtherByte) {
  // Length 9 takes in the eight characters and the literal's terminating NUL, so a zero byte must
  // pass through unchanged along with the apostrophe, the tab and the bytes above 0x7F.
  const std::string bytes("a'b\t\x80\xFF c", 9);
  EXPECT_EQ(EscapeMarkup(bytes), bytes);
}

TEST(LineWriterTest, StopsWritingAfterFirstFailure) {
  Captured out;
  // "one" succeeds and "two" is tried and fails. The writer must remember that and never call the
  // callback for "three" or the empty line, so two writes are recorded.
  out.failFrom = 1;
  LineWriter writer = out.Writer();
  writer.WriteLine("one");
  EXPECT_FALSE(writer.failed());
  writer.WriteLine("two");
  EXPECT_TRUE(writer.failed());
  writer.WriteLine("three");
  writer.WriteLine("");
  EXPECT_EQ(out.writes, (std::vector<std::string>{"one\r\n", "two\r\n"}));
}

TEST(PageTest, LineNumbersRightAlignedInFiveColumnsOrAsWideAsThey) {
  // Padding applies to the visible number only, never to the NAME: 1 gets four spaces, 99999 fills
  // the five columns, and 100000 simply runs wider. The largest 64-bit value has 20 digits and is
  // written twice, the most room one anchor can need.
  const std::pair<std::uint64_t, std::string> cases[] = {
      {1, "<A NAME=\"L1\">    1</A> "},
      {99999, "<A NAME=\"L99999\">99999</A> "},
      {100000, "<A NAME=\"L100000\">100000</A> "},
      {9999999999999999, "<A NAME=\"L9999999999999999\">9999999999999999</A> "},
      {UINT64_MAX, "<A NAME=\"L18446744073709551615\">18446744073709551615</A> "},
  };
  for (const auto& [number, anchor] : cases) {
    OutBuffer out;
    // Text already in the buffer shows that the anchor is appended and does not overwrite what
    // came before.
    out.Append("x");
    AppendLineNumber(out, number);
    EXPECT_EQ(out.view(), "x" + anchor) << number;
  }
}

// The whole page of `source` (bytes of a file) as one string.
std::string PageOf(const std::string& source, const PageOptions& options,
                   std::size_t blockSize = BlockWriter::DEFAULT_BLOCK,
                   std::vector<std::size_t>* writeSizes = nullptr,
                   SourceCharset charset = SourceCharset::UTF8) {
  std::string page;
  BlockWriter out(
      [&](std::string_view data) {
        page += data;
        if (writeSizes) writeSizes->push_back(data.size());
        return true;
      },
      blockSize);
  std::size_t at = 0;
  TextReader reader([&](char* buffer, std::size_t capacity) {
    // n never exceeds what is left, so at cannot pass the end and the subtraction cannot wrap.
    // Once all is read, n is 0, which tells the reader that the source has ended.
    const std::size_t n = std::min(capacity, source.size() - at);
    source.copy(buffer, n, at);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  });
  KeywordTable keywords;
  LoadKeywords(keywords);
  WritePage(reader, out, "T.java", "", options, keywords, charset);
  // Whatever the BlockWriter still holds has to reach the page before it is returned. The result
  // also shows whether any write failed on the way.
  EXPECT_TRUE(out.Flush());
  return page;
}

// Cuts at "\r\n" and drops it: "a\r\nb\r\n" gives {"a", "b"} with no empty piece at the end. It
// expects the text to end with a line end, as the frame's foot does.
std::vector<std::string> Lines(const std::string& page) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < page.size();) {
    const std::size_t end = page.find("\r\n", at);
    lines.push_back(page.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(PageTest, LineNumbersPrefixEveryLineAndNothingElse) {
  // Past line 99,999 the number outgrows its five columns.
  std::string source;
  // Every seventh line is a comment, the rest mix keyword, string and line comment. Nothing spans
  // two lines, and this matters: an open font would be closed in front of the next anchor, and the
  // line would no longer be the prefix plus the plain line.
  for (int i = 1; i <= 100'001; ++i) source += i % 7 ? "int x = \"a<b\"; // c\n" : "/* x */\n";
  PageOptions numbered;
  numbered.lineNumbers = true;
  const std::vector<std::string> plain = Lines(PageOf(source, {}));
  const std::vector<std::string> lines = Lines(PageOf(source, numbered));
  ASSERT_EQ(lines.size(), plain.size());
  constexpr std::size_t HEAD = 13, FOOT = 3;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i < HEAD || i >= lines.size() - FOOT) {
      EXPECT_EQ(lines[i], plain[i]);  // the frame does not change
      continue;
    }
    // The first code line has index 13, so 13 - 13 + 1 gives number 1.
    const std::string n = std::to_string(i - HEAD + 1);
    // "42" gets three spaces. The size test comes first because 5 - 6 for "100000" would wrap
    // around to a huge unsigned count.
    const std::string prefix =
        "<A NAME=\"L" + n + "\">" + std::string(n.size() < 5 ? 5 - n.size() : 0, ' ') + n + "</A> ";
    // Stops at the first wrong line, since one mistake in the prefix would otherwise be reported
    // some hundred thousand times.
    ASSERT_EQ(lines[i].substr(0, prefix.size()), prefix) << "line " << n;
    ASSERT_EQ(lines[i].substr(prefix.size()), plain[i]) << "line " << n;
  }
  EXPECT_EQ(lines[HEAD], "<A NAME=\"L1\">    1</A> " + plain[HEAD]);
  EXPECT_EQ(lines[HEAD + 99'998].rfind("<A NAME=\"L99999\">99999</A> ", 0), 0u);
  EXPECT_EQ(lines[HEAD + 99'999].rfind("<A NAME=\"L100000\">100000</A> ", 0), 0u);
}

// The lines of `source`'s page between the frame's head and foot.
std::vector<std::string> CodeLines(const std::string& source, const PageOptions& options,
                                   SourceCharset charset = SourceCharset::UTF8) {
  std::vector<std::string> lines =
      Lines(PageOf(source, options, BlockWriter::DEFAULT_BLOCK, nullptr, charset));
  // A classic page with a charset has one more line in its head, so options passed here must leave
  // the charset empty.
  constexpr std::size_t HEAD = 13, FOOT = 3;
  return {lines.begin() + HEAD, lines.end() - FOOT};
}

PageOptions Options(Format format, Syntax syntax, bool lineNumbers = false) {
  PageOptions options;
  options.format = format;
  options.syntax = syntax;
  options.lineNumbers = lineNumbers;
  return options;
}

TEST(PageTest, LinesInEachFormatAndRules) {
  // The first line opens the page's first block of lines; a line's id is on
  // its first token's element, or an empty anchor's.
  const auto line = [](std::string_view start, std::string_view code) {
    return std::string(start) + std::string(code);
  };
  struct Case {
    const char* name;
    PageOptions options;
    std::string source;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"site, modern rules",
       Options(Format::SITE, Syntax::MODERN),
       "int x = 1; /* a\n<b> */ @A \"s\"\n",
       {line("<span class=b>",
             "<span id=L1 class=k>int</span> x <span class=o>=</span> <span class=n>1</span>"
             "<span class=o>;</span> <span class=c>/* a</span>"),
        line("",
             "<span id=L2 class=c>&lt;b&gt; */</span> <span class=a>@A</span> "
             "<span class=s>&quot;s&quot;</span>")}},
      // Operators side by side are one element; a line of no token has an
      // anchor for its id.
      {"site, modern rules, operators and a plain line",
       Options(Format::SITE, Syntax::MODERN),
       "f((x));\nx\n",
       {line("<span class=b>", "f<span id=L1 class=o>((</span>x<span class=o>));</span>"),
        line("<a id=L2></a>", "x")}},
      // The classic rules leave the comment's and the number's fonts open
      // across lines and nest them; each site line closes and reopens them.
      {"site, classic rules",
       Options(Format::SITE, Syntax::CLASSIC),
       "/* a\nb */ 1a//x\nx 1a\nc;\n",
       {line("<span class=b>", "<span id=L1 class=c>/* a</span>"),
        line("", "<span id=L2 class=c>b */</span> <span class=n>1a<span class=c>/</span>/x</span>"),
        line("", "x <span id=L3 class=n>1a</span>"),
        line("", "<span id=L4 class=n>c<span class=o>;</span></span>")}},
      // The number's close at the line end ends the literal's span: the
      // number's is open at the next line.
      {"site, classic rules, a close that ends another run",
       Options(Format::SITE, Syntax::CLASSIC),
       "1a\"b\nc\"\n",
       {line("<span class=b>", "<span id=L1 class=n>1a<span class=s>&quot;b</span></span>"),
        line("", "<span id=L2 class=n>c&quot;</span>")}},
      {"classic numbered, a comment across lines",
       Options(Format::CLASSIC, Syntax::CLASSIC, true),
       "/* a\nb */ 1a\nc\n",
       {"<A NAME=\"L1\">    1</A> <FONT COLOR=\"#008000\">/* a",
        "</FONT><A NAME=\"L2\">    2</A> <FONT COLOR=\"#008000\">b */</FONT> "
        "<FONT COLOR=\"#800080\">1a",
        "</FONT><A NAME=\"L3\">    3</A> <FONT COLOR=\"#800080\">c"}},
      // The number's close at the line end ends the literal's font (the
      // innermost): the number's is open at the next line.
      {"classic numbered, a close that ends another font",
       Options(Format::CLASSIC, Syntax::CLASSIC, true),
       "1a\"b\nc\"\n",
       {"<A NAME=\"L1\">    1</A> <FONT COLOR=\"#800080\">1a<FONT COLOR=\"#FF0000\">&quot;b</FONT>",
        "</FONT><A NAME=\"L2\">    2</A> <FONT COLOR=\"#800080\">c&quot;</FONT>"}},
      // A byte-order mark is text before the first token, which stays a keyword.
      {"modern rules after a byte-order mark",
       Options(Format::CLASSIC, Syntax::MODERN),
       "\xEF\xBB\xBFpackage a;\n\xEF\xBB\xBFx\n",
       {"\xEF\xBB\xBF<FONT COLOR=\"#0000FF\">package</FONT> a<FONT COLOR=\"#800000\">;</FONT>",
        "\xEF\xBB\xBFx"}},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeLines(c.source, c.options), c.lines) << c.name;
}

TEST(PageTest, SiteTextFromEachCharset) {
  const PageOptions site = Options(Format::SITE, Syntax::MODERN);
  const std::string start = "<span class=b>";
  struct Case {
    std::string source;
    SourceCharset charset;
    std::string code;
  };
  const Case cases[] = {
      {"a\x01\tb\x7F\f\n", SourceCharset::UTF8, "<a id=L1></a>a\u2401\tb\u2421\f"},
      {"// \xC3\xA9\xC2\x85\n", SourceCharset::UTF8,
       "<span id=L1 class=c>// \u00E9\uFFFD</span>"},
      {"\"\xE9\x80\x81\x9F\"\n", SourceCharset::WINDOWS_1252,
       "<span id=L1 class=s>&quot;\u00E9\u20AC\uFFFD\u0178&quot;</span>"},
      {"\xFF\x85\x1B\n", SourceCharset::ISO_8859_1, "<a id=L1></a>\u00FF\u2026\u241B"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> lines = CodeLines(c.source, site, c.charset);
    ASSERT_EQ(lines.size(), 1u) << c.source;
    EXPECT_EQ(lines[0], start + c.code) << c.source;
  }
}

TEST(PageTest, CharsetAddsOneMetaLineAfterHead) {
  PageOptions options;
  options.charset = "utf-8";
  const std::vector<std::string> plain = Lines(PageOf("x\n", {}));
  std::vector<std::string> lines = Lines(PageOf("x\n", options));
  ASSERT_EQ(lines.size(), plain.size() + 1);
  EXPECT_EQ(lines[2], "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">");
  // With the extra line taken out again, the two pages must match line for line, so the charset
  // may change nothing else.
  lines.erase(lines.begin() + 2);
  EXPECT_EQ(lines, plain);
}

TEST(BlockWriterTest, BlocksHoldWholeLinesAndChangeNothing) {
  std::string source;
  // Line lengths run from 0 to 96 and start over, so block ends fall at many different places
  // within the lines, empty ones included.
  for (int i = 0; i < 2000; ++i) source += std::string(i % 97, 'a') + "\n";
  source += std::string(5000, 'b') + "\n";  // a line longer than a block
  // A block far larger than the page gives the reference text to which the small blocks must add
  // up.
  const std::string oneBlock = PageOf(source, {}, std::size_t{1} << 30);
  std::vector<std::size_t> sizes;
  EXPECT_EQ(PageOf(source, {}, 1024, &sizes), oneBlock);
  // Makes sure the small block size took effect; with one big write the loop below would prove
  // very little.
  ASSERT_GT(sizes.size(), 10u);
  std::size_t at = 0;
  for (std::size_t size : sizes) {
    at += size;
    EXPECT_EQ(oneBlock.substr(at - 2, 2), "\r\n");  // every block ends with a line
    // Fewer than 1024 bytes may be waiting when the longest line joins them, 5000 bytes and its
    // line end, so a block stays under 6026.
    EXPECT_LT(size, 1024u + 5000u + 2u);
  }
}

TEST(BlockWriterTest, StopsWritingAfterFirstFailure) {
  std::vector<std::string> writes;
  BlockWriter out(
      [&](std::string_view data) {
        writes.emplace_back(data);
        return false;
      },
      4);
  // With its line end "one" is 5 bytes, more than the block of 4, so it goes out at once and the
  // failure shows before any Flush.
  out.WriteLine("one");
  EXPECT_TRUE(out.failed());
  out.WriteLine("two");
  // Flush reports the earlier failure and makes no further write, so "two" never reaches the
  // callback.
  EXPECT_FALSE(out.Flush());
  EXPECT_EQ(writes, std::vector<std::string>{"one\r\n"});
}

}  // namespace
}  // namespace javapage
