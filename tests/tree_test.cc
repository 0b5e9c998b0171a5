// The tree: `javapage --out-dir=DIR PATH...` through the real binary. What
// is walked and where each page goes, pages equal to the single-file
// pages, failures reported while the rest is written, atomic pages under
// faults and interrupts, the same tree whatever the number of workers,
// and the progress shown on a terminal only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "abnormal_end.h"
#include "child_process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::Child;
using javapage::testing::ChildOptions;
using javapage::testing::ChildResult;
using javapage::testing::Exists;
using javapage::testing::Files;
using javapage::testing::ReadFile;
using javapage::testing::RunChild;
using javapage::testing::ScratchDir;
using namespace std::chrono_literals;

using javapage::testing::ABNORMAL;

// The paths of `files` that are pages (index pages and the record of
// what was written left out).
std::set<std::string> Pages(const std::map<std::string, std::string>& files) {
  std::set<std::string> pages;
  for (const auto& [path, bytes] : files) {
    if (fs::path(path).filename() != "index.html" && !path.starts_with(".javapage/"))
      pages.insert(path);
  }
  return pages;
}

// Temporary files and folders left below `root`, and what they hold.
std::vector<std::string> Temporaries(const fs::path& root) {
  std::vector<std::string> left;
  if (!fs::exists(root)) return left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = fs::relative(entry.path(), root).generic_string();
    if (path.starts_with(".javapage-") || path.find("/.javapage-") != path.npos)
      left.push_back(path);
  }
  return left;
}

// True once a file being written with data stands below `root` (files come
// and go while this looks): a temporary one, or one the process `pid`
// holds open that has no name yet.
bool TemporaryWithData(const fs::path& root, pid_t pid) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().rfind(".javapage-", 0) == 0 &&
        fs::file_size(it->path(), error) > 0 && !error)
      return true;
  }
  const std::string below = fs::weakly_canonical(root).string() + "/";
  const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
  for (fs::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
    std::error_code failed;
    const std::string target = fs::read_symlink(it->path(), failed).string();
    struct stat st {};
    if (!failed && target.starts_with(below) && target.ends_with(" (deleted)") &&
        stat(it->path().c_str(), &st) == 0 && st.st_size > 0)
      return true;
  }
  return false;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

class Tree : public ::testing::Test {
 protected:
  Tree() {
    // A run may drop privileges: it must reach the fixture and write here.
    chmod(dir.c_str(), 0777);
  }

  // Writes a file below `dir`; every folder on the way may be written in
  // by a run that dropped privileges.
  std::string Write(const fs::path& relative, const std::string& bytes) const {
    const std::string path = scratch.Write(relative, bytes);
    for (fs::path folder = relative.parent_path(); !folder.empty(); folder = folder.parent_path())
      chmod((dir / folder).c_str(), 0777);
    return path;
  }

  // Runs `program` with `args` in `dir` (unless `options` says where), as
  // nobody when the test runs as root.
  ChildResult RunIn(const std::string& program, const std::vector<std::string>& args,
                    ChildOptions options = {}) const {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    if (options.workDir.empty()) options.workDir = dir;
    options.dropPrivileges = true;
    return RunChild(std::move(argv), options);
  }

  ChildResult Run(const std::vector<std::string>& args, ChildOptions options = {}) const {
    return RunIn(JAVAPAGE_BINARY, args, std::move(options));
  }

  // The single-file page of `source` with `options` before it and
  // `background` after it. A name with a wildcard is no file name there,
  // so such a source is read under another name and its title put back.
  std::string SinglePage(const fs::path& source, const std::vector<std::string>& options = {},
                         const std::string& background = "") const {
    const std::string name = source.filename().string();
    std::string stand = name;
    std::replace_if(
        stand.begin(), stand.end(), [](char c) { return c == '?' || c == '*'; }, '_');
    fs::path read = source;
    if (stand != name) {
      read = dir / "single" / stand;
      fs::create_directories(read.parent_path());
      fs::copy_file(source, read, fs::copy_options::overwrite_existing);
      fs::last_write_time(read, fs::last_write_time(source));  // a site page's foot shows it
    }
    std::vector<std::string> argv{JAVAPAGE_BINARY};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(read.string());
    if (!background.empty()) argv.push_back(background);
    ChildResult single = RunChild(argv);
    EXPECT_EQ(single.status, 0) << source;
    for (std::size_t at; stand != name && (at = single.out.find(stand)) != std::string::npos;)
      single.out.replace(at, stand.size(), name);
    return single.out;
  }

  // The fixture: nested folders, a .JAVA file, files passed over, a link
  // loop, a link to a file, a broken link and names of every kind.
  // Returns each page the walk of "src" must give, with its source.
  std::map<std::string, fs::path> WriteFixture() const {
    const std::string java = "package p;\n/* a \"comment\" */\nclass A { int x = 0x1F; }\n";
    std::map<std::string, fs::path> pages;
    const auto add = [&](const std::string& below, const std::string& bytes) {
      pages[below + ".html"] = Write(fs::path("src") / below, bytes);
    };
    add("com/x/A.java", java);
    add("com/x/deep/er/Deep.java", "class Deep {\r\n  String s = \"<&>\";\r\n}\r\n");
    add("b/Upper.JAVA", "CLASS Upper {}\n");
    add("Empty.java", "");
    for (const std::string name : {"a b.java", "#.java", "%.java", "q?.java", "&.java", "<.java",
                                   "\".java", "\xC3\xA9t\xC3\xA9.java", "\xE9t\xE9.java"})
      add("names/" + name, "class N { char c = '" + name.substr(0, 1) + "'; }\n");
    Write("src/README.txt", "not java\n");
    Write("src/com/notes.java.txt", "not java either\n");
    fs::create_directory_symlink(".", dir / "src" / "loop");
    fs::create_directory_symlink("..", dir / "src" / "com" / "up.java");
    fs::create_symlink("com/x/A.java", dir / "src" / "Link.java");
    pages["Link.java.html"] = dir / "src" / "Link.java";
    fs::create_symlink("missing.java", dir / "src" / "Broken.java");
    return pages;
  }

  ScratchDir scratch{"javapage-tree"};
  const fs::path dir = scratch.path();
};

TEST_F(Tree, EveryJavaFileOfTheTreeGetsTheSingleFilePageAtItsPathBelowTheRoot) {
  const std::map<std::string, fs::path> expected = WriteFixture();
  struct Case {
    std::vector<std::string> treeOptions;
    std::vector<std::string> singleOptions;
    std::string background;
  };
  const Case cases[] = {
      {{}, {}, ""},
      {{"--line-numbers", "--background=bg.gif", "--syntax=modern", "--charset=utf-8"},
       {"--line-numbers", "--syntax=modern", "--charset=utf-8"},
       "bg.gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.treeOptions.empty() ? "no option" : c.treeOptions.front());
    fs::remove_all(dir / "site");
    std::vector<std::string> args{"--out-dir=site", "--format=classic"};
    args.insert(args.end(), c.treeOptions.begin(), c.treeOptions.end());
    args.push_back("src");
    const ChildResult r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    const std::map<std::string, std::string> files = Files(dir / "site");
    std::set<std::string> wanted;
    for (const auto& [page, source] : expected) wanted.insert(page);
    EXPECT_EQ(Pages(files), wanted);
    for (const auto& [page, source] : expected) {
      const auto found = files.find(page);
      if (found == files.end()) continue;
      EXPECT_EQ(found->second, SinglePage(source, c.singleOptions, c.background)) << page;
    }
  }
}

// The site format, a tree's default: every page's code block and foot are
// those of its single-file site page; the title and heading place it in
// the tree, every link of its frame resolves, and the stylesheet and
// script stand once at the top, each marked as javapage's. (Without
// links: a single page has none.)
TEST_F(Tree, SiteTreePagesPlaceThemselvesInTheTree) {
  const std::map<std::string, fs::path> expected = WriteFixture();
  const ChildResult r = Run({"--out-dir=site", "--no-xref", "src"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::map<std::string, std::string> files = Files(dir / "site");
  ASSERT_TRUE(files.count("javapage.css") && files.count("javapage.js"));
  EXPECT_EQ(files.at("javapage.css").rfind("/* javapage ", 0), 0u);
  EXPECT_NE(files.at("javapage.css").find(" stylesheet */\n"), std::string::npos);
  EXPECT_EQ(files.at("javapage.js").rfind("/* javapage ", 0), 0u);
  const auto block = [](const std::string& page) {
    const std::size_t from = page.find("<pre class=code>");
    return from == std::string::npos ? std::string() : page.substr(from);
  };
  for (const auto& [page, source] : expected) {
    SCOPED_TRACE(page);
    const auto found = files.find(page);
    ASSERT_NE(found, files.end());
    const std::string single = SinglePage(source, {"--format=site"});
    EXPECT_NE(block(single), "");
    EXPECT_EQ(block(found->second), block(single));
    // Each link of the frame names a file of the tree (the list of types
    // is not written yet).
    const fs::path folder = (dir / "site" / page).parent_path();
    const std::string head = found->second.substr(0, found->second.find("<pre class=code>"));
    for (std::size_t at = head.find("href=\""); at != std::string::npos;
         at = head.find("href=\"", at + 1)) {
      const std::size_t from = at + 6;
      const std::string target = head.substr(from, head.find('"', from) - from);
      if (fs::path(target).filename() == "types.html") continue;
      EXPECT_TRUE(fs::exists(folder / target)) << target;
    }
  }
  const std::string& deep = files.at("com/x/deep/er/Deep.java.html");
  EXPECT_NE(deep.find("<title>com/x/deep/er/Deep.java \u2014 src</title>"), std::string::npos);
  EXPECT_NE(
      deep.find("<h1><a href=\"../../../../index.html\">src</a> / "
                "<a href=\"../../../index.html\">com</a> / <a href=\"../../index.html\">x</a> / "
                "<a href=\"../index.html\">deep</a> / <a href=\"index.html\">er</a> / "
                "Deep.java</h1>"),
      std::string::npos);
  EXPECT_NE(deep.find("<a href=\"../../../../types.html\">"), std::string::npos);
}

// A page's outline is written from what the declarations pass kept, or in
// a linked tree from the types table: the same either way.
TEST_F(Tree, TheOutlineIsTheSameWithLinksAndWithout) {
  const std::map<std::string, fs::path> expected = WriteFixture();
  Write("src/com/x/Members.java",
        "package com.x;\nclass Members {\n  int a, b;\n  Members(String s) {}\n"
        "  enum E { X, Y }\n  <T> void m(T... t) {}\n}\n");
  ASSERT_EQ(Run({"--out-dir=plain", "--no-xref", "src"}).status, 0);
  ASSERT_EQ(Run({"--out-dir=linked", "src"}).status, 0);
  const auto outline = [](const std::string& page) {
    const std::size_t from = page.find("<details class=outline>");
    return from == std::string::npos ? std::string()
                                     : page.substr(from, page.find("</details>", from) - from);
  };
  const std::map<std::string, std::string> plain = Files(dir / "plain");
  const std::map<std::string, std::string> linked = Files(dir / "linked");
  std::size_t outlines = 0;
  for (const auto& [path, bytes] : plain) {
    if (!path.ends_with(".java.html")) continue;
    SCOPED_TRACE(path);
    ASSERT_TRUE(linked.contains(path));
    EXPECT_EQ(outline(bytes), outline(linked.at(path)));
    if (!outline(bytes).empty()) ++outlines;
  }
  EXPECT_GT(outlines, expected.size() / 2);
  EXPECT_NE(outline(plain.at("com/x/Members.java.html"))
                .find("<ul class=constructor><li><a href=#L4>Members(String)</a>"),
            std::string::npos);
}

// The tree's name: --title, else the project of a Maven or Gradle layout,
// else the folder published, else the output folder; escaped wherever it
// shows.
TEST_F(Tree, TheTreeIsNamedByTitleOrByItsLayout) {
  for (const char* folder : {"proj/src/main/java/p", "proj/src/test/java/p", "lib/java/p",
                             "plain/p", "other/src/main/kotlin/p"})
    Write(fs::path(folder) / "A.java", "package p;\nclass A {}\n");
  struct Case {
    std::vector<std::string> args;  // before --out-dir=site
    std::string workDir;            // below the test's folder
    std::string name;               // as the pages show it
  };
  const Case cases[] = {
      {{"proj/src/main/java"}, "", "proj"},
      {{"proj/src/test/java/"}, "", "proj"},
      {{"."}, "proj/src/main/java", "proj"},
      {{"../../java"}, "proj/src/main/java/p", "proj"},
      {{"lib/java"}, "", "java"},
      {{"plain"}, "", "plain"},
      {{"other/src/main/kotlin"}, "", "kotlin"},
      {{"plain/p/A.java", "lib/java/p/A.java"}, "", "site"},
      {{"--title=Jackson <b>&amp;", "proj/src/main/java"}, "", "Jackson &lt;b&gt;&amp;amp;"},
      {{"--title=Named", "plain/p/A.java"}, "", "Named"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back() + " in " + c.workDir);
    const fs::path site = dir / "site";
    fs::remove_all(site);
    std::vector<std::string> args = c.args;
    args.push_back("--out-dir=" + site.string());
    const ChildResult r = Run(args, {.workDir = dir / c.workDir});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> files = Files(site);
    ASSERT_TRUE(files.count("index.html"));
    const std::string& top = files.at("index.html");
    EXPECT_NE(top.find("<title>" + c.name + "</title>"), std::string::npos) << top;
    EXPECT_NE(top.find("<h1>" + c.name + "</h1>"), std::string::npos) << top;
    for (const auto& [path, text] : files) {
      if (!path.ends_with("A.java.html")) continue;
      EXPECT_NE(text.find("A.java \u2014 " + c.name + "</title>"), std::string::npos) << path;
    }
  }
  // The classic format's top index takes the title too.
  fs::remove_all(dir / "site");
  const ChildResult r = Run({"--out-dir=site", "--format=classic", "--title=Named", "plain"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Files(dir / "site").at("index.html").find("<TITLE>Named</TITLE>"), std::string::npos);
}

// A folder index says beside each source what its top-level type is, and
// beside each subfolder what its package is; the top lists every package.
// A later run over some of the sources keeps what the others say.
TEST_F(Tree, IndexesSayWhatEachSourceAndPackageIs) {
  Write("src/p/package-info.java", "/**\n * Things of p. More on p.\n */\npackage p;\n");
  Write("src/p/A.java",
        "package p;\nimport q.R;\n/** An <b>A</b> &amp; {@link B the B}. More. */\n"
        "public class A {}\n");
  Write("src/p/Latin.java", "package p;\n/** Caf\xE9 au lait. */\nclass Latin {}\n");
  Write("src/p/q/package-info.java", "/** Things of q. */\npackage p.q;\n");
  Write("src/p/q/B.java", "package p.q;\nclass B {}\n");
  const auto expectSummaries = [&] {
    const std::map<std::string, std::string> files = Files(dir / "site");
    const std::string& top = files.at("index.html");
    EXPECT_NE(top.find("<tr><td><a href=\"p/index.html\">p</a></td><td>2</td><td "
                       "class=about>Things of p.</td></tr>"),
              std::string::npos)
        << top;
    EXPECT_NE(top.find("<tr><td><a href=\"p/q/index.html\">p.q</a></td><td>1</td><td "
                       "class=about>Things of q.</td></tr>"),
              std::string::npos)
        << top;
    const std::string& p = files.at("p/index.html");
    for (const char* row :
         {"<tr><td><a href=\"q/index.html\">q/</a></td><td></td><td></td><td class=about>Things "
          "of q.</td></tr>",
          "<a href=\"A.java.html\">A.java</a></td><td>4</td><td>89 bytes</td><td class=about>An A "
          "&amp; the B.</td></tr>",
          "<a href=\"Latin.java.html\">Latin.java</a></td><td>3</td><td>47 bytes</td><td "
          "class=about>Caf\u00E9 au lait.</td></tr>"})
      EXPECT_NE(p.find(row), std::string::npos) << row << "\n" << p;
  };
  ASSERT_EQ(Run({"--out-dir=site", "src"}).status, 0);
  expectSummaries();
  const ChildResult again = Run({"--out-dir=site", "--base=src", "src/p/q/B.java"});
  ASSERT_EQ(again.status, 0) << again.err;
  expectSummaries();
}

// The search index of a tree, then of a later run over one of its
// sources: the same, the others' members kept by the record.
TEST_F(Tree, ALaterRunOverSomeSourcesKeepsTheOthersInTheSearchIndex) {
  Write("src/p/A.java",
        "package p;\npublic class A {\n  int count;\n  A(int size) {}\n  class In { void "
        "get(String s) {} }\n}\n");
  Write("src/p/q/B.java",
        "package p.q;\nenum B { ONE, TWO; B() {} static int read() { return 1; } }\n");
  const auto index = [&] {
    std::map<std::string, std::string> parts;
    for (const auto& [path, text] : Files(dir / "site"))
      if (path.starts_with("javapage-search/")) parts[path] = text;
    return parts;
  };
  ASSERT_EQ(Run({"--out-dir=site", "src"}).status, 0);
  const std::map<std::string, std::string> whole = index();
  ASSERT_TRUE(whole.contains("javapage-search/c.js"));
  EXPECT_NE(whole.at("javapage-search/g.js").find("[3,\"get\",0,0,5,\"String\"]"),
            std::string::npos);
  const ChildResult again = Run({"--out-dir=site", "--base=src", "src/p/q/B.java"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(index(), whole);
}

// Where the page of a source goes: below its walked root, below the
// current directory (or --base), or outside it under its whole path
// without the leading '/', as archivers keep such paths; never outside
// the output folder.
TEST_F(Tree, PagePathsFollowTheRootRules) {
  Write("cwd/src/com/x/A.java", "class A {}\n");
  Write("outside/O.java", "class O {}\n");
  Write("other/outside/O.java", "class O {}\n");
  const std::string inside = (dir / "cwd" / "src" / "com" / "x" / "A.java").string();
  const std::string outside = (dir / "outside" / "O.java").string();
  const std::string otherOutside = (dir / "other" / "outside" / "O.java").string();
  // The page of a file outside the base: its whole path, the root left out.
  const auto whole = [](const std::string& path) { return path.substr(1) + ".html"; };
  struct Case {
    std::vector<std::string> paths;
    std::set<std::string> pages;
  };
  const Case cases[] = {
      {{"src"}, {"com/x/A.java.html"}},
      {{"src/"}, {"com/x/A.java.html"}},
      {{"./src/com/../com"}, {"x/A.java.html"}},
      {{(dir / "cwd" / "src" / "com" / "x").string()}, {"A.java.html"}},
      {{"src/com/x/A.java"}, {"src/com/x/A.java.html"}},
      {{"./src//com/./x/A.java"}, {"src/com/x/A.java.html"}},
      {{"src/com/../com/x/A.java"}, {"src/com/x/A.java.html"}},
      {{inside}, {"src/com/x/A.java.html"}},
      {{"../outside/O.java"}, {whole(outside)}},
      {{"src/../../outside/O.java"}, {whole(outside)}},
      {{outside}, {whole(outside)}},
      {{"../cwd/src/com/x/A.java"}, {"src/com/x/A.java.html"}},
      // Two roots with the same names: a page each, no clash.
      {{outside, "../other/outside/O.java"}, {whole(outside), whole(otherOutside)}},
      // --base: paths below it keep their path there, the rest their whole path.
      {{"--base=..", outside, "../other/outside/O.java", "src/com/x/A.java"},
       {"outside/O.java.html", "other/outside/O.java.html", "cwd/src/com/x/A.java.html"}},
      {{"--base=" + (dir / "other").string(), otherOutside, inside},
       {"outside/O.java.html", whole(inside)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.paths.front());
    fs::remove_all(dir / "cwd" / "site");
    std::vector<std::string> args{"--out-dir=site", "--format=classic"};
    args.insert(args.end(), c.paths.begin(), c.paths.end());
    const ChildResult r = Run(args, {.workDir = dir / "cwd"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Pages(Files(dir / "cwd" / "site")), c.pages);
    // Nothing anywhere else.
    for (const auto& [path, bytes] : Files(dir)) {
      EXPECT_TRUE(path.rfind("cwd/site/", 0) == 0 || path.find(".html") == std::string::npos)
          << path;
    }
  }
}

TEST_F(Tree, TheOutputFolderIsNotWalked) {
  Write("src/A.java", "class A {}\n");
  Write("src/site/Stray.java", "class Stray {}\n");
  for (const std::string& out :
       std::vector<std::string>{"src/site", "./src//site/", (dir / "src" / "site").string()}) {
    SCOPED_TRACE(out);
    fs::remove(dir / "src" / "site" / "A.java.html");
    const ChildResult r = Run({"--out-dir=" + out, "--format=classic", "src"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Pages(Files(dir / "src" / "site")),
              (std::set<std::string>{"A.java.html", "Stray.java"}));
  }
}

// A list names its sources one a line (LF or CR LF) or NUL-separated, from
// a file or standard input; each is taken whatever its name.
TEST_F(Tree, FilesFromListsTheSources) {
  Write("src/A.java", "class A {}\n");
  Write("src/a b.txt", "class B {}\n");
  Write("src/new\nline.java", "class N {}\n");
  struct Case {
    std::string list;
    std::vector<std::string> options;
    bool fromInput;
    std::set<std::string> pages;
  };
  const std::set<std::string> two{"src/A.java.html", "src/a b.txt.html"};
  const Case cases[] = {
      {"src/A.java\nsrc/a b.txt\n", {}, false, two},
      {"src/A.java\r\nsrc/a b.txt\r\n", {}, true, two},
      {"src/A.java\n\nsrc/a b.txt", {}, false, two},
      {std::string("src/A.java\0src/new\nline.java\0", 29),
       {"--null"},
       true,
       {"src/A.java.html", "src/new\nline.java.html"}},
      {std::string("src/a b.txt\0src/A.java", 22), {"--null"}, false, two},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    fs::remove_all(dir / "site");
    Write("list", c.list);
    std::vector<std::string> args{"--out-dir=site", "--format=classic",
                                  c.fromInput ? "--files-from=-" : "--files-from=list"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ChildResult r = Run(args, {.input = c.fromInput ? c.list : ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Pages(Files(dir / "site")), c.pages);
  }
}

// Each source that gives no page is reported on a line of its own; the
// other pages are written and the status is 1.
TEST_F(Tree, SourcesThatGiveNoPageAreReportedAndTheRestIsWritten) {
  Write("src/Ok.java", "class Ok {}\n");
  const std::string secret = Write("src/Secret.java", "class Secret {}\n");
  ASSERT_EQ(chmod(secret.c_str(), 0), 0);
  Write("src/locked/L.java", "class L {}\n");
  ASSERT_EQ(chmod((dir / "src" / "locked").c_str(), 0), 0);
  const std::string held = Write("src/Held.java", "class Held {}\n");
  const int holder = open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  Write("a/A.java", "class A {}\n");
  Write("b/A.java", "class A { int b; }\n");

  for (const std::string jobs : {"--jobs=1", "--jobs=4"}) {
    SCOPED_TRACE(jobs);
    fs::remove_all(dir / "site");
    const ChildResult r =
        Run({"--out-dir=site", "--format=classic", jobs, "src", "a", "b", "Missing.java"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(SortedLines(r.err),
              (std::vector<std::string>{
                  "javapage: 'b/A.java' maps to the same page as 'a/A.java'",
                  "javapage: 'src/locked': cannot list: Permission denied",
                  "javapage: Unable to open input file 'Missing.java': No such file or directory",
                  "javapage: Unable to open input file 'src/Held.java': held by another process",
                  "javapage: Unable to open input file 'src/Secret.java': Permission denied",
              }));
    const std::map<std::string, std::string> files = Files(dir / "site");
    EXPECT_EQ(Pages(files), (std::set<std::string>{"A.java.html", "Ok.java.html"}));
    EXPECT_EQ(files.at("A.java.html"), SinglePage(dir / "a" / "A.java"));
  }
  close(holder);
  chmod((dir / "src" / "locked").c_str(), 0755);
}

// A page that cannot be made is reported with its path and the reason,
// leaves no temporary file and no half page; the older page stays.
TEST_F(Tree, PagesThatCannotBeWrittenAreReported) {
  Write("src/A.java", "class A {}\n");
  Write("src/ro/R.java", "class R {}\n");
  Write("src/blocked/X.java", "class X {}\n");
  Write("site/blocked", "a file where a folder must go\n");
  Write("site/ro/R.java.html", "old");
  ASSERT_EQ(chmod((dir / "site" / "ro").c_str(), 0555), 0);
  const ChildResult r = Run({"--out-dir=site", "--format=classic", "src"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(SortedLines(r.err), (std::vector<std::string>{
                                    "javapage: 'site/blocked': cannot make the folder: "
                                    "Not a directory",
                                    "javapage: 'site/ro/R.java.html': cannot create: "
                                    "Permission denied",
                                }));
  const std::map<std::string, std::string> files = Files(dir / "site");
  EXPECT_EQ(files.at("ro/R.java.html"), "old");
  EXPECT_EQ(files.at("A.java.html"), SinglePage(dir / "src" / "A.java"));
  EXPECT_EQ(Temporaries(dir / "site"), std::vector<std::string>{});
  chmod((dir / "site" / "ro").c_str(), 0755);
}

// Faults injected in turn at every read, write and rename of a small
// tree, then at every allocation: each failure is reported once (memory
// ends the run abnormally), no temporary file stays, and every page is
// either the older page or the whole new one.
class TreeFaults : public Tree {
 protected:
  struct Counts {
    std::uint64_t reads = 0, writes = 0, allocations = 0, renames = 0, opens = 0;
  };

  void SetUp() override {
    for (const std::string name : {"A", "B", "C"}) {
      sources_[name + ".java.html"] =
          Write("src/" + name + ".java", "class " + name + " {\n  int x = 1; // x\n}\n");
    }
    // A long source: its page takes several blocks.
    std::string big = "class Big {\n";
    while (big.size() < (1 << 20)) big += "  String s = \"a string\"; /* and a comment */\n";
    sources_["Big.java.html"] = Write("src/Big.java", big + "}\n");
    for (const auto& [page, source] : sources_) newPages_[page] = SinglePage(source);
  }

  // An older page: a classic page's opening, which marks it as javapage's.
  static constexpr std::string_view OLD =
      "<HTML>\r\n<HEAD>\r\n<TITLE>old</TITLE>\r\n</HEAD>\r\n<BODY >\r\n<CENTER><H1>old</H1>";

  void OldPages() const {
    fs::remove_all(dir / "site");
    for (const auto& [page, source] : sources_) Write(fs::path("site") / page, std::string(OLD));
  }

  // Runs the fault-injecting program with `args` and `env`; its counts go
  // to `counts` when given.
  ChildResult RunFaults(const std::vector<std::string>& args, std::vector<std::string> env,
                        Counts* counts) const {
    const std::string report = (dir / "report").string();
    fs::remove(report);
    env.push_back("JAVAPAGE_FAULT_REPORT=" + report);
    const ChildResult r = RunIn(JAVAPAGE_FAULTS_BINARY, args, {.env = env});
    if (counts) {
      std::FILE* file = std::fopen(report.c_str(), "r");
      EXPECT_NE(file, nullptr);
      if (file) {
        EXPECT_EQ(std::fscanf(file,
                              "reads=%" SCNu64 " writes=%" SCNu64 " allocations=%" SCNu64
                              " renames=%" SCNu64 " opens=%" SCNu64,
                              &counts->reads, &counts->writes, &counts->allocations,
                              &counts->renames, &counts->opens),
                  5);
        std::fclose(file);
      }
    }
    return r;
  }

  // Runs the fault-injecting program on the tree; `fault` empty: count only.
  ChildResult RunWithFault(const std::string& jobs, const std::string& fault, Counts* counts) {
    OldPages();
    std::vector<std::string> env;
    if (!fault.empty()) env.push_back("JAVAPAGE_FAULT=" + fault);
    return RunFaults({"--out-dir=site", "--format=classic", jobs, "src"}, env, counts);
  }

  // No temporary file, and each page old or new, whole.
  void ExpectEveryPageWhole() const {
    EXPECT_EQ(Temporaries(dir / "site"), std::vector<std::string>{});
    const std::map<std::string, std::string> files = Files(dir / "site");
    for (const auto& [page, bytes] : newPages_) {
      const auto found = files.find(page);
      ASSERT_NE(found, files.end()) << page;
      EXPECT_TRUE(found->second == OLD || found->second == bytes) << page;
    }
  }

  std::map<std::string, fs::path> sources_;
  std::map<std::string, std::string> newPages_;
};

TEST_F(TreeFaults, EachFailedReadWriteOrRenameIsReportedOnce) {
  Counts counts;
  const ChildResult clean = RunWithFault("--jobs=1", "", &counts);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_GE(counts.reads, 5u);
  ASSERT_GE(counts.writes, 6u);
  ASSERT_GE(counts.renames, 4u);
  struct Point {
    std::string name;
    std::uint64_t events;
    std::string what;  // the message names the path and ends with the reason
  };
  const Point points[] = {
      {"read", counts.reads, "'src/"},
      {"write", counts.writes, "'site/"},
      {"rename", counts.renames, "'site/"},
  };
  for (const std::string jobs : {"--jobs=1", "--jobs=3"}) {
    for (const Point& point : points) {
      for (std::uint64_t n = 1; n <= point.events; ++n) {
        const std::string fault = point.name + ":" + std::to_string(n);
        SCOPED_TRACE(jobs + " " + fault);
        const ChildResult r = RunWithFault(jobs, fault, nullptr);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.rfind("javapage: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(point.what), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.ends_with(": Input/output error\n")) << r.err;
        ExpectEveryPageWhole();
      }
    }
  }
}

// The same over a linked site tree, whose uses folder is staged and put in
// place whole at the end, its pages filled in where their names were made
// early: each failed read, write or rename is reported once, a uses page
// that fails leaves no part of it in the folder, and a failure to put the
// folder in place leaves no uses folder and nothing of it behind. A read
// of the declarations pass that fails is made again: the whole tree, as
// if nothing had failed (not a page without its types, status 0).
TEST_F(TreeFaults, EachFailedReadWriteOrRenameOfALinkedTreeIsReportedOnce) {
  const auto run = [this](const std::string& fault, Counts* counts) {
    fs::remove_all(dir / "site");
    std::vector<std::string> env;
    if (!fault.empty()) env.push_back("JAVAPAGE_FAULT=" + fault);
    return RunFaults({"--out-dir=site", "--jobs=1", "src"}, env, counts);
  };
  Write("src/D.java", "class D {\n  A a;\n  Big big;\n}\n");  // uses, read back for their pages
  Counts counts;
  const ChildResult clean = run("", &counts);
  ASSERT_EQ(clean.status, 0) << clean.err;
  ASSERT_TRUE(fs::exists(dir / "site" / "uses" / "Big.html"));
  const std::map<std::string, std::string> whole = Files(dir / "site");
  bool folderFailed = false, usesPageFailed = false, usesUnread = false, linesUnread = false,
       readAgain = false;
  for (const auto& [point, events] : {std::pair{std::string("read"), counts.reads},
                                      {"write", counts.writes},
                                      {"rename", counts.renames}}) {
    for (std::uint64_t n = 1; n <= events; ++n) {
      SCOPED_TRACE(point + ":" + std::to_string(n));
      const ChildResult r = run(point + ":" + std::to_string(n), nullptr);
      if (point == "read" && r.status == 0) {
        readAgain = true;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(Files(dir / "site") == whole);
        continue;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      EXPECT_TRUE(r.err.ends_with(": Input/output error\n")) << r.err;
      EXPECT_EQ(Temporaries(dir / "site"), std::vector<std::string>{});
      if (r.err == "javapage: 'site/uses': cannot put the folder in place: Input/output error\n") {
        folderFailed = true;
        EXPECT_FALSE(fs::exists(dir / "site" / "uses"));
      }
      if (r.err.find("cannot write the uses page") != std::string::npos) usesPageFailed = true;
      // The uses put on disk, read back for the index or for a page's lines.
      if (r.err == "javapage: 'site/uses': cannot read back the uses: Input/output error\n") {
        usesUnread = true;
        EXPECT_FALSE(fs::exists(dir / "site" / "uses"));
      }
      if (r.err.find("cannot read back the lines of its uses") != std::string::npos)
        linesUnread = true;
      for (const auto& [path, bytes] : Files(dir / "site")) {
        if (path.starts_with("uses/")) {
          EXPECT_TRUE(bytes.ends_with("</html>\r\n")) << path;
        }
      }
    }
  }
  EXPECT_TRUE(folderFailed);
  EXPECT_TRUE(usesPageFailed);
  EXPECT_TRUE(usesUnread);
  EXPECT_TRUE(linesUnread);
  EXPECT_TRUE(readAgain);
}

// Another run that makes the uses folder while this one goes, at any
// rename of this one: its staged folder cannot be put in place, and its
// uses pages go into that folder one by one: the same tree, nothing left.
TEST_F(TreeFaults, AUsesFolderMadeMeanwhileGetsTheUsesPagesOneByOne) {
  const auto run = [this](const std::vector<std::string>& env, Counts* counts) {
    fs::remove_all(dir / "site");
    return RunFaults({"--out-dir=site", "--jobs=1", "src"}, env, counts);
  };
  Counts counts;
  ASSERT_EQ(run({}, &counts).status, 0);
  const std::map<std::string, std::string> clean = Files(dir / "site");
  ASSERT_GE(counts.renames, 1u);
  for (std::uint64_t n = 1; n <= counts.renames; ++n) {
    SCOPED_TRACE("made before rename " + std::to_string(n));
    const ChildResult r =
        run({"JAVAPAGE_MAKE=rename:" + std::to_string(n) + ":site/uses"}, nullptr);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Temporaries(dir / "site"), std::vector<std::string>{});
    EXPECT_TRUE(Files(dir / "site") == clean);
  }
}

// The uses pages written a few uses at a time, in many windows of the
// index (one type's uses at least), into a new folder staged and into one
// that stands: the tree the whole index writes, at one job and at several.
TEST_F(TreeFaults, UsesPagesWrittenInSmallWindowsGiveTheSameTree) {
  Write("linked/p/A.java", "package p;\nclass A { B b; C c; A self; }\n");
  Write("linked/p/B.java",
        "package p;\nclass B extends A {\n  A a;\n  C c() { return null; }\n}\n");
  Write("linked/p/C.java", "package p;\nclass C { A a; B b; static class D extends C {} }\n");
  Write("linked/q/E.java", "package q;\nimport p.*;\nclass E { p.A a; }\nclass Unused {}\n");
  for (const std::string jobs : {"--jobs=1", "--jobs=3"}) {
    fs::remove_all(dir / "site");
    ASSERT_EQ(RunFaults({"--out-dir=site", jobs, "linked"}, {}, nullptr).status, 0);
    const std::map<std::string, std::string> whole = Files(dir / "site");
    ASSERT_TRUE(whole.contains("uses/p.A.html"));
    for (const std::string window : {"1", "2", "5"}) {
      for (const bool rerun : {false, true}) {
        SCOPED_TRACE(jobs + ", a window of " + window + (rerun ? ", a rerun" : ""));
        if (!rerun) fs::remove_all(dir / "site");
        const ChildResult r = RunFaults({"--out-dir=site", jobs, "linked"},
                                        {"JAVAPAGE_USES_WINDOW=" + window}, nullptr);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Temporaries(dir / "site"), std::vector<std::string>{});
        EXPECT_TRUE(Files(dir / "site") == whole);
      }
    }
  }
}

// Descriptors running out at any open is a wait for one, then the open
// again: nothing is reported and every page is written.
TEST_F(TreeFaults, DescriptorsRunningOutAtAnyOpenIsAWaitNotAFailure) {
  Counts counts;
  ASSERT_EQ(RunWithFault("--jobs=1", "", &counts).status, 0);
  ASSERT_GE(counts.opens, 8u);  // each source and each page
  for (const std::string jobs : {"--jobs=1", "--jobs=3"}) {
    for (std::uint64_t n = 1; n <= counts.opens; ++n) {
      const std::string fault = "open:" + std::to_string(n);
      SCOPED_TRACE(jobs + " " + fault);
      const ChildResult r = RunWithFault(jobs, fault, nullptr);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      for (const auto& [page, bytes] : newPages_)
        EXPECT_EQ(Files(dir / "site")[page], bytes) << page;
    }
  }
}

TEST_F(TreeFaults, ARunOutOfMemoryEndsAbnormallyWithNoTemporaryFileLeft) {
  for (const std::string jobs : {"--jobs=1", "--jobs=3"}) {
    Counts counts;
    ASSERT_EQ(RunWithFault(jobs, "", &counts).status, 0);
    // Every allocation of the run, and past its end.
    for (std::uint64_t n = 1; n <= counts.allocations + 1; ++n) {
      const std::string fault = "allocation:" + std::to_string(n);
      SCOPED_TRACE(jobs + " " + fault);
      const ChildResult r = RunWithFault(jobs, fault, nullptr);
      if (r.status == 0) {
        // With workers the count varies from run to run: this one made fewer.
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.status, 3);
        EXPECT_EQ(r.err, ABNORMAL);
      }
      ExpectEveryPageWhole();
      if (HasFailure()) return;
    }
  }
}

// An interrupt ends the run: every temporary file removed, every page old
// or new and whole, the status that of the signal. The fault-injecting
// program stalls the reads of one source, as a stalled disk would.
TEST_F(Tree, AnInterruptedRunLeavesNoTemporaryFileAndNoHalfPage) {
  Write("src/A.java", "class A {}\n");
  Write("src/B.java", "class B {}\n");
  std::string slow = "class Slow {\n";
  while (slow.size() < (3 << 20)) slow += "  int a = 1; // more\n";
  Write("src/Slow.java", slow);
  struct Case {
    std::string jobs;
    int signal;
    bool partWritten;  // the stall comes once part of the page is written, else at once
    std::string format = "--format=classic";
  };
  const Case cases[] = {
      {"--jobs=1", SIGINT, false},
      {"--jobs=4", SIGINT, false},
      {"--jobs=1", SIGINT, true},
      {"--jobs=4", SIGINT, true},
      {"--jobs=4", SIGTERM, true},
      // A linked site tree: its uses folder is staged while the pages are written.
      {"--jobs=4", SIGINT, false, "--format=site"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " " + c.jobs +
                 (c.partWritten ? " while a page is written" : " while a source blocks"));
    const bool classic = c.format == "--format=classic";
    fs::remove_all(dir / "site");
    Write("site/src/Slow.java.html", "old");
    // The slow source comes last, so with one job the others are done before it.
    Write("list", "src/A.java\nsrc/B.java\nsrc/Slow.java\n");
    Child run(
        {JAVAPAGE_FAULTS_BINARY, "--out-dir=site", c.format, c.jobs, "--files-from=list"},
        {.workDir = dir,
         .env = {std::string("JAVAPAGE_STALL=src/Slow.java:") + (c.partWritten ? "1048576" : "0")},
         .dropPrivileges = true});
    if (c.partWritten) {
      // A block of the page is out in its temporary file.
      ASSERT_TRUE(run.WaitUntil(
          [&](const ChildResult&) { return TemporaryWithData(dir / "site", run.pid()); }, 20s));
    }
    ASSERT_TRUE(run.WaitUntil(Exists(dir / "site" / "src" / "B.java.html"), 20s));
    run.Signal(c.signal);
    const ChildResult r = run.Finish(20s);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Temporaries(dir / "site"), std::vector<std::string>{});
    const std::map<std::string, std::string> files = Files(dir / "site");
    EXPECT_EQ(files.at("src/Slow.java.html"), "old");
    if (classic) {
      EXPECT_EQ(files.at("src/B.java.html"), SinglePage(dir / "src" / "B.java"));
    }
    EXPECT_FALSE(fs::exists(dir / "site" / "uses"));
  }
}

// --jobs=0 is one per usable core; it stands after the path here, as an
// option may. Every class uses C0, so that its uses page gathers links
// from sources that many workers wrote.
TEST_F(Tree, OneJobEightJobsAndOnePerCoreGiveTheSameTree) {
  const std::size_t fixturePages = WriteFixture().size();
  for (int i = 0; i < 300; ++i) {
    std::string source = "package gen;\nclass C" + std::to_string(i) + " {\n  C0 first;\n";
    for (int line = 0; line < i % 40; ++line) source += "  int f" + std::to_string(line) + ";\n";
    Write("src/gen/p" + std::to_string(i % 7) + "/C" + std::to_string(i) + ".java", source + "}\n");
  }
  for (const std::string format : {"--format=classic", "--format=site"}) {
    SCOPED_TRACE(format);
    std::map<std::string, std::string> trees[3];
    const std::string jobs[] = {"--jobs=1", "--jobs=8", "--jobs=0"};
    for (int i = 0; i < 3; ++i) {
      // The same folder name: it is the top index's title.
      const std::string out = format.substr(2) + "/" + jobs[i].substr(2) + "/site";
      const ChildResult r = i == 2 ? Run({"--out-dir=" + out, format, "src", jobs[i]})
                                   : Run({"--out-dir=" + out, format, jobs[i], "src"});
      EXPECT_EQ(r.status, 0) << r.err;
      trees[i] = Files(dir / out);
    }
    if (format == "--format=classic") {
      EXPECT_EQ(Pages(trees[0]).size(), 300 + fixturePages);
    }
    EXPECT_TRUE(trees[0].contains("index.html"));
    EXPECT_TRUE(trees[0] == trees[1]);
    EXPECT_TRUE(trees[0] == trees[2]);
  }
}

// A linked site tree's uses pages are the same whether its new uses folder
// is staged and put in place whole, or made in a uses folder that stands
// already, one page at a time.
TEST_F(Tree, AStagedUsesFolderGivesTheSameTreeAsOneMadeInPlace) {
  WriteFixture();
  Write("made/site/uses/.keep", "");
  fs::remove(dir / "made/site/uses/.keep");
  std::map<std::string, std::string> trees[2];
  const std::string outs[] = {"staged/site", "made/site"};
  for (int i = 0; i < 2; ++i) {
    const ChildResult r = Run({"--out-dir=" + outs[i], "--jobs=4", "src"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Temporaries(dir / outs[i]), std::vector<std::string>{});
    trees[i] = Files(dir / outs[i]);
  }
  EXPECT_TRUE(std::any_of(trees[0].begin(), trees[0].end(),
                          [](const auto& file) { return file.first.starts_with("uses/"); }));
  EXPECT_TRUE(trees[0] == trees[1]);
  for (const auto& [path, bytes] : trees[0]) {
    const auto other = trees[1].find(path);
    EXPECT_TRUE(other != trees[1].end() && other->second == bytes) << path;
  }
  EXPECT_EQ(trees[0].size(), trees[1].size());
}

// Links to one file are read by several workers at once, each of which
// holds the file while it reads: every page still declares its types (a
// reader that found the file held read it again, once the others ended).
TEST_F(Tree, EveryLinkToOneFileDeclaresItsTypes) {
  std::string source = "package p;\nclass A {\n";
  for (int i = 0; i < 2000; ++i) source += "  int x;\n";
  Write("src/A.java", source + "}\n");
  for (int i = 0; i < 30; ++i)
    fs::create_symlink("A.java", dir / "src" / (std::to_string(i) + ".java"));
  const ChildResult r = Run({"--out-dir=site", "--jobs=8", "src"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string record = ReadFile(dir / "site" / ".javapage" / "manifest");
  std::size_t types = 0;
  for (std::size_t at = 0; (at = record.find("\ntype\t", at)) != std::string::npos; ++at) ++types;
  EXPECT_EQ(types, 31u);
  EXPECT_NE(ReadFile(dir / "site" / "types.html").find(">31 types<"), std::string::npos);
  // So does the declarations step of a tree made in shards.
  const ChildResult step = Run({"--declarations=table", "--jobs=8", "src"});
  EXPECT_EQ(step.status, 0) << step.err;
  EXPECT_EQ(step.err, "");
}

// Tight limits of the process leave fewer workers, never a part of the
// tree: the threads' reserved memory fits a small address space.
TEST_F(Tree, TightLimitsStillGiveTheWholeTree) {
  for (int i = 0; i < 300; ++i)
    Write("src/p" + std::to_string(i % 10) + "/C" + std::to_string(i) + ".java",
          "class C" + std::to_string(i) + " { /* a comment */ String s = \"x\"; }\n");
  struct Case {
    std::string name;
    ChildOptions limits;
    std::vector<std::string> jobs;
    int runs;
  };
  const bool noAddressLimit = std::getenv("JAVAPAGE_NO_RLIMIT_AS") != nullptr;
  const Case cases[] = {
      {"400 MB of address space", {.addressSpace = rlim_t{400} << 20}, {"", "--jobs=64"}, 5},
      // Fewer workers, and those that find none free wait for one.
      {"32 descriptors", {.openFiles = 32}, {"", "--jobs=64"}, 2},
      {"12 descriptors", {.openFiles = 12}, {"--jobs=64"}, 1},
  };
  for (const Case& c : cases) {
    if (c.limits.addressSpace && noAddressLimit) continue;  // sanitizers need more
    for (const std::string& jobs : c.jobs) {
      for (int run = 0; run < c.runs; ++run) {
        SCOPED_TRACE(c.name + " " + jobs + " run " + std::to_string(run));
        fs::remove_all(dir / "site");
        std::vector<std::string> args{"--out-dir=site"};
        if (!jobs.empty()) args.push_back(jobs);
        args.push_back("src");
        const ChildResult r = Run(args, c.limits);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        std::size_t pages = 0, indexes = 0;
        for (const auto& [path, bytes] : Files(dir / "site")) {
          pages += path.ends_with(".java.html") && bytes.ends_with("</html>\r\n");  // whole
          indexes += path.ends_with("index.html");
        }
        EXPECT_EQ(pages, 300u);
        EXPECT_EQ(indexes, 11u);  // the top's and each folder's
      }
    }
  }
}

// A closed standard input is no list: it is on the null device, and
// --files-from=- refuses it; a tree from paths runs as ever.
TEST_F(Tree, AClosedStandardInputIsNoListAndTakesNoFileOfTheRun) {
  Write("src/A.java", "class A {}\n");
  const ChildResult list = Run({"--out-dir=site", "--files-from=-"}, {.inClosed = true});
  EXPECT_EQ(list.status, 2);
  EXPECT_EQ(list.err, "javapage: --files-from=-: standard input is closed\n");
  EXPECT_FALSE(fs::exists(dir / "site"));
  const ChildResult paths = Run({"--out-dir=site", "src"}, {.inClosed = true});
  EXPECT_EQ(paths.status, 0) << paths.err;
  EXPECT_TRUE(fs::exists(dir / "site" / "A.java.html"));
}

// Folders are made parent first without a frame per component: a path of
// two thousand folders fits a worker's small stack.
TEST_F(Tree, APathOfThousandsOfFoldersIsPublished) {
  std::string deep = "src";
  for (int i = 0; i < 1800; ++i) deep += "/a";
  // Made by the shell: std::filesystem cannot make a path this long.
  ASSERT_EQ(RunChild({"sh", "-c",
                      "mkdir -p " + deep + " && echo 'class A {}' >" + deep +
                          "/A.java && chmod -R a+rwX src"},
                     {.workDir = dir})
                .status,
            0);
  const ChildResult r = Run({"--out-dir=o", "--jobs=4", "src"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(dir / "o" / (deep.substr(4) + "/A.java.html")));
}

// However deep the tree, each index and page is the size of what it shows
// (its path, once in the title and once in the heading; its rows) and of
// its links up (3 bytes a folder for each), plus a constant: the heading
// links only the folders nearest the file and a chain of folders stops
// after a few. Every link of a heading still leads to an index written.
TEST_F(Tree, EachFileOfADeepTreeIsTheSizeOfWhatItShows) {
  std::string deep = "src";
  for (int i = 0; i < 80; ++i) deep += "/f" + std::to_string(i % 10);
  const std::string middle = deep.substr(0, deep.size() / 2);
  ASSERT_EQ(RunChild({"sh", "-c",
                      "mkdir -p " + deep + " && echo 'class A {}' >" + deep +
                          "/A.java && echo 'class B {}' >" + middle + "/B.java"},
                     {.workDir = dir})
                .status,
            0);
  const ChildResult r = Run({"--out-dir=o", "src"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::size_t checked = 0;
  for (const auto& [path, bytes] : Files(dir / "o")) {
    if (!path.ends_with(".html") || path.starts_with("uses/") || path == "types.html") continue;
    const std::size_t depth = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
    // Links up: the stylesheet, script, top, types, the top's crumb and the
    // search box's way to the top. A page's outline shows its types.
    const std::size_t outline = bytes.find("<details class=outline>");
    const std::size_t outlineSize =
        outline == std::string::npos ? 0 : bytes.find("</details>", outline) - outline;
    EXPECT_LE(bytes.size(), 2048 + outlineSize + 2 * path.size() + 6 * 3 * depth) << path;
    // Each link resolves to a file of the tree.
    const fs::path from = (dir / "o" / path).parent_path();
    for (std::size_t at = bytes.find("href=\""); at != std::string::npos;
         at = bytes.find("href=\"", at + 1)) {
      const std::string href = bytes.substr(at + 6, bytes.find('"', at + 6) - at - 6);
      if (href.find('#') != std::string::npos) continue;
      EXPECT_TRUE(fs::exists(from / href)) << path << " links to " << href;
    }
    ++checked;
  }
  EXPECT_GT(checked, 80u);
  // The deepest page's heading: the top and the nearest folders link.
  const std::string page = ReadFile(dir / "o" / (deep.substr(4) + "/A.java.html"));
  const std::string heading =
      page.substr(page.find("<h1>"), page.find("</h1>") - page.find("<h1>"));
  EXPECT_EQ(std::count(heading.begin(), heading.end(), '<'), 1 + 2 * (1 + 16));
  EXPECT_NE(heading.find("<a href=\"index.html\">f9</a> / A.java"), std::string::npos);
}

// The text of the file at `path`, empty when there is none.
// Trees an earlier run wrote, then changed: a page edited by hand, a run
// over part of the tree, runs that fail. Each case: the state before (with
// a run of its own), the command, and what holds after (status, the message
// lines, the files and what the indexes link to). The hostile-tree test has
// the cases of a single run.
TEST_F(Tree, IndexesStayWholeAndPagesChangedByHandAreKept) {
  struct Case {
    std::string label;
    std::function<void()> before;
    std::vector<std::string> args;
    std::vector<std::string> faults;  // run the fault-injecting program with these
    fs::path workDir;                 // below dir; empty: dir itself
    int status;
    std::vector<std::string> err;  // sorted
    std::function<void()> after;
  };
  const auto full = [this](const std::vector<std::string>& args) {
    const ChildResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
  };
  const Case cases[] = {
      {"a page changed by hand since javapage wrote it",
       [&] {
         Write("src/A.java", "class A {}\n");
         Write("src/B.java", "class B {}\n");
         full({"--out-dir=site", "--format=classic", "src"});
         std::ofstream(dir / "site" / "A.java.html", std::ios::app) << "<!-- mine -->";
         Write("src/B.java", "class B { int b; }\n");
       },
       {"--out-dir=site", "--format=classic", "src"},
       {},
       {},
       1,
       {"javapage: 'site/A.java.html': changed since javapage wrote it: kept"},
       [&] {
         EXPECT_EQ(ReadFile(dir / "site" / "A.java.html"),
                   SinglePage(dir / "src" / "A.java") + "<!-- mine -->");
         EXPECT_EQ(ReadFile(dir / "site" / "B.java.html"), SinglePage(dir / "src" / "B.java"));
       }},
      {"the top index after a one-file run",
       [&] {
         Write("src/A.java", "class A {}\n");
         Write("src/B.java", "class B {}\n");
         Write("src/sub/C.java", "class C {}\n");
         full({"--out-dir=site", "--format=classic", "src"});
         Write("src/A.java", "class A { int a; }\n");
         Write("src/list", "A.java\n");
       },
       {"--out-dir=../site", "--format=classic", "--files-from=list"},
       {},
       "src",
       0,
       {},
       [&] {
         const std::string top = ReadFile(dir / "site" / "index.html");
         for (const std::string link : {"A.java.html", "B.java.html", "sub/index.html"})
           EXPECT_NE(top.find("HREF=\"" + link + "\""), std::string::npos) << link;
         EXPECT_EQ(ReadFile(dir / "site" / "A.java.html"), SinglePage(dir / "src" / "A.java"));
       }},
      {"a subfolder whose index cannot be written is no link",
       [&] {
         Write("src/A.java", "class A {}\n");
         Write("src/sub/C.java", "class C {}\n");
         full({"--out-dir=site", "--format=classic", "src"});
         fs::remove(dir / "site" / "sub" / "index.html");
         ASSERT_EQ(chmod((dir / "site" / "sub").c_str(), 0555), 0);
       },
       {"--out-dir=site", "--format=classic", "src"},
       {},
       {},
       1,
       {"javapage: 'site/sub/C.java.html': cannot create: Permission denied",
        "javapage: 'site/sub/index.html': cannot write the index page: Permission denied"},
       [&] {
         chmod((dir / "site" / "sub").c_str(), 0755);
         EXPECT_EQ(ReadFile(dir / "site" / "index.html").find("sub/"), std::string::npos);
         EXPECT_NE(ReadFile(dir / "site" / "index.html").find("A.java.html"), std::string::npos);
       }},
      {"no empty folder left for a page that could not be written",
       [&] { Write("src/new/N.java", "class N {}\n"); },
       {"--out-dir=site", "--format=classic", "--jobs=1", "src"},
       {"JAVAPAGE_FAULT=write:1"},
       {},
       1,
       {"javapage: 'site/new/N.java.html': cannot write: Input/output error"},
       [&] {
         EXPECT_FALSE(fs::exists(dir / "site" / "new"));
         EXPECT_EQ(ReadFile(dir / "site" / "index.html").find("new/"), std::string::npos);
         EXPECT_EQ(Temporaries(dir / "site"), std::vector<std::string>{});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const char* folder : {"src", "site"}) fs::remove_all(dir / folder);
    c.before();
    if (HasFatalFailure()) return;
    const ChildOptions options{.workDir = c.workDir.empty() ? dir : dir / c.workDir,
                               .env = c.faults};
    const ChildResult r =
        c.faults.empty() ? Run(c.args, options) : RunIn(JAVAPAGE_FAULTS_BINARY, c.args, options);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(SortedLines(r.err), c.err);
    c.after();
  }
}

// A tree written by a version whose record holds XXH64 digests: the record
// is read and its files judged by that digest (a page unchanged since is
// replaced, one changed by hand kept); the new record holds XXH3 digests,
// those of earlier pages that still stand made anew, a changed one's still
// telling it changed.
TEST_F(Tree, ARecordOfXxh64DigestsIsReadAndVerified) {
  // Written by that version from class A {}, class B {} and class C {}.
  const fs::path fixture = fs::path(JAVAPAGE_SOURCE_DIR) / "tests/fixtures/xxh64-record";
  for (const auto& file : fs::recursive_directory_iterator(fixture))
    if (file.is_regular_file())
      Write("site" / fs::relative(file.path(), fixture), ReadFile(file.path()));
  ASSERT_TRUE(ReadFile(dir / "site/.javapage/manifest").starts_with("javapage-manifest 1\n"));
  std::ofstream(dir / "site" / "B.java.html", std::ios::app) << "<!-- mine -->";
  Write("src/A.java", "class A { int a; }\n");
  Write("src/B.java", "class B { int b; }\n");
  const std::vector<std::string> args = {"--out-dir=site", "--format=classic", "src"};
  const std::string kept = "javapage: 'site/B.java.html': changed since javapage wrote it: kept\n";
  ChildResult r = Run(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kept);
  EXPECT_EQ(ReadFile(dir / "site" / "A.java.html"), SinglePage(dir / "src" / "A.java"));
  EXPECT_TRUE(ReadFile(dir / "site" / "B.java.html").ends_with("<!-- mine -->"));
  const std::string record = ReadFile(dir / "site/.javapage/manifest");
  EXPECT_TRUE(record.starts_with("javapage-manifest 3 xxh3\n")) << record;
  EXPECT_NE(record.find("\nfile\tindex.html\t"), std::string::npos) << record;
  // C's page, still standing, is javapage's by the new record; B's is not.
  Write("src/C.java", "class C { int c; }\n");
  r = Run(args);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kept);
  EXPECT_EQ(ReadFile(dir / "site" / "C.java.html"), SinglePage(dir / "src" / "C.java"));
}

// The summary of the two sources of the progress test: the time in
// milliseconds or in seconds with one decimal.
bool IsSummary(std::string_view line) {
  constexpr std::string_view START = "2 pages, 2 lines, 22 bytes in ";
  constexpr std::string_view END = ": site/index.html\n";
  if (!line.starts_with(START) || !line.ends_with(END)) return false;
  std::string_view took = line.substr(START.size(), line.size() - START.size() - END.size());
  const bool ms = took.ends_with(" ms");
  if (!ms && !took.ends_with(" s")) return false;
  took.remove_suffix(ms ? 3 : 2);
  const bool tenths = took.size() >= 3 && took[took.size() - 2] == '.';
  return !took.empty() && ms != tenths && std::all_of(took.begin(), took.end(), [](char c) {
    return c == '.' || (c >= '0' && c <= '9');
  });
}

// A linked tree's summary counts its types and the links to them, numbers
// grouped as a person reads them.
TEST_F(Tree, TheSummaryCountsTypesAndUses) {
  std::string many = "class A {\n";
  for (int i = 0; i < 1000; ++i) many += "  B b" + std::to_string(i) + ";\n";
  Write("src/A.java", many + "}\n");
  Write("src/B.java", "class B { A a; }\n");
  const ChildResult r = Run({"--out-dir=site", "--progress", "src"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err.rfind("2 pages, 2 types, 1,001 uses, 1,003 lines, ", 0), 0u) << r.err;
}

// The status line shows on a terminal only (or when asked for), and an
// error line first clears it; --quiet leaves the error lines alone. The
// error comes while the pages are written: a folder holds the page's name.
TEST_F(Tree, ProgressShowsOnATerminalOnly) {
  Write("src/A.java", "class A {}\n");
  Write("src/B.java", "class B {}\n");
  Write("Clash.java", "class Clash {}\n");
  struct Case {
    bool terminal;
    std::vector<std::string> options;
    bool statusLine, summaryLine;
  };
  const Case cases[] = {
      {true, {}, true, true},
      {true, {"--progress"}, true, true},
      {true, {"--quiet"}, false, false},
      {false, {}, false, false},
      {false, {"--progress"}, false, true},
      {false, {"--quiet"}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.terminal ? "terminal " : "pipe ") +
                 (c.options.empty() ? "" : c.options.front()));
    for (const bool withError : {false, true}) {
      fs::remove_all(dir / "site");
      std::vector<std::string> args{"--out-dir=site", "--format=classic", "--jobs=1"};
      args.insert(args.end(), c.options.begin(), c.options.end());
      args.push_back("src");
      if (withError) {
        fs::create_directories(dir / "site" / "Clash.java.html");
        fs::permissions(dir / "site", fs::perms::all);  // the run may drop privileges
        args.push_back("Clash.java");
      }
      const ChildResult r = Run(args, {.env = {"TERM=xterm"}, .errOnTerminal = c.terminal});
      EXPECT_EQ(r.status, withError ? 1 : 0);
      const std::string& shown = c.terminal ? r.terminal : r.err;
      const std::string error = "javapage: 'site/Clash.java.html': cannot rename: Is a directory\n";
      if (c.statusLine) {
        EXPECT_EQ(shown.rfind("\r[0/", 0), 0u) << shown;
        EXPECT_EQ(shown.find("] 0 bytes \x1b[K"), 5u) << shown;
        // The error line clears the status line first; the summary follows it.
        if (withError) {
          EXPECT_NE(shown.find("\r\x1b[K" + error), std::string::npos) << shown;
        }
        const std::size_t last = shown.rfind("2 pages");
        ASSERT_NE(last, std::string::npos) << shown;
        EXPECT_TRUE(IsSummary(shown.substr(last))) << shown;
      } else {
        EXPECT_EQ(shown.find('\r'), std::string::npos) << shown;
        std::string rest = shown;
        if (withError) {
          EXPECT_EQ(rest.substr(0, error.size()), error);
          rest.erase(0, error.size());
        }
        if (c.summaryLine) {
          EXPECT_TRUE(IsSummary(rest)) << rest;
        } else {
          EXPECT_EQ(rest, "");
        }
      }
    }
  }
}

}  // namespace
