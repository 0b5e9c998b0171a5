// The command line's grammar: every form, old and new, as one table.
#include "driver/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace javapage {
namespace {

using Mode = Options::Mode;

// Feeds word lists to ParseOptions and compares the returned options with the expected mode,
// sources, settings and error text. Parse puts the program name in front, so the rows hold only
// what a user would type, and the table tests trace those words so that a failing row identifies
// itself. Error messages are compared whole, so rewording one in the parser means changing its row
// here. The later tests follow values into the run's fields, the defaults that depend on the
// format, and the steps of a sharded tree. The tests share no state, so they may run in any order.
struct Case {
  std::vector<const char*> args;  // after the program name
  Mode mode;
  std::vector<std::string> sources;  // SINGLE: the source; TREE: the paths
  // A row that leaves this out still checks something: for SINGLE and TREE it asserts that the
  // parser set no background.
  std::string background = "";
  // Compared in every mode, so a row without it asserts that a good command line leaves no message
  // behind.
  std::string error = "";  // USAGE_ERROR: the message
};

// Builds what main would receive: {"A.java"} becomes {"javapage", "A.java"} with a count of 2. No
// null pointer follows the last word, so the parser has to stop by the count. The pointer array is
// gone on return, so the result must not refer to it.
Options Parse(const std::vector<const char*>& args) {
  std::vector<const char*> argv = {"javapage"};
  argv.insert(argv.end(), args.begin(), args.end());
  return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(OptionsTest, Grammar) {
  const Case cases[] = {
      // The plain filter's command line, unchanged.
      {{}, Mode::SINGLE, {}},
      {{"A.java"}, Mode::SINGLE, {"A.java"}},
      {{"A.java", "bg.png", "extra"}, Mode::SINGLE, {"A.java"}, "bg.png"},
      {{"-x.java"}, Mode::SINGLE, {"-x.java"}},
      {{"-"}, Mode::SINGLE, {"-"}},
      {{""}, Mode::SINGLE, {""}},
      // An option stands anywhere; a word with a single "-" is a path, and
      // "-h" as the only word is --help.
      {{"A.java", "--line-numbers"}, Mode::SINGLE, {"A.java"}},
      {{"A.java", "--line-numbers", "bg.png"}, Mode::SINGLE, {"A.java"}, "bg.png"},
      {{"src", "--out-dir=site", "more", "--jobs=2"}, Mode::TREE, {"src", "more"}},
      {{"src", "--out-dir", "site"}, Mode::TREE, {"src"}},
      {{"-h"}, Mode::HELP, {}},
      {{"-h", "bg.png"}, Mode::SINGLE, {"-h"}, "bg.png"},
      {{"--line-numbers", "-h"}, Mode::SINGLE, {"-h"}},
      {{"A.java", "--help"}, Mode::HELP, {}},
      // "--" ends the options: what follows is a path even if it looks like one.
      {{"--", "--x.java"}, Mode::SINGLE, {"--x.java"}},
      {{"--line-numbers", "--", "-y.java", "bg"}, Mode::SINGLE, {"-y.java"}, "bg"},
      // Both value forms.
      {{"--background=b.png", "A.java"}, Mode::SINGLE, {"A.java"}, "b.png"},
      {{"--background", "b.png", "A.java"}, Mode::SINGLE, {"A.java"}, "b.png"},
      {{"--background=", "A.java"}, Mode::SINGLE, {"A.java"}, ""},
      {{"--out-dir=site", "src"}, Mode::TREE, {"src"}},
      {{"--out-dir", "site", "src", "more"}, Mode::TREE, {"src", "more"}},
      {{"--out-dir=site", "--files-from=-"}, Mode::TREE, {}},
      {{"--out-dir=site", "--files-from", "list", "--null"}, Mode::TREE, {}},
      {{"--out-dir=site", "--jobs=4", "--progress", "--quiet", "src"}, Mode::TREE, {"src"}},
      {{"--out-dir=site", "--", "--src"}, Mode::TREE, {"--src"}},
      {{"--out-dir=site", "src", "--", "--jobs=2"}, Mode::TREE, {"src", "--jobs=2"}},
      {{"--out-dir=site", "--jobs=0", "src"}, Mode::TREE, {"src"}},
      {{"--out-dir=site", "--title=My tree", "src"}, Mode::TREE, {"src"}},
      {{"--declarations=a", "--title", "T", "src"}, Mode::TREE, {"src"}},
      // Help and version come first, whatever follows.
      {{"--help"}, Mode::HELP, {}},
      {{"--version", "--bogus"}, Mode::VERSION, {}},
      {{"--line-numbers", "--help"}, Mode::HELP, {}},
      // Usage errors, each naming its problem.
      {{"--bogus"}, Mode::USAGE_ERROR, {}, "", "unknown option '--bogus'"},
      {{"--bogus=1", "A.java"}, Mode::USAGE_ERROR, {}, "", "unknown option '--bogus'"},
      {{"--out-dir"}, Mode::USAGE_ERROR, {}, "", "--out-dir needs a value"},
      {{"--out-dir="}, Mode::USAGE_ERROR, {}, "", "--out-dir needs a folder"},
      {{"--out-dir=site"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--out-dir needs a PATH to publish, or --files-from"},
      {{"--jobs=2", "A.java"}, Mode::USAGE_ERROR, {}, "", "--jobs needs --out-dir"},
      {{"--files-from=-"}, Mode::USAGE_ERROR, {}, "", "--files-from needs --out-dir"},
      {{"--quiet", "A.java"}, Mode::USAGE_ERROR, {}, "", "--quiet needs --out-dir"},
      {{"--follow-links", "A.java"}, Mode::USAGE_ERROR, {}, "", "--follow-links needs --out-dir"},
      {{"--base=src", "A.java"}, Mode::USAGE_ERROR, {}, "", "--base needs --out-dir"},
      {{"--title=T", "A.java"}, Mode::USAGE_ERROR, {}, "", "--title needs --out-dir"},
      {{"--out-dir=s", "--title=", "src"}, Mode::USAGE_ERROR, {}, "", "--title needs a text"},
      {{"--out-dir=site", "--base=", "A.java"}, Mode::USAGE_ERROR, {}, "", "--base needs a folder"},
      {{"--out-dir=s", "--null", "src"}, Mode::USAGE_ERROR, {}, "", "--null needs --files-from"},
      {{"--out-dir=s", "--jobs=1025", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--jobs needs a number from 0 to 1024, not '1025'"},
      {{"--out-dir=s", "--jobs=2x", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--jobs needs a number from 0 to 1024, not '2x'"},
      {{"--out-dir=s", "--jobs=-1", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--jobs needs a number from 0 to 1024, not '-1'"},
      {{"--line-numbers=yes", "A.java"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--line-numbers takes no value"},
      {{"--line-numbers"}, Mode::USAGE_ERROR, {}, "", "no source file given"},
      {{"--"}, Mode::USAGE_ERROR, {}, "", "no source file given"},
      {{"--background=b", "A.java", "c"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--background and a background argument given"},
      {{"--syntax=java", "A.java"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--syntax must be classic or modern, not 'java'"},
      {{"--charset=utf 8", "A.java"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--charset takes letters, digits and - _ . : only, not 'utf 8'"},
      {{"--charset=", "A.java"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--charset takes letters, digits and - _ . : only, not ''"},
      {{"--format=html", "A.java"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--format must be classic or site, not 'html'"},
      {{"--format=site", "--charset=koi8-r", "A.java"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--charset with the site format must be utf-8, windows-1252 or iso-8859-1, not 'koi8-r'"},
      {{"--out-dir=s", "--charset=utf 8", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--charset with the site format must be utf-8, windows-1252 or iso-8859-1, not 'utf 8'"},
      {{"--charset=x\">", "A.java"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--charset takes letters, digits and - _ . : only, not 'x\">'"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* arg : c.args) line += std::string(" [") + arg + "]";
    SCOPED_TRACE(line);
    const Options o = Parse(c.args);
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(o.error, c.error);
    if (c.mode == Mode::SINGLE || c.mode == Mode::TREE) {
      EXPECT_EQ(o.sources, c.sources);
      EXPECT_EQ(o.background, c.background);
    }
  }
}

TEST(OptionsTest, ValuesReachTheRun) {
  const Options o =
      Parse({"--out-dir", "site", "--files-from=list.txt", "--null", "--follow-links",
             "--base=/src", "--title=<T>", "--jobs", "8", "--line-numbers", "--syntax=modern",
             "--format=classic", "--charset=utf-8", "--progress", "src"});
  EXPECT_EQ(o.mode, Mode::TREE);
  EXPECT_EQ(o.outDir, "site");
  EXPECT_EQ(o.filesFrom, "list.txt");
  EXPECT_TRUE(o.nullSeparated);
  EXPECT_TRUE(o.followLinks);
  EXPECT_EQ(o.base, "/src");
  EXPECT_EQ(o.title, "<T>");
  EXPECT_EQ(o.jobs, 8u);
  EXPECT_TRUE(o.page.lineNumbers);
  EXPECT_EQ(o.page.syntax, Syntax::MODERN);
  EXPECT_EQ(o.page.charset, "utf-8");
  EXPECT_EQ(o.progress, Options::Progress::ON);
  // The later of --progress and --quiet holds, as a later option does.
  EXPECT_EQ(Parse({"--out-dir=s", "--progress", "--quiet", "x"}).progress, Options::Progress::OFF);
  EXPECT_EQ(Parse({"--syntax=modern", "--syntax=classic", "A.java"}).page.syntax, Syntax::CLASSIC);
  EXPECT_EQ(Parse({"A.java"}).jobs, 0u);
  EXPECT_EQ(Parse({"--out-dir=s", "--jobs=3", "--jobs=0", "x"}).jobs, 0u);
  EXPECT_TRUE(Parse({"--out-dir=s", "x"}).memberLinks);
  EXPECT_FALSE(Parse({"--out-dir=s", "--no-member-links", "x"}).memberLinks);
  // Options after the paths reach the run as those before them.
  const Options after = Parse({"A.java", "--syntax=modern", "--line-numbers"});
  EXPECT_EQ(after.page.syntax, Syntax::MODERN);
  EXPECT_TRUE(after.page.lineNumbers);
}

// The format sets the defaults of the others; an explicit --syntax wins,
// and under the site format --charset names how sources are read.
TEST(OptionsTest, FormatSetsTheDefaults) {
  // The two charset fields let a row state where --charset went. "koi8-r" on a classic page fills
  // the first, "utf-8" on a site page the second, and the other one must stay empty.
  struct FormatCase {
    std::vector<const char*> args;
    Format format;
    Syntax syntax;
    std::string charset;                         // declared by a classic page
    // No value means that no source charset was named, which differs from naming UTF-8:
    // "--out-dir=s" alone gives nullopt, and with "--charset=utf-8" it gives UTF8.
    std::optional<SourceCharset> sourceCharset;  // how a site page reads its source
  };
  // Both orders of --syntax=classic and --format=site must end the same, so a format's default may
  // not overwrite an explicit syntax, whichever comes first. In the last row site is replaced by
  // classic, and the modern default that site brings must go with it. --out-dir alone implies
  // site; --format=classic beside it brings back the classic syntax too. "ISO-8859-1" in capitals
  // shows that this name is matched without regard to case.
  const FormatCase cases[] = {
      {{}, Format::CLASSIC, Syntax::CLASSIC, "", std::nullopt},
      {{"A.java"}, Format::CLASSIC, Syntax::CLASSIC, "", std::nullopt},
      {{"--line-numbers", "A.java"}, Format::CLASSIC, Syntax::CLASSIC, "", std::nullopt},
      {{"--charset=koi8-r", "A.java"}, Format::CLASSIC, Syntax::CLASSIC, "koi8-r", std::nullopt},
      {{"--format=site", "A.java"}, Format::SITE, Syntax::MODERN, "", std::nullopt},
      {{"--format=site", "--syntax=classic", "A.java"},
       Format::SITE,
       Syntax::CLASSIC,
       "",
       std::nullopt},
      {{"--syntax=classic", "--format=site", "A.java"},
       Format::SITE,
       Syntax::CLASSIC,
       "",
       std::nullopt},
      {{"--format=site", "--charset=ISO-8859-1", "A.java"},
       Format::SITE,
       Syntax::MODERN,
       "",
       SourceCharset::ISO_8859_1},
      {{"--charset=windows-1252", "--format=site", "A.java"},
       Format::SITE,
       Syntax::MODERN,
       "",
       SourceCharset::WINDOWS_1252},
      {{"--out-dir=s", "src"}, Format::SITE, Syntax::MODERN, "", std::nullopt},
      {{"--out-dir=s", "--charset=utf-8", "src"},
       Format::SITE,
       Syntax::MODERN,
       "",
       SourceCharset::UTF8},
      {{"--out-dir=s", "--format=classic", "src"},
       Format::CLASSIC,
       Syntax::CLASSIC,
       "",
       std::nullopt},
      {{"--out-dir=s", "--format=classic", "--charset=koi8-r", "src"},
       Format::CLASSIC,
       Syntax::CLASSIC,
       "koi8-r",
       std::nullopt},
      {{"--format=site", "--format=classic", "A.java"},
       Format::CLASSIC,
       Syntax::CLASSIC,
       "",
       std::nullopt},
  };
  for (const FormatCase& c : cases) {
    std::string line;
    for (const char* arg : c.args) line += std::string(" [") + arg + "]";
    SCOPED_TRACE(line);
    const Options o = Parse(c.args);
    // A usage error ends the whole test here and prints the parser's message, since comparing page
    // settings would mean nothing for a command line that was refused.
    ASSERT_NE(o.mode, Mode::USAGE_ERROR) << o.error;
    EXPECT_EQ(o.page.format, c.format);
    EXPECT_EQ(o.page.syntax, c.syntax);
    EXPECT_EQ(o.page.charset, c.charset);
    EXPECT_EQ(o.page.sourceCharset, c.sourceCharset);
  }
}

// Calls ParseOptions directly because Parse would add a program name. With a count of 0 the parser
// must not touch argv, not even for the name, and must answer as it does for a name with no words
// after it.
TEST(OptionsTest, NoArgumentVectorAtAll) {
  const Options o = ParseOptions(0, nullptr);
  EXPECT_EQ(o.mode, Mode::SINGLE);
  EXPECT_TRUE(o.sources.empty());
}

TEST(OptionsTest, HelpNamesEveryOption) {
  const std::string help = HelpText("javapage");
  EXPECT_EQ(help.rfind(UsageText("javapage"), 0), 0u);
  for (const char* name : {"--out-dir=DIR", "--files-from=FILE", "--null", "--follow-links",
                           "--base=DIR", "--jobs=N", "--background=IMG", "--title=TEXT",
                           "--line-numbers", "--format=", "--syntax=", "--charset=NAME",
                           "--no-member-links", "--progress", "--quiet", "--help", "--version"})
    EXPECT_NE(help.find(name), std::string::npos) << name;
  EXPECT_EQ(VersionText().rfind("javapage ", 0), 0u);
}

// The three steps of a tree in shards, and what each refuses.
TEST(OptionsTest, ShardSteps) {
  // The first step, --declarations, writes a table and refuses --out-dir. The second writes pages
  // with --out-dir, --with-declarations and perhaps --uses. The third, --indexes-only, takes
  // tables and no PATH. Some rows also pin which complaint comes first: {"--declarations=a",
  // "--uses=u", "src"} lacks both --out-dir and --with-declarations, and the message must name
  // --out-dir.
  const Case cases[] = {
      {{"--declarations=a.decl", "src"}, Mode::TREE, {"src"}},
      {{"--declarations", "a.decl", "--files-from=-", "--base=src", "--jobs=2"}, Mode::TREE, {}},
      {{"--out-dir=s", "--with-declarations=a", "--with-declarations=b", "--uses=u", "A.java"},
       Mode::TREE,
       {"A.java"}},
      {{"--out-dir=s", "--indexes-only", "--with-declarations=a", "--with-uses=u"}, Mode::TREE, {}},
      {{"--declarations=a", "--out-dir=s", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--declarations writes a table, no tree: no --out-dir"},
      {{"--declarations=a"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--declarations needs a PATH to declare, or --files-from"},
      {{"--declarations="}, Mode::USAGE_ERROR, {}, "", "--declarations needs a file"},
      {{"--declarations=a", "--uses=u", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--uses needs --out-dir"},
      {{"--declarations=a", "--format=classic", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "a tree in shards is of the site format only"},
      {{"--with-declarations=a", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--with-declarations needs --out-dir"},
      {{"--out-dir=s", "--uses=u", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--uses needs --with-declarations"},
      {{"--out-dir=s", "--with-declarations=a", "--with-uses=u", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--with-uses needs --indexes-only"},
      {{"--out-dir=s", "--indexes-only", "--with-uses=u"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--indexes-only needs --with-declarations"},
      {{"--out-dir=s", "--indexes-only", "--with-declarations=a", "src"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--indexes-only takes no PATH: the tables name the pages"},
      {{"--out-dir=s", "--indexes-only", "--with-declarations=a", "--uses=u"},
       Mode::USAGE_ERROR,
       {},
       "",
       "--uses goes with the pages, not --indexes-only"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* arg : c.args) line += std::string(" [") + arg + "]";
    SCOPED_TRACE(line);
    const Options o = Parse(c.args);
    EXPECT_EQ(o.mode, c.mode);
    EXPECT_EQ(o.error, c.error);
    if (c.mode == Mode::TREE) {
      EXPECT_EQ(o.sources, c.sources);
      // No accepted row names a format, so each step has to arrive at site by itself, even
      // --declarations, which has no --out-dir to imply it.
      EXPECT_EQ(o.page.format, Format::SITE);
    }
  }
  // Unlike --syntax or --jobs, a repeated --with-declarations adds to a list instead of replacing
  // the value, and both value forms feed the same list in command-line order.
  const Options o = Parse(
      {"--out-dir=s", "--with-declarations=a", "--with-declarations", "b", "--uses=u", "A.java"});
  // The extra parentheses keep the macro from splitting the braced list at its comma.
  EXPECT_EQ(o.withDeclarations, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(o.usesOut, "u");
}

}  // namespace
}  // namespace javapage
