// Hostile and unlucky trees: each case is the file system before, the
// command, and what must hold after: the status (or the signal), standard
// error, the files that must and must not be there inside and outside the
// output folder, every file of the case unchanged unless the case says
// otherwise, and the temporary files left. Among them: links below the
// output folder (made before the run and while it goes), files javapage did
// not write, records of what was written that it cannot use, and a run over
// part of a tree an earlier run wrote.
//
// Built with JAVAPAGE_UNDER_WINE the same table runs against the Windows
// program under Wine (JAVAPAGE_RUNNER), but for the cases Wine cannot
// make, which are skipped with the reason; JAVAPAGE_WINE_HELPER then names
// the Windows program that gives a live and an ended process's id.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::Child;
using javapage::testing::ChildOptions;
using javapage::testing::ChildResult;
using javapage::testing::Holds;
using javapage::testing::RunChild;
using javapage::testing::ScratchDir;
using javapage::testing::ReadFile;
using namespace std::chrono_literals;
using namespace std::string_literals;

// One thing in the file system before the run.
struct Entry {
  enum Kind { FILE, LINK, FIFO, FOLDER, GONE };
  Kind kind;
  std::string path;       // below the case's folder; {dead} and {live} are process ids
  std::string content{};  // FILE: the bytes; LINK: the target
};

#ifdef JAVAPAGE_UNDER_WINE
constexpr bool UNDER_WINE = true;
#else
constexpr bool UNDER_WINE = false;
#endif

// Why Wine cannot make a case.
const std::string NO_LINKS = "a link is no link to a Windows program under Wine";
const std::string NO_FIFOS = "Windows has no FIFOs";
const std::string NO_LONG_PATHS =
    "a Windows program's paths hold 260 characters at most (MAX_PATH): the source cannot be read";
const std::string WINDOWS_1252 =
    "Wine gives a Windows program its arguments and names in windows-1252, which has no C1 "
    "control character nor every byte";

struct Case {
  std::string name;
  std::vector<Entry> before;
  std::vector<std::string> earlier{};  // a run made first, which must succeed, if not empty
  std::vector<Entry> edits{};          // made after that run
  std::vector<std::string> args;       // after the program's name, run in the case's folder
  std::string input{};                 // standard input; empty: /dev/null
  int status = 0;
  std::string err{};                   // standard error (or the terminal, with `terminal`), exactly
  std::vector<std::string> present{};  // paths that must be there after the run
  std::vector<std::string> absent{};   // paths that must not
  std::vector<std::pair<std::string, std::string>> holds{};  // a file and a text it must hold
  std::vector<std::pair<std::string, std::string>> lacks{};  // and one it must not
  std::vector<std::string> changed{};                        // FILEs of `before` that may change
  // Files whose every link to a file of the tree leads to one that stands.
  std::vector<std::string> linked{};
  std::vector<std::string> temporaries{};  // the temporary files left, in byte order
  // Standard error on a terminal of 80 columns; then `err` is a text the
  // terminal must hold, and the run is interrupted once it does (after a
  // stall, see JAVAPAGE_STALL of the fault-injecting program).
  bool terminal = false;
  std::string stall{};         // JAVAPAGE_STALL for the fault-injecting program
  std::string swap{};          // JAVAPAGE_SWAP for the fault-injecting program
  std::string hold{};          // JAVAPAGE_HOLD for the fault-injecting program
  std::string locked{};        // a FILE another process locks (flock) for the run's first second
  bool noReplace = false;      // the system lacks RENAME_NOREPLACE (the fault-injecting program)
  // The folder "site" is a FAT file system, which folds letter case: only
  // with JAVAPAGE_FAT=1 (tests/fat_test.sh, which says why it skips).
  bool fat = false;
  std::string notUnderWine{};  // why Wine cannot make the case; empty: it can
  bool wineForm = false;       // the form Wine can make of a case before it: only under Wine
};

// A process id that names no live process, and one that names a live one:
// natively a child that has ended and this process; under Wine the ids of
// two Windows processes, the live one started first so that the ended one
// cannot take its id.
struct ProcessIds {
  std::string dead, live;
  std::unique_ptr<Child> liveProcess;  // under Wine; killed when the tests end

  ProcessIds() {
    if (UNDER_WINE) {
      liveProcess =
          std::make_unique<Child>(WineHelper({"pid", "hold"}), ChildOptions{.runner = true});
      liveProcess->WaitUntil(
          [this](const ChildResult& soFar) {
            live = FirstLine(soFar.out);
            return soFar.out.find('\n') != std::string::npos;
          },
          60s);
      dead = FirstLine(RunChild(WineHelper({"pid"}), {.runner = true}).out);
      return;
    }
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    dead = std::to_string(child);
    live = std::to_string(getpid());
  }

  static std::vector<std::string> WineHelper(std::vector<std::string> args) {
#ifdef JAVAPAGE_WINE_HELPER
    args.insert(args.begin(), JAVAPAGE_WINE_HELPER);
#endif
    return args;
  }

  static std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find_first_of("\r\n"));
  }
};

// The system's texts for a file that is not there, and for a folder
// where a file must be read or written.
const std::string NOT_FOUND = UNDER_WINE ? "File not found." : "No such file or directory";
const std::string FOLDER = UNDER_WINE ? "Access denied." : "Is a directory";

std::string WithIds(std::string text) {
  static const ProcessIds ids;
  for (const auto& [key, id] :
       {std::pair{"{dead}"s, ids.dead}, std::pair{"{live}"s, ids.live},
        std::pair{"{not found}"s, NOT_FOUND}, std::pair{"{folder}"s, FOLDER}}) {
    for (std::size_t at; (at = text.find(key)) != text.npos;) text.replace(at, key.size(), id);
  }
  return text;
}

// The temporary files below `root`, in byte order.
std::vector<std::string> Temporaries(const fs::path& root) {
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().starts_with(".javapage-"))
      left.push_back(fs::relative(entry.path(), root).generic_string());
  }
  std::sort(left.begin(), left.end());
  return left;
}

void Make(const fs::path& dir, const Entry& entry) {
  const fs::path path = dir / WithIds(entry.path);
  fs::create_directories(path.parent_path());
  switch (entry.kind) {
    case Entry::FILE:
      std::ofstream(path, std::ios::binary) << entry.content;
      break;
    case Entry::LINK:
      fs::create_symlink(entry.content, path);
      break;
    case Entry::FIFO:
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0) << path;
      break;
    case Entry::FOLDER:
      fs::create_directories(path);
      break;
    case Entry::GONE:
      fs::remove_all(path);
      break;
  }
}

const std::string CLASS_A = "class A {}\n";
// Two sources whose paths end alike, for a status line of 80 columns: either
// may be the one shown.
const std::string LONG_END = "/e\xc2\x9b" + std::string(30, 'e') + "/x/VeryLong\x9b.java";
// Under Wine: U+203A, which a Windows program reads as the byte 0x9B; a
// console's code page may lack the ellipsis.
const std::string LONG_WINDOWS_END =
    "/e\xe2\x80\xba" + std::string(30, 'e') + "/x/VeryLong\xe2\x80\xba.java";
const std::string LONG_WINDOWS_SHOWN = ".../e?" + std::string(30, 'e') + "/x/VeryLong?.java";
const std::string LONG_SHOWN = "\xe2\x80\xa6/e?" + std::string(30, 'e') + "/x/VeryLong?.java";

// A classic (1.1) index and page, as a tree written before the record
// holds them: javapage's by their fixed opening lines.
const std::string CLASSIC_INDEX =
    "<HTML>\r\n<HEAD>\r\n<TITLE>site</TITLE>\r\n</HEAD>\r\n<BODY >\r\n<H1>site</H1>\r\n"
    "</BODY>\r\n</HTML>\r\n";
const std::string CLASSIC_PAGE =
    "<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
    "charset=utf-8\">\r\n<TITLE>A.java</TITLE>\r\n</HEAD>\r\n<BODY >\r\n"
    "<CENTER><H1>A.java</H1></CENTER>\r\n";
const Entry VICTIM{Entry::FILE, "victim/keep.txt", "mine"};

// A legal class name of 224 bytes in a package of 50: more than a file's
// name holds for its uses page, written with a shorter name.
const std::string LONG_PACKAGE(50, 'p');
const std::string LONG_CLASS = "C" + std::string(223, 'x');
const std::string LONG_SOURCE = "src/" + LONG_PACKAGE + "/" + LONG_CLASS + ".java";
// A source's name of 251 bytes: its page's name would be 256.
const std::string LONGEST_CLASS(246, 'Y');

const Case CASES[] = {
    {.name = "an import of a member type its type does not declare",
     .before = {{Entry::FILE, "src/p/Outer.java", "package p; public class Outer {}\n"},
                {Entry::FILE, "src/q/U.java", "package q; import p.Outer.Missing; class U {}\n"}},
     .args = {"--out-dir=site", "src"},
     .present = {"site/index.html", "site/types.html", "site/uses/p.Outer.html",
                 "site/uses/q.U.html"},
     .holds = {{"site/q/U.java.html", "<a href=\"../p/Outer.java.html#L1\">Outer</a>.Missing"}}},
    {.name = "a static import from a package named as a class of the unnamed package",
     .before = {{Entry::FILE, "src/a.java", "class a {}\n"},
                {Entry::FILE, "src/a/RefCycleClass.java",
                 "package a;\nimport static a.RefCycleClass.*;\n"
                 "public class RefCycleClass { static class Inner {} Inner i; }\n"}},
     .args = {"--out-dir=site", "src"},
     .present = {"site/index.html", "site/types.html", "site/uses/a.html",
                 "site/uses/a.RefCycleClass.Inner.html"},
     .holds = {{"site/a/RefCycleClass.java.html", "a.<a href=\"#L3\">RefCycleClass</a>."}},
     .lacks = {{"site/a/RefCycleClass.java.html", "a.java.html"}}},
    {.name = "a NUL byte in a list that is not NUL-separated",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}, {Entry::FILE, "src/B.java", CLASS_A}},
     .args = {"--out-dir=site", "--files-from=-"},
     .input = "src/A.java\0src/B.java\0"s,
     .status = 2,
     .err = "javapage: '-' line 1 holds a NUL byte (use --null for NUL-separated lists)\n",
     .absent = {"site"}},
    {.name = "a NUL byte on a later line of a list file",
     .before = {{Entry::FILE, "src/A.java", CLASS_A},
                {Entry::FILE, "list", "src/A.java\r\nx\0y\n"s}},
     .args = {"--out-dir=site", "--files-from=list"},
     .status = 2,
     .err = "javapage: 'list' line 2 holds a NUL byte (use --null for NUL-separated lists)\n",
     .absent = {"site", "x"}},
    {.name = "the same list with --null",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}, {Entry::FILE, "src/B.java", CLASS_A}},
     .args = {"--out-dir=site", "--null", "--files-from=-"},
     .input = "src/A.java\0src/B.java\0"s,
     .present = {"site/index.html", "site/src/A.java.html", "site/src/B.java.html"}},
    {.name = "a walked link to a file outside the folder, also with --quiet",
     .before = {{Entry::FILE, "secret/id.java", "class Secret {}\n"},
                {Entry::FILE, "src/A.java", CLASS_A},
                {Entry::LINK, "src/Leak.java", "../secret/id.java"},
                {Entry::LINK, "src/p/Abs.java", "/etc/passwd"},
                {Entry::LINK, "src/p/In.java", "../A.java"}},
     .args = {"--out-dir=site", "--quiet", "src"},
     .err = "javapage: 'src/Leak.java': a link to a file outside 'src', passed over "
            "(--follow-links follows it)\n"
            "javapage: 'src/p/Abs.java': a link to a file outside 'src', passed over "
            "(--follow-links follows it)\n",
     .present = {"site/A.java.html", "site/p/In.java.html"},
     .absent = {"site/Leak.java.html", "site/p/Abs.java.html"},
     .notUnderWine = NO_LINKS},
    {.name = "a walked link to a file outside, with --follow-links",
     .before = {{Entry::FILE, "secret/id.java", "class Secret {}\n"},
                {Entry::LINK, "src/Leak.java", "../secret/id.java"}},
     .args = {"--out-dir=site", "--follow-links", "src"},
     .present = {"site/Leak.java.html"},
     .notUnderWine = NO_LINKS},
    {.name = "a link named or listed is followed",
     .before = {{Entry::FILE, "secret/id.java", "class Secret {}\n"},
                {Entry::LINK, "src/Leak.java", "../secret/id.java"},
                {Entry::LINK, "src/Listed.java", "../secret/id.java"},
                {Entry::FILE, "list", "src/Listed.java\n"}},
     .args = {"--out-dir=site", "--files-from=list", "src/Leak.java"},
     .present = {"site/src/Leak.java.html", "site/src/Listed.java.html"},
     .notUnderWine = NO_LINKS},
    {.name = "a FIFO named or listed in a tree is passed over without waiting",
     .before = {{Entry::FILE, "src/A.java", CLASS_A},
                {Entry::FIFO, "src/F.java", ""},
                {Entry::FIFO, "src/G.java", ""},
                {Entry::FILE, "list", "src/G.java\n"}},
     .args = {"--out-dir=site", "--files-from=list", "src/F.java", "src/A.java"},
     .status = 1,
     .err = "javapage: Unable to open input file 'src/F.java': not a regular file\n"
            "javapage: Unable to open input file 'src/G.java': not a regular file\n",
     .present = {"site/index.html", "site/src/A.java.html"},
     .absent = {"site/src/F.java.html", "site/src/G.java.html"},
     .notUnderWine = NO_FIFOS},
    {.name = "a FIFO walked in a tree is passed over",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}, {Entry::FIFO, "src/p/F.java", ""}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: Unable to open input file 'src/p/F.java': not a regular file\n",
     .present = {"site/index.html", "site/A.java.html"},
     .absent = {"site/p"},
     .notUnderWine = NO_FIFOS},
    {.name = "temporary files of dead runs go, of live ones stay",
     .before = {{Entry::FILE, "src/A.java", CLASS_A},
                {Entry::FILE, "src/a/B.java", CLASS_A},
                {Entry::FILE, "site/.javapage-{dead}-1.tmp", "half a page"},
                {Entry::FILE, "site/a/.javapage-{dead}-12.tmp", "half a page"},
                {Entry::FILE, "site/.javapage-{live}-2.tmp", "a page being written"},
                {Entry::FILE, "site/.javapage-{dead}-x.tmp", "not one of ours"},
                {Entry::FILE, "site/elsewhere/.javapage-{dead}-3.tmp", "not written by the run"}},
     .args = {"--out-dir=site", "src"},
     .present = {"site/A.java.html", "site/a/B.java.html"},
     .temporaries = {"site/.javapage-{dead}-x.tmp", "site/.javapage-{live}-2.tmp",
                     "site/elsewhere/.javapage-{dead}-3.tmp"}},
    {.name = "C1 control characters of names in error lines",
     .before = {},
     .args = {"--out-dir=site",
              "Csi\x9b"
              "1m.java",
              "Utf8\xc2\x9b.java", "Nel\xc2\x85.java", "Mis\xc4\x9bsing.java"},
     .status = 1,
     .err = "javapage: Unable to open input file 'Csi?1m.java': {not found}\n"
            "javapage: Unable to open input file 'Utf8?.java': {not found}\n"
            "javapage: Unable to open input file 'Nel?.java': {not found}\n"
            "javapage: Unable to open input file 'Mis\xc4\x9bsing.java': {not found}\n",
     .absent = {"site"},
     .notUnderWine = WINDOWS_1252},
    // Under Wine a Windows program is given its arguments in windows-1252,
    // where U+203A is the byte 0x9B: CSI, were it shown as it is.
    {.name = "the C1 byte 0x9B of a Windows name in error lines",
     .before = {},
     .args = {"--out-dir=site",
              "Csi\xe2\x80\xba"
              "1m.java"},
     .status = 1,
     .err = "javapage: Unable to open input file 'Csi?1m.java': {not found}\n",
     .absent = {"site"},
     .wineForm = true},
    {.name = "C1 characters and a long path in the status line",
     .before = {{Entry::FILE, "src/" + std::string(40, 'd') + LONG_END, CLASS_A},
                {Entry::FILE, "src/" + std::string(40, 'f') + LONG_END, CLASS_A}},
     .args = {"--out-dir=site", "--jobs=2", "src"},
     .err = LONG_SHOWN + "\x1b[K",
     .terminal = true,
     .stall = "VeryLong\x9b.java:0",
     .notUnderWine = WINDOWS_1252},
    {.name = "the C1 byte 0x9B of Windows names and a long path in the status line",
     .before = {{Entry::FILE, "src/" + std::string(40, 'd') + LONG_WINDOWS_END, CLASS_A},
                {Entry::FILE, "src/" + std::string(40, 'f') + LONG_WINDOWS_END, CLASS_A}},
     .args = {"--out-dir=site", "--jobs=2", "src"},
     .err = LONG_WINDOWS_SHOWN + "\x1b[K",
     .terminal = true,
     .stall = "VeryLong\xe2\x80\xba.java:0",
     .wineForm = true},
    {.name = "a folder link inside the output folder",
     .before = {{Entry::FILE, "src/a/A.java", CLASS_A},
                {Entry::FILE, "src/B.java", CLASS_A},
                VICTIM,
                {Entry::LINK, "site/a", "../victim"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'site/a': is a symbolic link: not written through\n",
     .present = {"site/index.html", "site/B.java.html", "site/a"},
     .absent = {"victim/A.java.html", "victim/index.html"},
     .notUnderWine = NO_LINKS},
    {.name = "a file link where a page goes",
     .before = {{Entry::FILE, "src/B.java", CLASS_A},
                {Entry::FILE, "victim/B.java.html", "mine"},
                {Entry::LINK, "site/B.java.html", "../victim/B.java.html"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'site/B.java.html': is a symbolic link: not written through\n",
     .present = {"site/index.html"},
     .notUnderWine = NO_LINKS},
    // Just before the first page is put in place (after the stylesheet and
    // the script), site/a becomes a link: that page lands in the folder it
    // was made in; the next page and the folder's index are refused.
    {.name = "a folder replaced by a link while the run goes",
     .before = {{Entry::FILE, "src/a/A1.java", CLASS_A},
                {Entry::FILE, "src/a/A2.java", CLASS_A},
                VICTIM},
     .args = {"--out-dir=site", "--jobs=1", "src"},
     .status = 1,
     .err = "javapage: 'site/a': is a symbolic link: not written through\n"
            "javapage: 'site/a': is a symbolic link: not written through\n",
     .present = {"site/index.html", "site/a.moved/A1.java.html"},
     .absent = {"site/a.moved/A2.java.html", "victim/A1.java.html", "victim/A2.java.html",
                "victim/index.html"},
     .swap = "rename:3:site/a:../victim",
     .notUnderWine = NO_LINKS},
    // Once the stylesheet is in place, before the declarations are read,
    // a source becomes a link to a file outside: neither its types nor its
    // page are read through it.
    {.name = "a source replaced by a link while the run goes",
     .before = {{Entry::FILE, "secret/S.java", "class Secret {}\n"},
                {Entry::FILE, "src/A.java", "class A { B b; }\n"},
                {Entry::FILE, "src/B.java", "class B {}\n"},
                {Entry::FILE, "src/p/b.java", "class b {}\n"},
                {Entry::FILE, "src/p/B.java", "class B {}\n"}},
     .args = {"--out-dir=site", "--jobs=1", "src"},
     .status = 1,
     .err = "javapage: 'src/p/b.java': a link to a file outside 'src', passed over "
            "(--follow-links follows it)\n",
     .present = {"site/A.java.html", "site/B.java.html", "site/p/B.java.html", "site/index.html"},
     .absent = {"site/p/b.java~2.html"},
     .lacks = {{"site/types.html", "Secret"}, {"site/p/index.html", "b.java"}},
     .changed = {"src/p/b.java"},
     .swap = "rename:1:src/p/b.java:../../secret/S.java",
     .notUnderWine = NO_LINKS},
    {.name = "the same link where the walk finds it",
     .before = {{Entry::FILE, "secret/S.java", "class Secret {}\n"},
                {Entry::FILE, "src/A.java", "class A { B b; }\n"},
                {Entry::LINK, "src/B.java", "../secret/S.java"}},
     .args = {"--out-dir=site", "src"},
     .err = "javapage: 'src/B.java': a link to a file outside 'src', passed over "
            "(--follow-links follows it)\n",
     .present = {"site/A.java.html", "site/index.html"},
     .absent = {"site/B.java.html"},
     .lacks = {{"site/types.html", "Secret"}},
     .notUnderWine = NO_LINKS},
    // Another process holds src/Last.java while the declarations are read
    // (and read again at the end), and lets it go before its page is read.
    {.name = "a source held by another process while its types are read",
     .before = {{Entry::FILE, "src/A.java", "class A { Last last; }\n"},
                {Entry::FILE, "src/Last.java", "class Last {}\n"}},
     .args = {"--out-dir=site", "--jobs=1", "src"},
     .status = 1,
     .err = "javapage: 'src/Last.java': cannot read the types it declares: held by another "
            "process\n",
     .present = {"site/A.java.html", "site/Last.java.html", "site/index.html"},
     .hold = "rename:3:src/Last.java",
     .notUnderWine = "the fault-injecting program holds a file with flock"},
    {.name = "a run into an output folder that another run writes into",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}, {Entry::FILE, "site/.javapage/lock", ""}},
     .args = {"--out-dir=site", "src"},
     .err = "javapage: 'site': another run writes into it: waiting until it ends\n",
     .present = {"site/A.java.html", "site/index.html"},
     .locked = "site/.javapage/lock",
     .notUnderWine = "a lock that flock takes is none to a Windows program under Wine"},
    {.name = "a link where the output folder's lock goes",
     .before = {{Entry::FILE, "src/A.java", CLASS_A},
                VICTIM,
                {Entry::LINK, "site/.javapage/lock", "../../victim/keep.txt"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'site/.javapage/lock': is a symbolic link: not written through\n",
     .absent = {"site/A.java.html", "site/index.html"},
     .notUnderWine = NO_LINKS},
    // Names alike but for letter case, folders and pages, each its own;
    // a second run finds the tree as the first left it.
    {.name = "names alike but for case on FAT",
     .before = {{Entry::FILE, "src/p/A.java", "package p;\nclass A { B b; b c; }\n"},
                {Entry::FILE, "src/p/B.java", "package p;\nclass B {}\n"},
                {Entry::FILE, "src/p/b.java", "package p;\nclass b {}\n"},
                {Entry::FILE, "src/P/Q.java", "package P;\nclass Q {}\n"}},
     .earlier = {"--out-dir=site", "src"},
     .args = {"--out-dir=site", "src"},
     .present = {"site/P/Q.java.html", "site/p~2/A.java.html", "site/p~2/b.java~2.html",
                 "site/uses/p.B.html", "site/uses/p.b~2.html"},
     .holds = {{"site/p~2/B.java.html", "<title>p~2/B.java "},
               {"site/p~2/b.java~2.html", "<title>p~2/b.java~2 "},
               {"site/P/index.html", "Q.java.html"},
               {"site/p~2/A.java.html", "href=\"../p~2/b.java~2.html#L2\""}},
     .lacks = {{"site/P/index.html", "A.java.html"}},
     .fat = true},
    {.name = "a linked tree where a folder cannot be renamed without replacing",
     .before = {{Entry::FILE, "src/A.java", "class A { B b; }\n"},
                {Entry::FILE, "src/B.java", "class B {}\n"}},
     .earlier = {"--out-dir=site", "src"},
     .args = {"--out-dir=site", "src"},
     .present = {"site/uses/B.html", "site/uses/A.html"},
     .noReplace = true},
    // The uses pages of `index` and of `Foo.java` (a member class `java`)
    // would be the folder's index and Foo.java's page: the own folder
    // takes another name, the same on the second run.
    {.name = "a source folder named like the uses pages' folder",
     .before = {{Entry::FILE, "src/uses/I.java", "class index {}\n"},
                {Entry::FILE, "src/uses/Foo.java",
                 "class Foo { static class java {} index i; }\n"}},
     .earlier = {"--out-dir=site", "src"},
     .args = {"--out-dir=site", "src"},
     .present = {"site/uses/I.java.html", "site/uses~2/Foo.html"},
     .holds = {{"site/uses/index.html", "href=\"I.java.html\""},
               {"site/uses/Foo.java.html", "<title>uses/Foo.java "},
               {"site/uses~2/index.html", "Uses of index"},
               {"site/uses~2/Foo.java.html", "Uses of Foo.java"},
               {"site/uses/Foo.java.html", "href=\"../uses~2/Foo.java.html\""}},
     .lacks = {{"site/uses/index.html", "Uses of"}}},
    // The record's pages count too: a run over one file keeps away from
    // the folder an earlier run wrote.
    {.name = "a one-file run beside a source folder named like the uses pages' folder",
     .before = {{Entry::FILE, "uses/I.java", "class index {}\n"},
                {Entry::FILE, "A.java", "class A { index i; }\n"},
                {Entry::FILE, "list", "A.java\n"}},
     .earlier = {"--out-dir=site", "."},
     .args = {"--out-dir=site", "--files-from=list"},
     .holds = {{"site/A.java.html", "href=\"uses~2/A.html\""},
               {"site/uses~2/index.html", "Uses of index"}},
     .lacks = {{"site/uses/index.html", "Uses of"}}},
    {.name = "a source folder named like the stylesheet",
     .before = {{Entry::FILE, "src/javapage.css/A.java", CLASS_A}},
     .earlier = {"--out-dir=site", "src"},
     .args = {"--out-dir=site", "src"},
     .present = {"site/javapage.css/A.java.html", "site/javapage~2.css", "site/javapage.js"},
     .holds = {{"site/javapage.css/A.java.html", "href=\"../javapage~2.css\""},
               {"site/index.html", "href=\"javapage~2.css\""},
               {"site/types.html", "href=\"javapage~2.css\""}}},
    {.name = "a source folder named like the search index's folder",
     .before = {{Entry::FILE, "src/javapage-search/A.java", CLASS_A}},
     .earlier = {"--out-dir=site", "src"},
     .args = {"--out-dir=site", "src"},
     .present = {"site/javapage-search/A.java.html", "site/javapage-search~2/0.js"},
     .absent = {"site/javapage-search/0.js"},
     .holds = {{"site/javapage-search/A.java.html", "data-index=\"javapage-search~2\""}}},
    {.name = "a hand-written index.html in a tree published into itself",
     .before = {{Entry::FILE, "index.html", "<html>my own</html>\n"},
                {Entry::FILE, "A.java", CLASS_A},
                {Entry::FILE, "sub/B.java", CLASS_A}},
     .args = {"--out-dir=.", "."},
     .status = 1,
     .err = "javapage: './index.html': not written by javapage: kept\n",
     .present = {"A.java.html", "sub/B.java.html", "sub/index.html", ".javapage/manifest"}},
    {.name = "a tree written by 1.1, without a record",
     .before = {{Entry::FILE, "src/A.java", CLASS_A},
                {Entry::FILE, "site/index.html", CLASSIC_INDEX},
                {Entry::FILE, "site/A.java.html", CLASSIC_PAGE}},
     .args = {"--out-dir=site", "src"},
     .present = {"site/.javapage/manifest"},
     .changed = {"site/index.html", "site/A.java.html"}},
    {.name = "a record of another version",
     .before = {{Entry::FILE, "src/A.java", CLASS_A},
                {Entry::FILE, "site/.javapage/manifest", "javapage-manifest 4\nwhatever\n"},
                {Entry::FILE, "site/index.html", "<html>my own</html>\n"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'site/.javapage/manifest': a record of version 4, this javapage reads "
            "version 3: not used\n"
            "javapage: 'site/index.html': not written by javapage: kept\n",
     .present = {"site/A.java.html"}},
    {.name = "a corrupt record, and a file it may have named",
     .before = {{Entry::FILE, "src/A.java", CLASS_A},
                {Entry::FILE, "src/B.java", CLASS_A},
                {Entry::FILE, "site/.javapage/manifest", "javapage-manifest 1\npage\tA.java.html"},
                {Entry::FILE, "site/A.java.html", "mine"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'site/.javapage/manifest': line 2 is not an entry: not used\n"
            "javapage: 'site/A.java.html': not written by javapage: kept\n",
     .present = {"site/B.java.html", "site/index.html"},
     .changed = {"site/.javapage/manifest"}},
    {.name = "the indexes and the list of types after a one-file run, a page gone since",
     .before = {{Entry::FILE, "A.java", CLASS_A},
                {Entry::FILE, "sub/B.java", "package sub;\nclass B {}\n"},
                {Entry::FILE, "sub/C.java", "package sub;\nclass C {}\n"},
                {Entry::FILE, "list", "A.java\n"}},
     .earlier = {"--out-dir=site", "."},
     .edits = {{Entry::FILE, "A.java", "class A { class In {} }\n"},
               {Entry::GONE, "site/sub/C.java.html"}},
     .args = {"--out-dir=site", "--files-from=list"},
     .holds = {{"site/index.html", "href=\"sub/index.html\""},
               {"site/index.html", "href=\"A.java.html\""},
               {"site/sub/index.html", "href=\"B.java.html\""},
               {"site/types.html", "<a href=\"A.java.html#L1\">In</a> class in A"},
               {"site/types.html", "<a href=\"sub/B.java.html#L2\">B</a> class, sub"}},
     .lacks = {{"site/sub/index.html", "C.java.html"}, {"site/types.html", "C.java.html"}}},
    {.name = "a part of the search index changed by hand since",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}},
     .earlier = {"--out-dir=site", "src"},
     .edits = {{Entry::FILE, "site/javapage-search/0.js", "mine"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'site/javapage-search/0.js': changed since javapage wrote it: kept\n",
     .present = {"site/A.java.html", "site/index.html", "site/types.html"},
     .holds = {{"site/javapage-search/0.js", "mine"}}},
    {.name = "a folder where the record goes",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}, {Entry::FOLDER, "site/.javapage/manifest"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'site/.javapage/manifest': cannot read the record: {folder}\n"
            "javapage: 'site/.javapage/manifest': cannot write the record: {folder}\n",
     .present = {"site/A.java.html", "site/index.html", "site/types.html"}},
    {.name = "a folder where the list of types goes",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}, {Entry::FOLDER, "site/types.html"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'site/types.html' is in the way of the list of types\n",
     .present = {"site/A.java.html", "site/index.html", "site/.javapage/manifest"}},
    {.name = "the output folder a link",
     .before = {{Entry::FILE, "src/A.java", CLASS_A},
                {Entry::FOLDER, "real"},
                {Entry::LINK, "site", "real"}},
     .args = {"--out-dir=site", "src"},
     .present = {"real/A.java.html", "real/index.html", "real/.javapage/manifest"},
     .notUnderWine = NO_LINKS},
    {.name = "no source but a link out of the folder",
     .before = {{Entry::FILE, "secret/S.java", CLASS_A},
                {Entry::LINK, "src/L.java", "../secret/S.java"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'src/L.java': a link to a file outside 'src', passed over "
            "(--follow-links follows it)\n"
            "javapage: no sources to publish\n",
     .absent = {"site"},
     .notUnderWine = NO_LINKS},
    {.name = "a folder with no sources",
     .before = {{Entry::FOLDER, "src/empty", ""}, {Entry::FILE, "src/README", "no Java\n"}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: 'src' holds no .java files\n",
     .absent = {"site"}},
    {.name = "a path that does not exist",
     .before = {},
     .args = {"--out-dir=site", "nowhere"},
     .status = 1,
     .err = "javapage: Unable to open input file 'nowhere': {not found}\n",
     .absent = {"site"}},
    {.name = "an empty list",
     .before = {},
     .args = {"--out-dir=site", "--files-from=-"},
     .input = "\n",
     .status = 1,
     .err = "javapage: '-' lists no files\n",
     .absent = {"site"}},
    {.name = "an empty folder beside sources",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}, {Entry::FOLDER, "empty", ""}},
     .args = {"--out-dir=site", "src", "empty"},
     .status = 1,
     .err = "javapage: 'empty' holds no .java files\n",
     .present = {"site/index.html", "site/A.java.html"}},
    {.name = "a type's name too long for a file's name",
     .before = {{Entry::FILE, LONG_SOURCE,
                 "package " + LONG_PACKAGE + ";\npublic class " + LONG_CLASS + " { " + LONG_CLASS +
                     " self; }\n"}},
     .args = {"--out-dir=site", "src"},
     .holds = {{"site/types.html",
                "href=\"uses/" + LONG_PACKAGE + "." + LONG_CLASS.substr(0, 150)}},
     .linked = {"site/types.html", "site/" + LONG_PACKAGE + "/" + LONG_CLASS + ".java.html"},
     .notUnderWine = NO_LONG_PATHS},
    {.name = "a source's name too long for its page's name",
     .before = {{Entry::FILE, "src/" + LONGEST_CLASS + ".java",
                 "class " + LONGEST_CLASS + " {}\n"}},
     .args = {"--out-dir=site", "src"},
     .holds = {{"site/index.html", "href=\"" + LONGEST_CLASS.substr(0, 200)}},
     .linked = {"site/index.html", "site/types.html", "site/uses/" + LONGEST_CLASS + ".html"},
     .notUnderWine = NO_LONG_PATHS},
    {.name = "overlapping folders, one page for each file",
     .before = {{Entry::FILE, "c/A.java", CLASS_A},
                {Entry::FILE, "c/b/C.java", "package b;\nclass C { A a; }\n"}},
     .args = {"--out-dir=site", "c", "c/b"},
     .present = {"site/A.java.html", "site/b/C.java.html", "site/uses/b.C.html"},
     .absent = {"site/C.java.html", "site/uses/b.C~2.html"}},
    {.name = "a file named inside a folder walked before",
     .before = {{Entry::FILE, "c/A.java", CLASS_A}, {Entry::FILE, "c/b/C.java", CLASS_A}},
     .args = {"--out-dir=site", "c", "./c/b/../b/C.java"},
     .present = {"site/A.java.html", "site/b/C.java.html"},
     .absent = {"site/c"}},
};

// The files that the relative links of the page at `page` (below `dir`)
// lead to, with each link's fragment left out and its escapes read.
std::vector<std::string> LinkedFiles(const fs::path& dir, const std::string& page) {
  const std::string text = ReadFile(dir / page);
  std::vector<std::string> files;
  for (std::size_t at = 0; (at = text.find("href=\"", at)) != std::string::npos;) {
    at += 6;
    std::string link = text.substr(at, text.find('"', at) - at);
    link = link.substr(0, link.find('#'));
    if (link.empty() || link.find(':') != std::string::npos) continue;
    std::string read;
    for (std::size_t k = 0; k < link.size(); ++k) {
      if (link[k] == '%' && k + 2 < link.size()) {
        read += static_cast<char>(std::stoi(link.substr(k + 1, 2), nullptr, 16));
        k += 2;
      } else {
        read += link[k];
      }
    }
    files.push_back((fs::path(page).parent_path() / read).lexically_normal().generic_string());
  }
  return files;
}

// A failing case is named, not dumped.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HostileTree : public ::testing::TestWithParam<Case> {};

// A FAT file system on an image, mounted through fusefat on `at` while it
// lives.
class FatMount {
 public:
  // Mounts it on `at`; a fatal failure when it cannot.
  void Mount(const fs::path& at) {
    at_ = at;
    fs::create_directories(at);
    const std::string image = (image_.path() / "fat.img").string();
    const ChildResult made = RunChild({"mkfs.fat", "-C", image, "16384"});
    ASSERT_EQ(made.status, 0) << made.err;
    const ChildResult mounted = RunChild({"fusefat", "-o", "rw+", image, at.string()});
    ASSERT_EQ(mounted.status, 0) << mounted.err;
    mounted_ = true;
  }
  ~FatMount() {
    if (mounted_) RunChild({"fusermount", "-u", at_.string()});
  }

 private:
  ScratchDir image_{"javapage-fat"};
  fs::path at_;
  bool mounted_ = false;
};

TEST_P(HostileTree, HoldsAfterTheRun) {
  const Case& c = GetParam();
  if (UNDER_WINE && !c.notUnderWine.empty()) GTEST_SKIP() << c.notUnderWine;
  if (c.fat && !std::getenv("JAVAPAGE_FAT"))
    GTEST_SKIP() << "on FAT through fusefat: tests/fat_test.sh runs it";
  // Wine itself now and then dies of SIGSEGV while it passes Ctrl-C on to
  // the program (not the program: its crash would be an exception status):
  // such a case is made again once, from the start.
  for (int attempt = 1;; ++attempt) {
    ScratchDir scratch("javapage-hostile");
    const fs::path& dir = scratch.path();
    std::unique_ptr<FatMount> fat;
    if (c.fat) {
      fat = std::make_unique<FatMount>();
      fat->Mount(dir / "site");
    }
    if (HasFatalFailure()) return;
    for (const Entry& entry : c.before) Make(dir, entry);
    if (HasFatalFailure()) return;
    std::vector<std::string> env{"TERM=xterm"};
    if (!c.earlier.empty()) {
      std::vector<std::string> argv{JAVAPAGE_BINARY};
      argv.insert(argv.end(), c.earlier.begin(), c.earlier.end());
      const ChildResult first = RunChild(argv, {.runner = true, .workDir = dir, .env = env});
      ASSERT_EQ(first.status, 0) << first.err;
    }
    for (const Entry& entry : c.edits) Make(dir, entry);
    if (HasFatalFailure()) return;

    std::unique_ptr<Child> locker;
    if (!c.locked.empty()) {
      locker = std::make_unique<Child>(
          std::vector<std::string>{"flock", c.locked, "-c", "echo locked; sleep 1"},
          ChildOptions{.workDir = dir});
      ASSERT_TRUE(locker->WaitUntil(Holds(&ChildResult::out, "locked"), 20s));
    }
    const bool faults = !c.stall.empty() || !c.swap.empty() || !c.hold.empty() || c.noReplace;
    std::vector<std::string> argv{faults ? JAVAPAGE_FAULTS_BINARY : JAVAPAGE_BINARY};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    if (!c.stall.empty()) env.push_back("JAVAPAGE_STALL=" + c.stall);
    if (!c.swap.empty()) env.push_back("JAVAPAGE_SWAP=" + c.swap);
    if (!c.hold.empty()) env.push_back("JAVAPAGE_HOLD=" + c.hold);
    if (c.noReplace) env.push_back("JAVAPAGE_NO_REPLACE_FLAG=1");
    Child run(argv, {.runner = true,
                     .workDir = dir,
                     .env = env,
                     .input = c.input,
                     .errOnTerminal = c.terminal});
    if (c.terminal) {
      EXPECT_TRUE(run.WaitUntil(Holds(&ChildResult::terminal, c.err), 20s));
      run.Signal(SIGINT);
    }
    const ChildResult r = run.Finish(20s);
    ASSERT_FALSE(r.timedOut);
    if (UNDER_WINE && c.terminal && r.signal == SIGSEGV && attempt == 1) {
      std::fprintf(stderr, "Wine died of SIGSEGV passing Ctrl-C on; the case once more\n");
      continue;
    }
    if (c.terminal) {
      if (UNDER_WINE) {  // STATUS_CONTROL_C_EXIT, as Wine passes it on
        EXPECT_EQ(r.status, 0xC000013A & 0xFF) << "signal " << r.signal;
      } else {
        EXPECT_EQ(r.signal, SIGINT);
      }
      // No C1 control character reaches the terminal, in bytes or UTF-8.
      EXPECT_EQ(r.terminal.find('\x9b'), std::string::npos) << r.terminal;
      EXPECT_EQ(r.terminal.find("\xc2\x9b"), std::string::npos) << r.terminal;
      // The status line ("[1/2] ...") fits in 80 columns, short of the last.
      const std::size_t end = r.terminal.find(c.err);
      const std::size_t start = r.terminal.rfind('[', end);
      ASSERT_LT(start, end) << r.terminal;
      const std::string shown = r.terminal.substr(start, end + c.err.size() - 3 - start);
      EXPECT_LE(
          std::count_if(shown.begin(), shown.end(),
                        [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }),
          79)
          << shown;
    } else {
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.err, WithIds(c.err));
    }
    for (const std::string& path : c.present) EXPECT_TRUE(fs::exists(dir / path)) << path;
    for (const std::string& path : c.absent)
      EXPECT_FALSE(fs::exists(fs::symlink_status(dir / path))) << path;
    for (const auto& [path, text] : c.holds)
      EXPECT_NE(ReadFile(dir / path).find(text), std::string::npos) << path << " lacks " << text;
    for (const auto& [path, text] : c.lacks)
      EXPECT_EQ(ReadFile(dir / path).find(text), std::string::npos) << path << " holds " << text;
    for (const std::string& page : c.linked) {
      const std::vector<std::string> files = LinkedFiles(dir, page);
      EXPECT_FALSE(files.empty()) << page;
      for (const std::string& file : files)
        EXPECT_TRUE(fs::is_regular_file(dir / file)) << page << " links to " << file;
    }
    // Each file of the case as last made, unless it may change.
    std::map<std::string, const Entry*> made;
    for (const std::vector<Entry>* entries : {&c.before, &c.edits}) {
      for (const Entry& entry : *entries) made[WithIds(entry.path)] = &entry;
    }
    for (const auto& [path, entry] : made) {
      const bool temporary = fs::path(path).filename().string().starts_with(".javapage-");
      if (entry->kind != Entry::FILE || temporary ||
          std::find(c.changed.begin(), c.changed.end(), path) != c.changed.end())
        continue;
      EXPECT_EQ(ReadFile(dir / path), entry->content) << path << " changed";
    }
    std::vector<std::string> temporaries;
    for (const std::string& path : c.temporaries) temporaries.push_back(WithIds(path));
    std::sort(temporaries.begin(), temporaries.end());
    EXPECT_EQ(Temporaries(dir), temporaries);
    return;
  }
}

// The cases of this system.
std::vector<Case> SystemCases() {
  std::vector<Case> cases;
  for (const Case& c : CASES) {
    if (UNDER_WINE || !c.wineForm) cases.push_back(c);
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTree, ::testing::ValuesIn(SystemCases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char ch : info.param.name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace

// Every file below `root` with its bytes, by path below it.
std::map<std::string, std::string> TreeFiles(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).generic_string()] = ReadFile(entry.path());
  }
  return files;
}

// A linked tree of a few packages whose types use each other.
void MakeLinkedTree(const fs::path& src, int sources) {
  for (int i = 0; i < sources; ++i) {
    std::ostringstream path, text;
    path << 'p' << i % 4 << "/T" << i << ".java";
    text << "package p" << i % 4 << ";\nclass T" << i << " { p" << (i + 1) % 4 << ".T"
         << (i + 1) % sources << " next; static class In {} }\n";
    Make(src, {Entry::FILE, path.str(), text.str()});
  }
}

// Three runs into one output folder at once, a few times over: each ends
// well, and the tree is the one a run alone writes.
TEST(HostileTreeTiming, ConcurrentRunsIntoOneFolder) {
  ScratchDir scratch("javapage-concurrent");
  const fs::path& dir = scratch.path();
  MakeLinkedTree(dir / "src", 60);
  const ChildResult alone =
      RunChild({JAVAPAGE_BINARY, "--out-dir=alone", "src"}, {.runner = true, .workDir = dir});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const auto expected = TreeFiles(dir / "alone");
  const std::string waited =
      "javapage: 'site': another run writes into it: waiting until it ends\n";
  for (int attempt = 0; attempt < 4; ++attempt) {
    fs::remove_all(dir / "site");
    std::vector<std::unique_ptr<Child>> runs;
    for (int run = 0; run < 3; ++run)
      runs.push_back(std::make_unique<Child>(
          std::vector<std::string>{JAVAPAGE_BINARY, "--out-dir=site", "src"},
          ChildOptions{.runner = true, .workDir = dir}));
    for (const auto& run : runs) {
      const ChildResult r = run->Finish(60s);
      ASSERT_FALSE(r.timedOut);
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_TRUE(r.err.empty() || r.err == waited) << r.err;
    }
    EXPECT_EQ(TreeFiles(dir / "site"), expected) << "attempt " << attempt;
  }
}

// Sources swapped for links to a file outside the tree while runs go, at
// whatever moment: no page, list or uses page shows the outside file.
TEST(HostileTreeTiming, SourcesSwappedForLinksWhileRunsGo) {
  if (UNDER_WINE) GTEST_SKIP() << NO_LINKS;
  ScratchDir scratch("javapage-swapped");
  const fs::path& dir = scratch.path();
  Make(dir, {Entry::FILE, "secret/S.java", "class Secret { int outsideText; }\n"});
  for (int attempt = 0; attempt < 5; ++attempt) {
    fs::remove_all(dir / "src");
    fs::remove_all(dir / "site");
    MakeLinkedTree(dir / "src", 200);
    Child run({JAVAPAGE_BINARY, "--out-dir=site", "--jobs=2", "src"}, {.workDir = dir});
    // Each source in turn, from the last (read last), until the run ends.
    std::vector<fs::path> sources;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "src"))
      if (entry.path().extension() == ".java") sources.push_back(entry.path());
    std::sort(sources.rbegin(), sources.rend());
    for (const fs::path& source : sources) {
      fs::rename(source, source.string() + ".moved");
      fs::create_symlink(fs::relative(dir / "secret/S.java", source.parent_path()), source);
      run.WaitUntil([](const ChildResult&) { return false; }, 1ms);
    }
    const ChildResult r = run.Finish(60s);
    ASSERT_FALSE(r.timedOut);
    for (const auto& [path, text] : TreeFiles(dir / "site"))
      EXPECT_EQ(text.find("outsideText"), std::string::npos) << path << ", attempt " << attempt;
    // Each source passed over is said to be (or, caught between its move
    // and the link, not found).
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);)
      EXPECT_TRUE(line.find("': a link to a file outside 'src', passed over") != line.npos ||
                  line.ends_with(NOT_FOUND))
          << line;
  }
}
