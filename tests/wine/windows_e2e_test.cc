// The end-to-end suite run against the Windows program under Wine, plus the
// cases only the Windows calls decide: letter case and directory part of
// the title, share mode 0, pipes and devices, the 32-bit address space.
//
// Besides the variables of the suite (e2e_support.h), JAVAPAGE_WINE_HELPER
// names wine_helper.exe, the second Windows process some cases need,
// JAVAPAGE_WINE_FAULTS the fault-injecting javapage_faults.exe, and
// JAVAPAGE_LINUX_BINARY (compiled in) the Linux build that the Windows
// program must agree with.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::ABNORMAL;
using javapage::testing::Binary;
using javapage::testing::Child;
using javapage::testing::ChildResult;
using javapage::testing::Condition;
using javapage::testing::E2eTest;
using javapage::testing::Env;
using javapage::testing::FOOT;
using javapage::testing::Head;
using javapage::testing::Holds;
using javapage::testing::InvokedName;
using javapage::testing::Page;
using javapage::testing::RunChild;
using javapage::testing::RunJavapage;
using namespace std::chrono_literals;

// `path` as Windows names it: Wine maps drive Z: to the root directory.
std::string WindowsPath(const fs::path& path) {
  std::string windows = "Z:" + path.string();
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return windows;
}

// The command line that runs wine_helper.exe with `args` (under the runner).
std::vector<std::string> Helper(const std::vector<std::string>& args) {
  std::vector<std::string> words{Env("JAVAPAGE_WINE_HELPER", "wine_helper.exe")};
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

// The page line of `class NAME {}`.
std::string ClassLine(const std::string& name) {
  return "<FONT COLOR=\"#0000FF\">class</FONT> " + name +
         " <FONT COLOR=\"#800000\">{</FONT><FONT COLOR=\"#800000\">}</FONT>";
}

// `text` with every `from` replaced by `to`.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// Every file below `root`, as '/'-separated paths below it, sorted.
// The files below `root` but the record of what was written.
std::vector<std::string> FilesBelow(const fs::path& root) {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    const std::string path = entry.path().lexically_relative(root).string();
    if (entry.is_regular_file() && !path.starts_with(".javapage/")) files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using WindowsE2eTest = E2eTest;

TEST_F(WindowsE2eTest, CommandLineGivesWhatTheLinuxBuildGives) {
  // Output, messages and status as on Linux, the program's own name aside.
  const std::string source =
      Write("Options.java", "class Options {\r\n  String s = \"d\\u00e9j\xC3\xA0\"; // 10L\n}\n");
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"--version"}, 0},
      {{"--help"}, 0},
      {{"--line-numbers", source}, 0},
      {{"--line-numbers", source, "paper.gif"}, 0},
      {{"--charset=utf-8", source}, 0},
      {{"--charset", "UTF-8", "--line-numbers", "--", source}, 0},
      {{"--syntax=modern", "--line-numbers", source}, 0},
      {{"--syntax=classic", source}, 0},
      {{"--line-numbers", (dir / "Missing.java").string()}, 1},
      {{"--bogus", source}, 2},
      {{"--charset"}, 2},
      {{"--charset=utf 8", source}, 2},
      {{"--jobs=2", source}, 2},
      {{"--out-dir=site"}, 2},
  };
  for (const auto& [args, status] : cases) {
    std::vector<std::string> linuxArgs{JAVAPAGE_LINUX_BINARY};
    linuxArgs.insert(linuxArgs.end(), args.begin(), args.end());
    const ChildResult linux = RunChild(linuxArgs);
    const ChildResult windows = RunJavapage(args);
    const std::string name = args.front() + (args.size() > 1 ? " " + args[1] : "");
    EXPECT_EQ(linux.status, status) << name;
    EXPECT_EQ(windows.status, status) << name;
    EXPECT_EQ(windows.out, ReplaceAll(linux.out, JAVAPAGE_LINUX_BINARY, InvokedName())) << name;
    EXPECT_EQ(windows.err, ReplaceAll(linux.err, JAVAPAGE_LINUX_BINARY, InvokedName())) << name;
  }
}

TEST_F(WindowsE2eTest, TitleIsTheStoredNameWithoutDirectory) {
  Write("Hello.JAVA", "");
  Write("sub/dir/Named.java", "");
  const std::string windowsDir = WindowsPath(dir);
  const std::pair<std::string, std::string> cases[] = {
      {(dir / "hello.java").string(), "Hello.JAVA"},
      {windowsDir + "\\HELLO.java", "Hello.JAVA"},
      {windowsDir + "\\sub\\DIR\\named.JAVA", "Named.java"},
      {(dir / "sub").string() + "\\dir/Named.java", "Named.java"},
      {windowsDir + "\\sub\\..\\hello.JAVA", "Hello.JAVA"},
      {"NUL", "NUL"},  // a device opens, though no directory lists it
  };
  for (const auto& [path, title] : cases) {
    const ChildResult r = RunJavapage({path});
    EXPECT_EQ(r.status, 0) << path;
    EXPECT_EQ(r.out, Head(title) + FOOT) << path;
  }
}

TEST_F(WindowsE2eTest, TitleAndBackgroundAreEscapedWithAWindowsName) {
  // A Windows name cannot hold < > or ", but it can hold &.
  const std::string path = Write("R&D.java", "");
  const ChildResult r = RunJavapage({path, "x.gif\" onload=\"alert(2)"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            Head("R&amp;D.java", "<BODY BACKGROUND=\"x.gif&quot; onload=&quot;alert(2)\">") + FOOT);
}

TEST_F(WindowsE2eTest, SourceHeldByAnotherProcessCannotBeOpened) {
  // Share mode 0 on either side keeps the two opens apart.
  const std::string path = Write("Held.java", "class Held {}\n");
  for (const char* share : {"none", "all"}) {
    const std::string release = (dir / (std::string("release-") + share)).string();
    Child holder(Helper({"hold", share, path, release}), {.runner = true});
    ASSERT_TRUE(holder.WaitUntil(Holds(&ChildResult::out, "held"), 60s)) << share;
    const ChildResult r = RunJavapage({path});
    std::ofstream(release).close();
    EXPECT_EQ(holder.Finish(60s).status, 0) << share;
    EXPECT_EQ(r.status, 1) << share;
    EXPECT_EQ(r.out, "Unable to open input file '" + path + "'\r\n") << share;
    EXPECT_EQ(r.err, "") << share;
  }
  const ChildResult after = RunJavapage({path});  // released: the file opens again
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(after.out, Page("Held.java", {ClassLine("Held")}));
}

TEST_F(WindowsE2eTest, NoOtherProcessCanOpenTheSourceWhileTheRunHoldsIt) {
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "int x = 1;\n";  // a page larger than a pipe holds
  const std::string path = Write("Long.java", many);
  const ChildResult r = RunChild(Helper({"stall", WindowsPath(Binary()), path}), {.runner = true});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "while running: sharing violation\r\nstatus 0\r\nafter: opened\r\n");
}

TEST_F(WindowsE2eTest, ReadErrorEndsAbnormallyAfterTheLinesWritten) {
  // The pipe's server disconnects after sending its bytes: the next read
  // fails, and the unfinished line "int" is never written.
  const std::string name = "javapage-e2e-" + std::to_string(getpid());
  Child server(Helper({"pipe", name, "class P {}\nint"}), {.runner = true});
  ASSERT_TRUE(server.WaitUntil(Holds(&ChildResult::out, "ready"), 60s));
  const ChildResult r = RunJavapage({"\\\\.\\pipe\\" + name});
  EXPECT_EQ(server.Finish(60s).status, 0);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, Head(name) + ClassLine("P") + "\r\n");
  EXPECT_EQ(r.err, ABNORMAL);
}

TEST_F(WindowsE2eTest, MemoryRunningOutEndsAbnormally) {
  // A 32-bit program has 2 GB of address space: a line past 1 GB cannot
  // double its buffer once more.
  const fs::path path = dir / "Huge.java";
  {
    std::ofstream out(path, std::ios::binary);
    out << "class Huge {}\n";
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 1100; ++i) out << block;
  }
  const ChildResult r = RunJavapage({path.string()});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, Head("Huge.java") + ClassLine("Huge") + "\r\n");
  EXPECT_EQ(r.err, ABNORMAL);
}

TEST_F(WindowsE2eTest, TreeTakesStoredNamesAndEitherSeparator) {
  Write("src/Mixed.JAVA", "class Mixed {}\n");
  Write("src/Sub/lower.java", "class lower {}\n");
  Write("src/Sub/notes.txt", "not a source\n");
  Write("other/Named.java", "class Named {}\n");
  // The folders typed in other letter cases, with `\` and with a drive;
  // the named file lies below the current folder, spelt in capitals. The
  // second folder lies in the first: its source gets the one page.
  std::string capitals = WindowsPath(dir);
  for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string named = capitals + "\\other\\Named.java";
  const ChildResult r = RunJavapage(
      {"--out-dir=site", "--format=classic", "SRC", "src\\SUB", named}, {.workDir = dir});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::vector<std::string> pages = {
      "Mixed.JAVA.html", "Sub/index.html",        "Sub/lower.java.html",
      "index.html",      "other/Named.java.html", "other/index.html",
  };
  EXPECT_EQ(FilesBelow(dir / "site"), pages);
  // Each page is the one page of its source, and the index links with '/'.
  EXPECT_EQ(Contents(dir / "site/Mixed.JAVA.html"),
            RunJavapage({"src\\mixed.java"}, {.workDir = dir}).out);
  EXPECT_EQ(Contents(dir / "site/other/Named.java.html"), RunJavapage({named}).out);
  const std::string index = Contents(dir / "site/index.html");
  EXPECT_NE(index.find("Sub/index.html"), std::string::npos) << index;
  EXPECT_EQ(index.find('\\'), std::string::npos) << index;
}

TEST_F(WindowsE2eTest, PagesThatDifferOnlyInLetterCaseClash) {
  // Two folders, each its own root: X.java.html and x.java.html are one
  // file to Windows, so the second is reported, not written over the first.
  Write("a/X.java", "class X {}\n");
  Write("b/x.java", "class x {}\n");
  const ChildResult r =
      RunJavapage({"--out-dir=site", "--format=classic", "a", "b"}, {.workDir = dir});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "javapage: 'b/x.java' maps to the same page as 'a/X.java'\n");
  EXPECT_EQ(FilesBelow(dir / "site"), (std::vector<std::string>{"X.java.html", "index.html"}));
  EXPECT_EQ(Contents(dir / "site/X.java.html"), RunJavapage({"a\\X.java"}, {.workDir = dir}).out);
}

TEST_F(WindowsE2eTest, FilesOutsideTheCurrentFolderKeepTheirDriveAndPath) {
  Write("a/X.java", "class X {}\n");
  fs::create_directories(dir / "w");
  const ChildResult r =
      RunJavapage({"--out-dir=site", "--format=classic", "..\\a\\X.java"}, {.workDir = dir / "w"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Wine's Z: drive is the root folder: Z:\...\a\X.java.
  std::string page = WindowsPath(dir / "a" / "X.java") + ".html";
  for (char& c : page) if (c == '\\') c = '/';
  page.erase(1, 1);  // "Z:/tmp/..." gives "Z/tmp/..."
  const std::vector<std::string> files = FilesBelow(dir / "w" / "site");
  EXPECT_NE(std::find(files.begin(), files.end(), page), files.end()) << page;
}

TEST_F(WindowsE2eTest, HeldSourceInATreeIsReportedAndTheRestWritten) {
  Write("src/A.java", "class A {}\n");
  const std::string held = Write("src/Held.java", "class Held {}\n");
  const std::string release = (dir / "release").string();
  Child holder(Helper({"hold", "none", held, release}), {.runner = true});
  ASSERT_TRUE(holder.WaitUntil(Holds(&ChildResult::out, "held"), 60s));
  const ChildResult r =
      RunJavapage({"--out-dir=site", "--format=classic", "src"}, {.workDir = dir});
  std::ofstream(release).close();
  EXPECT_EQ(holder.Finish(60s).status, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("src/Held.java"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("held by another process"), std::string::npos) << r.err;
  EXPECT_EQ(FilesBelow(dir / "site"), (std::vector<std::string>{"A.java.html", "index.html"}));
}

TEST_F(WindowsE2eTest, InterruptedTreeLeavesNoTemporaryFile) {
  // The fault-injecting program stalls the reads of one source, as a
  // stalled disk would: its page is still being written when Ctrl-C comes
  // (Wine turns SIGINT into it). With one job the run itself is stalled in
  // the read; with two it watches.
  Write("A.java", "class A {}\n");
  Write("P.java", "class P {}\n");
  Write("list", "A.java\nP.java\n");
  for (const std::string jobs : {"1", "2"}) {
    const fs::path site = dir / ("site-" + jobs);
    Child run({Env("JAVAPAGE_WINE_FAULTS", "javapage_faults.exe"), "--out-dir=" + site.string(),
               "--format=classic", "--jobs=" + jobs, "--files-from=list"},
              {.runner = true, .workDir = dir, .env = {"JAVAPAGE_STALL=P.java:0"}});
    const Condition pending = [&site](const ChildResult&) {
      if (!fs::exists(site)) return false;  // not made yet
      const std::vector<std::string> files = FilesBelow(site);
      return std::any_of(files.begin(), files.end(),
                         [](const std::string& file) { return file.ends_with(".tmp"); });
    };
    ASSERT_TRUE(run.WaitUntil(pending, 60s)) << jobs;
    run.Signal(SIGINT);
    const ChildResult r = run.Finish(60s);
    EXPECT_EQ(r.status, 0xC000013A & 0xFF) << jobs;  // STATUS_CONTROL_C_EXIT, as Wine passes it on
    for (const std::string& file : FilesBelow(site)) {
      EXPECT_FALSE(file.ends_with(".tmp")) << jobs << " " << file;
      EXPECT_TRUE(Contents(site / file).ends_with("</HTML>\r\n")) << jobs << " " << file;
    }
  }
}

}  // namespace
