// End to end: the real binary, run as a shell would run it (see
// e2e_support.h for the variables that choose the program and its runner).
// The Windows program under Wine runs this suite too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::ABNORMAL;
using javapage::testing::ChildResult;
using javapage::testing::E2eTest;
using javapage::testing::FOOT;
using javapage::testing::Head;
using javapage::testing::InvokedName;
using javapage::testing::Output;
using javapage::testing::Page;
using javapage::testing::RunJavapage;
using javapage::testing::UnderRunner;

// The bare run ends its usage line with CR LF and lists no options, while the usage that --help
// prints (see OptionsReachTheirStreamsAndStatuses) ends with LF and names them. The two texts must
// be kept apart when either is changed.
TEST_F(E2eTest, NoArgumentsGivesUsageOnly) {
  const ChildResult r = RunJavapage({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Usage: " + InvokedName() + " sourceFile [background]\r\n");
  EXPECT_EQ(r.err, "");
}

// The two wildcard names and the folder do exist, so their refusal comes from the program and not
// from a lookup that finds nothing. An empty path is refused with the same message, its quotes
// left empty.
TEST_F(E2eTest, SourceThatCannotBeOpened) {
  Write("w*ld.java", "class W {}\n");
  Write("que?.java", "class Q {}\n");
  fs::create_directories(dir / "folder.java");
  const std::string cases[] = {
      (dir / "missing.java").string(),
      (dir / "folder.java").string(),
      (dir / "w*ld.java").string(),
      (dir / "que?.java").string(),
      "",
  };
  for (const std::string& path : cases) {
    const ChildResult r = RunJavapage({path, "bg.gif"});
    EXPECT_EQ(r.status, 1) << path;
    // The failure goes to standard output, with the path just as it was typed, and standard error
    // stays empty. Only the status of 1 tells it from a page.
    EXPECT_EQ(r.out, "Unable to open input file '" + path + "'\r\n") << path;
    EXPECT_EQ(r.err, "") << path;
  }
}

TEST_F(E2eTest, SourceHeldByAnotherProcessCannotBeOpened) {
  if (UnderRunner()) GTEST_SKIP() << "a POSIX lock is not a Windows share mode";
  const std::string path = Write("Held.java", "class Held {}\n");
  // flock is advisory and a plain open succeeds in spite of it, so the refusal shows that the
  // program looks at the lock itself. The descriptor has to stay open until the first run has
  // ended, because closing it lets the lock go.
  const int held = open(path.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const ChildResult r = RunJavapage({path});
  close(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Unable to open input file '" + path + "'\r\n");

  const ChildResult after = RunJavapage({path});  // the lock is gone: the file opens again
  EXPECT_EQ(after.status, 0);
}

TEST_F(E2eTest, SourceThatMayNotBeReadCannotBeOpened) {
  if (UnderRunner()) GTEST_SKIP() << "file modes do not map to the emulated system";
  const std::string path = Write("Secret.java", "class Secret {}\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  // Root reads anything.
  const ChildResult r = RunJavapage({path}, {.dropPrivileges = true});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Unable to open input file '" + path + "'\r\n");
}

// No line at all lies between head and foot. A source of one LF differs: LineEnds expects one
// empty line for it.
TEST_F(E2eTest, EmptySourceIsTheFrameOnly) {
  const ChildResult r = RunJavapage({Write("Empty.java", "")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Head("Empty.java") + FOOT);
  EXPECT_EQ(r.err, "");
}

// An empty second argument counts as no background, so both give the BODY tag with just a space in
// it. Arguments after the second do not change the page.
TEST_F(E2eTest, Background) {
  const std::string path = Write("B.java", "");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{path}, "<BODY >"},
      {{path, ""}, "<BODY >"},
      {{path, "paper.gif"}, "<BODY BACKGROUND=\"paper.gif\">"},
      {{path, "paper.gif", "ignored", "too"}, "<BODY BACKGROUND=\"paper.gif\">"},
  };
  for (const auto& [args, body] : cases) {
    const ChildResult r = RunJavapage(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Head("B.java", body) + FOOT) << args.size();
  }
}

// A line ends at LF, and one CR right before it goes too: "a\r\r\n" keeps its first CR. A CR
// elsewhere, even as the last byte of the source, is text. Byte 0x1A ends the source, dropping the
// line it starts or the rest of the line it stands in: "abc\ndef\x1Aghi\n" gives "abc" and "def".
// A last line without LF still counts.
TEST_F(E2eTest, LineEnds) {
  // Lengths just below, at and just above 128 check that a line of such a length is neither split
  // nor cut, with or without a line end.
  const std::string a127(127, 'a'), a128(128, 'a'), a129(129, 'a');
  // The literal that starts with \x1A is in two pieces because a hex escape takes every hex digit
  // that follows, and "abc" would become part of it.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\n", {"a\rb"}},
      {"a\r\r\n", {"a\r"}},
      {"abc\ndef\x1Aghi\n", {"abc", "def"}},
      {"\x1A"
       "abc\n",
       {}},
      {a127, {a127}},
      {a128, {a128}},
      {a129, {a129}},
      {a128 + "\n", {a128}},
      {"\n", {""}},
      {"a\r", {"a\r"}},
      {"a\nb", {"a", "b"}},
  };
  for (const auto& [bytes, lines] : cases) {
    const ChildResult r = RunJavapage({Write("L.java", bytes)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Page("L.java", lines)) << testing::PrintToString(bytes);
  }
}

TEST_F(E2eTest, NulBytesAreLeftOutAndTheRestIsScanned) {
  // The length is given because a string built from the bare literal would stop at the first NUL.
  // The 9 bytes are i, n, NUL, t, space, x, semicolon, NUL and LF. The keyword colour on "int"
  // shows that the NUL is gone before words are recognised.
  const ChildResult r = RunJavapage({Write("N.java", std::string("in\0t x;\0\n", 9))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Page("N.java", {"<FONT COLOR=\"#0000FF\">int</FONT> x<FONT "
                                   "COLOR=\"#800000\">;</FONT>"}));
}

// A FONT tag stays open over a line end and closes where its token ends: the comment opens on the
// first line and closes on the second, and the string opens on the second and closes on the third.
TEST_F(E2eTest, StateCarriesAcrossLines) {
  const ChildResult r = RunJavapage({Write("S.java", "/* a\r\nb */ \"c\n d\" 1\n")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Page("S.java", {"<FONT COLOR=\"#008000\">/* a",
                                   "b */</FONT> <FONT COLOR=\"#FF0000\">&quot;c",
                                   " d&quot;</FONT> <FONT COLOR=\"#800080\">1</FONT>"}));
}

TEST_F(E2eTest, TitleIsTheStoredNameWithoutDirectory) {
  const std::string path = Write("deep/er/Named.java", "");
  const ChildResult r = RunJavapage({path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Head("Named.java") + FOOT);
}

// The title stands in element text and the background inside a quoted attribute. An unescaped
// quote in the latter would end the attribute and let the rest be read as a new one.
TEST_F(E2eTest, HostileTitleAndBackgroundAreEscaped) {
  if (UnderRunner()) GTEST_SKIP() << "a Windows name cannot hold < > or \"";
  const std::string path = Write("<img src=x onerror=alert(1)>&\".java", "");
  const ChildResult r = RunJavapage({path, "x.gif\" onload=\"alert(2)"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Head("&lt;img src=x onerror=alert(1)&gt;&amp;&quot;.java",
                        "<BODY BACKGROUND=\"x.gif&quot; onload=&quot;alert(2)\">") +
                       FOOT);
}

TEST_F(E2eTest, ExamplePageMatchesItsFixture) {
  const fs::path source = fs::path(JAVAPAGE_SOURCE_DIR) / "examples" / "Hello.java";
  // Binary mode keeps the fixture's line ends as stored, so the comparison is byte for byte. If
  // the fixture cannot be opened, the expected page is empty and the test fails.
  std::ifstream expected(fs::path(JAVAPAGE_SOURCE_DIR) / "tests" / "fixtures" / "Hello.html",
                         std::ios::binary);
  const std::string page{std::istreambuf_iterator<char>(expected), {}};
  const ChildResult r = RunJavapage({source.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, page);
}

TEST_F(E2eTest, ReadErrorEndsAbnormallyAfterTheLinesWritten) {
  if (UnderRunner()) GTEST_SKIP() << "needs the Linux /proc file system";
  // Reading a process's own memory at offset 0 fails with EIO.
  const ChildResult r = RunJavapage({"/proc/self/mem"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, Head("mem"));
  EXPECT_EQ(r.err, ABNORMAL);
}

TEST_F(E2eTest, MemoryRunningOutEndsAbnormally) {
  if (UnderRunner()) GTEST_SKIP() << "an address-space limit does not reach the emulated program";
  if (std::getenv("JAVAPAGE_NO_RLIMIT_AS"))
    GTEST_SKIP() << "the sanitizer runtime needs a large address space";
  // The second line is 96 MiB with no line end, twice the 48 MiB of address space the run is
  // given, so it cannot be held whole. The short first line is there to show that what was written
  // before the failure stays.
  const std::string path = Write("Huge.java", "class Huge {}\n" + std::string(96 << 20, 'x'));
  // The braces make 48 an rlim_t before the shift, so the shift is done in the type of the limit.
  const ChildResult r = RunJavapage({path}, {.addressSpace = rlim_t{48} << 20});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, Head("Huge.java") +
                       "<FONT COLOR=\"#0000FF\">class</FONT> Huge <FONT COLOR=\"#800000\">{</FONT>"
                       "<FONT COLOR=\"#800000\">}</FONT>\r\n");
  EXPECT_EQ(r.err, ABNORMAL);
}

// A write that fails is silent: status and standard error are those of a good run. What the broken
// outputs received is not compared here.
TEST_F(E2eTest, FailedWritesStillEndNormally) {
  std::string many;
  // The shortest line, "int x0 = 0;", becomes 129 bytes: 11 of text, four FONT pairs of 29 each
  // and CR LF. 20000 lines therefore give more than 2.5 million bytes, far more than a pipe
  // usually holds.
  for (int i = 0; i < 20000; ++i)
    many += "int x" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  const std::string path = Write("W.java", many);
  for (Output output : {Output::DEV_FULL, Output::CLOSED_PIPE, Output::CLOSE_AFTER_FIRST_READ}) {
    const ChildResult r = RunJavapage({path}, {.output = output});
    EXPECT_EQ(r.status, 0) << static_cast<int>(output);
    EXPECT_EQ(r.err, "") << static_cast<int>(output);
  }
  // A full non-blocking pipe is waited on: nothing is lost.
  const ChildResult waited = RunJavapage({path}, {.output = Output::NON_BLOCKING_SLOW_READER});
  EXPECT_EQ(waited.status, 0);
  EXPECT_EQ(waited.out, RunJavapage({path}).out);
  // This guards the test itself: with a small page the pipe might never fill, and the waiting
  // would go untested.
  EXPECT_GT(waited.out.size(), std::size_t{1} << 20);

  // The usage line and the open failure keep their statuses too.
  EXPECT_EQ(RunJavapage({}, {.output = Output::DEV_FULL}).status, 0);
  // The message is lost on the full device, but the status still tells the caller that the open
  // failed.
  EXPECT_EQ(RunJavapage({(dir / "missing.java").string()}, {.output = Output::DEV_FULL}).status, 1);
}

TEST_F(E2eTest, OptionsReachTheirStreamsAndStatuses) {
  const std::string usage =
      "Usage: " + InvokedName() +
      " [--format=FORMAT] [--line-numbers] [--syntax=RULES] [--charset=NAME] sourceFile "
      "[background]\n";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string outStart;  // what standard output begins with
    std::string err;       // standard error, whole; "usage" when it ends with the usage
  };
  const Case cases[] = {
      {{"--version"}, 0, "javapage 1.4.0\n", ""},
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--bogus"}, 2, "", "javapage: unknown option '--bogus'\n"},
      {{"--out-dir=site"}, 2, "", "javapage: --out-dir needs a PATH to publish, or --files-from\n"},
      {{"--jobs=2", "A.java"}, 2, "", "javapage: --jobs needs --out-dir\n"},
      {{"--charset=a b", "A.java"},
       2,
       "",
       "javapage: --charset takes letters, digits and - _ . : only, not 'a b'\n"},
      {{"--line-numbers"}, 2, "", "javapage: no source file given\n"},
      {{"--format=site", "--charset=koi8-r", "A.java"},
       2,
       "",
       "javapage: --charset with the site format must be utf-8, windows-1252 or iso-8859-1, "
       "not 'koi8-r'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ChildResult r = RunJavapage(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out.rfind(c.outStart, 0), 0u) << r.out;
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err.rfind(c.err + usage, 0), 0u) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

TEST_F(E2eTest, PageOptions) {
  const std::string path = Write("-Opt.java", "int x;\n\n");
  const std::string code = "<FONT COLOR=\"#0000FF\">int</FONT> x<FONT COLOR=\"#800000\">;</FONT>";
  const std::string plain = Page("-Opt.java", {code, ""});
  struct Case {
    std::vector<std::string> args;
    std::string page;
  };
  const std::string meta =
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n";
  std::string withMeta = plain;
  withMeta.insert(withMeta.find("<TITLE>"), meta);
  std::vector<Case> cases = {
      {{path}, plain},
      {{"--", path}, plain},
      {{"--syntax=classic", path}, plain},
      {{"--line-numbers", path},
       Page("-Opt.java", {"<A NAME=\"L1\">    1</A> " + code, "<A NAME=\"L2\">    2</A> "})},
      {{"--charset=utf-8", path}, withMeta},
      {{"--background=b.gif", path},
       Head("-Opt.java", "<BODY BACKGROUND=\"b.gif\">") + code + "\r\n\r\n" + FOOT},
      {{"--background", "b.gif", path}, RunJavapage({path, "b.gif"}).out},
      // Options after the source are options, not the background.
      {{path, "--line-numbers"}, RunJavapage({"--line-numbers", path}).out},
      {{path, "b.gif", "--charset=utf-8"}, RunJavapage({"--charset=utf-8", path, "b.gif"}).out},
  };
  // Where the two rule sets part: an apostrophe in a string, a class name.
  const std::string both = Write("Both.java", "s = \"it's\"; Class c;\n");
  const std::string eq = "<FONT COLOR=\"#800000\">=</FONT>";
  const std::string semi = "<FONT COLOR=\"#800000\">;</FONT>";
  cases.insert(
      cases.end(),
      {
          {{"--syntax=classic", both},
           Page("Both.java", {"s " + eq +
                              " <FONT COLOR=\"#FF0000\">&quot;it'</FONT>s<FONT "
                              "COLOR=\"#FF0000\">&quot;; Class c;"})},
          {{"--syntax=modern", both},
           Page("Both.java", {"s " + eq + " <FONT COLOR=\"#FF0000\">&quot;it's&quot;</FONT>" +
                              semi + " Class c" + semi})},
          {{"--syntax", "modern", "--line-numbers", "--charset=utf-8", both},
           RunJavapage({"--charset=utf-8", "--line-numbers", "--syntax=modern", both}).out},
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ChildResult r = RunJavapage(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.page);
    EXPECT_EQ(r.err, "");
  }
}

// The standalone site page: its frame, stylesheet and script inline, no
// link out of the page; the foot tells the source's size, lines, time and
// the encoding it was read in.
TEST_F(E2eTest, SitePageStandsAlone) {
  const std::string path = Write("Site & Co.java", "class A {}\r\n// caf\xC3\xA9\n");
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(
                                std::chrono::sys_seconds{std::chrono::seconds{981173106}}));
  const ChildResult r = RunJavapage({"--format=site", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string& page = r.out;
  EXPECT_EQ(
      page.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n<head>\r\n<meta charset=\"utf-8\">\r\n"
                 "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n"
                 "<meta name=\"generator\" content=\"javapage 1.",
                 0),
      0u)
      << page;
  for (const std::string part :
       {"<title>Site &amp; Co.java</title>", "<style>\r\n:root {", "<script>\r\n'use strict';",
        "<h1>Site &amp; Co.java</h1>",
        "<pre class=code>\r\n<span class=b><span id=L1 class=", "\r\n<span id=L2 class=",
        "</span></pre>\r\n</main>\r\n<footer>\r\n<p>21 bytes, 2 lines, modified 2001-02-03 04:05:06 UTC, "
        "read as UTF-8</p>\r\n</footer>\r\n</body>\r\n</html>\r\n",
        "caf\xC3\xA9"})
    EXPECT_NE(page.find(part), std::string::npos) << part;
  // Nothing from elsewhere: no stylesheet, script or image by address, no
  // link but to its own lines.
  for (const std::string outside : {"<link", " src=", "url(", "@import", "href=\"", "types.html"})
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
}

// How a source is read: as UTF-8 when all of it is valid UTF-8, else as
// windows-1252, unless --charset says; the pre-pass sees the whole source.
TEST_F(E2eTest, SitePageTellsTheEncodingRead) {
  const std::string block(64 << 10, 'x');  // the pre-pass reads blocks of this size
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::string> options;
    std::string readAs;
    std::string text = "";  // in the page, as UTF-8
  };
  // Split.java puts 65535 bytes before a three-byte sequence, so its first byte ends one block and
  // the other two start the next: the check must carry its state over. The refused sequences are
  // an unfinished one, an overlong one, a surrogate (U+D800) and one past U+10FFFF. A named
  // charset wins over the bytes: Cp.java is valid UTF-8, yet each byte of its accented letter is
  // read as a character of its own.
  const Case cases[] = {
      {"Ascii.java", "class A {}\n", {}, "UTF-8"},
      {"Empty.java", "", {}, "UTF-8"},
      {"Latin.java", "// caf\xE9 \x80\n", {}, "windows-1252", "caf\xC3\xA9 \xE2\x82\xAC"},
      {"Latin1.java", "// caf\xE9\n", {"--charset=iso-8859-1"}, "ISO-8859-1", "caf\xC3\xA9"},
      {"Forced.java", "// caf\xE9\n", {"--charset=UTF-8"}, "UTF-8"},
      {"Cp.java",
       "// caf\xC3\xA9\n",
       {"--charset=windows-1252"},
       "windows-1252",
       "caf\xC3\x83\xC2\xA9"},
      // Past the first block, and a sequence cut by the blocks' edge.
      {"Late.java", block + "\xE9\n", {}, "windows-1252"},
      {"Split.java", block.substr(1) + "\xE2\x80\x94\n", {}, "UTF-8"},
      {"Cut.java", "// \xE2\x80", {}, "windows-1252"},
      {"Overlong.java", "// \xC0\xAF\n", {}, "windows-1252"},
      {"Surrogate.java", "// \xED\xA0\x80\n", {}, "windows-1252"},
      {"Beyond.java", "// \xF4\x90\x80\x80\n", {}, "windows-1252"},
      {"Astral.java", "// \xF0\x9F\x98\x80\n", {}, "UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--format=site"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(Write(c.name, c.bytes));
    const ChildResult r = RunJavapage(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // The opening tag keeps a size from matching the tail of a longer number, and stopping at
    // "byte" fits both singular and plural.
    const std::string size = "<p>" + std::to_string(c.bytes.size()) + " byte";
    EXPECT_NE(r.out.find(size), std::string::npos);
    EXPECT_NE(r.out.find(", read as " + c.readAs + "</p>"), std::string::npos)
        << r.out.substr(r.out.size() > 200 ? r.out.size() - 200 : 0);
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.text;
  }
}

// Bidirectional controls in a source read as UTF-8 (a site page's, or a
// classic page's that declares UTF-8) reach the page as their code points,
// never as themselves, and the heading says the source holds them. Read
// as a single-byte charset they are no controls; a classic page declaring
// nothing or another charset keeps every byte.
TEST_F(E2eTest, PagesShowBidirectionalControlsAndSaySo) {
  const std::string block(64 << 10, 'x');  // the pre-pass reads blocks of this size
  const std::string rlo = "\xE2\x80\xAE", lri = "\xE2\x81\xA6";
  const std::string shown = "\xE2\x9F\xA8U+202E\xE2\x9F\xA9";
  const std::string comment = "/*" + rlo + " } " + lri + "x */\n";
  struct Case {
    std::string name, bytes;
    std::vector<std::string> options;
    bool notice;
    std::string text;  // in the page
  };
  const Case cases[] = {
      {"Comment.java",
       comment,
       {"--format=site"},
       true,
       "/*" + shown + " } \xE2\x9F\xA8U+2066\xE2\x9F\xA9x */"},
      {"None.java",
       "// \xE2\x80\x94 \xE2\x80\xAF \xE2\x81\xA5\n",
       {"--format=site"},
       false,
       "\xE2\x80\x94 \xE2\x80\xAF \xE2\x81\xA5"},  // a dash and two neighbours stay
      {"Split.java", block.substr(2) + "\n" + rlo + "\n", {"--format=site"}, true, shown},
      // Read as UTF-8 though a byte is not: looked through to the end.
      {"Forced.java",
       "// \xE9\n" + block + rlo + "\n",
       {"--format=site", "--charset=utf-8"},
       true,
       shown},
      {"Latin.java",
       "// \xE9 " + rlo + "\n",
       {"--format=site"},
       false,
       "\xC3\xA2\xE2\x82\xAC\xC2\xAE"},
      {"Classic.java", comment, {"--charset=UTF-8"}, true, "/*" + shown},
      {"Modern.java",
       comment,
       {"--charset=utf8", "--syntax=modern", "--line-numbers"},
       true,
       "/*" + shown},
      {"ClassicLate.java", block + comment, {"--charset=utf-8"}, true, "/*" + shown},
      {"Plain.java", comment, {}, false, "/*" + rlo},
      {"Declared.java", comment, {"--charset=iso-8859-1"}, false, "/*" + rlo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.options;
    args.push_back(Write(c.name, c.bytes));
    const ChildResult r = RunJavapage(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(c.text), std::string::npos) << c.text;
    const bool shows = c.text.find(rlo) == std::string::npos;
    if (shows) {
      EXPECT_EQ(r.out.find(rlo), std::string::npos);
      EXPECT_EQ(r.out.find(lri), std::string::npos);
    }
    const std::size_t notice = r.out.find("This source holds bidirectional control characters");
    EXPECT_EQ(notice != std::string::npos, c.notice);
    if (c.notice) {
      EXPECT_LT(notice, std::min(r.out.find("<pre"), r.out.find("<PRE>")));
    }
  }
}

// A pipe cannot be read twice: its bytes are held for the pre-pass, and the
// page still has every line.
TEST_F(E2eTest, SitePageOfAPipe) {
  if (UnderRunner()) GTEST_SKIP() << "no /dev/stdin for the Windows program";
  const std::string bytes = std::string(100000, 'y') + "\n// caf\xE9\nlast";
  const ChildResult r = RunJavapage({"--format=site", "/dev/stdin"}, {.input = bytes});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\r\n<a id=L3></a>last\r\n</span></pre>"), std::string::npos);
  EXPECT_NE(r.out.find("<p>100013 bytes, 3 lines"), std::string::npos);
  EXPECT_NE(r.out.find("read as windows-1252</p>"), std::string::npos);
}

}  // namespace
