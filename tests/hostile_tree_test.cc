// Hostile and unlucky trees: each case is the file system before, the
// command, and what must hold after: the status (or the signal), standard
// error, the files that must and must not be there inside and outside the
// output folder, every file of the case unchanged unless the case says
// otherwise, and the temporary files left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::Child;
using javapage::testing::ChildResult;
using javapage::testing::Holds;
using javapage::testing::ScratchDir;
using namespace std::chrono_literals;
using namespace std::string_literals;

// One thing in the file system before the run.
struct Entry {
  enum Kind { FILE, LINK, FIFO, FOLDER };
  Kind kind;
  std::string path;     // below the case's folder; {dead} and {live} are process ids
  std::string content;  // FILE: the bytes; LINK: the target
};

struct Case {
  std::string name;
  std::vector<Entry> before;
  std::vector<std::string> args;  // after the program's name, run in the case's folder
  std::string input{};            // standard input; empty: /dev/null
  int status = 0;
  std::string err{};                   // standard error (or the terminal, with `terminal`), exactly
  std::vector<std::string> present{};  // paths that must be there after the run
  std::vector<std::string> absent{};   // paths that must not
  std::vector<std::string> changed{};  // FILEs of `before` that may change
  std::vector<std::string> temporaries{};  // the temporary files left, in byte order
  // Standard error on a terminal of 80 columns; then `err` is a text the
  // terminal must hold, and the run is interrupted once it does (after a
  // stall, see JAVAPAGE_STALL of the fault-injecting program).
  bool terminal = false;
  std::string stall{};  // JAVAPAGE_STALL for the fault-injecting program
};

// A process id that names no live process: a child that has ended.
pid_t DeadProcessId() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string WithIds(std::string text) {
  static const std::string dead = std::to_string(DeadProcessId());
  static const std::string live = std::to_string(getpid());
  for (const auto& [key, id] : {std::pair{"{dead}"s, dead}, std::pair{"{live}"s, live}}) {
    for (std::size_t at; (at = text.find(key)) != text.npos;) text.replace(at, key.size(), id);
  }
  return text;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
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
  }
}

const std::string CLASS_A = "class A {}\n";
// Two sources whose paths end alike, for a status line of 80 columns: either
// may be the one shown.
const std::string LONG_END = "/e\xc2\x9b" + std::string(30, 'e') + "/x/VeryLong\x9b.java";
const std::string LONG_SHOWN = "\xe2\x80\xa6/e?" + std::string(30, 'e') + "/x/VeryLong?.java";

const Case CASES[] = {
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
     .absent = {"site/Leak.java.html", "site/p/Abs.java.html"}},
    {.name = "a walked link to a file outside, with --follow-links",
     .before = {{Entry::FILE, "secret/id.java", "class Secret {}\n"},
                {Entry::LINK, "src/Leak.java", "../secret/id.java"}},
     .args = {"--out-dir=site", "--follow-links", "src"},
     .present = {"site/Leak.java.html"}},
    {.name = "a link named or listed is followed",
     .before = {{Entry::FILE, "secret/id.java", "class Secret {}\n"},
                {Entry::LINK, "src/Leak.java", "../secret/id.java"},
                {Entry::LINK, "src/Listed.java", "../secret/id.java"},
                {Entry::FILE, "list", "src/Listed.java\n"}},
     .args = {"--out-dir=site", "--files-from=list", "src/Leak.java"},
     .present = {"site/src/Leak.java.html", "site/src/Listed.java.html"}},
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
     .absent = {"site/src/F.java.html", "site/src/G.java.html"}},
    {.name = "a FIFO walked in a tree is passed over",
     .before = {{Entry::FILE, "src/A.java", CLASS_A}, {Entry::FIFO, "src/p/F.java", ""}},
     .args = {"--out-dir=site", "src"},
     .status = 1,
     .err = "javapage: Unable to open input file 'src/p/F.java': not a regular file\n",
     .present = {"site/index.html", "site/A.java.html"},
     .absent = {"site/p"}},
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
     .err = "javapage: Unable to open input file 'Csi?1m.java': No such file or directory\n"
            "javapage: Unable to open input file 'Utf8?.java': No such file or directory\n"
            "javapage: Unable to open input file 'Nel?.java': No such file or directory\n"
            "javapage: Unable to open input file 'Mis\xc4\x9bsing.java': No such file or "
            "directory\n",
     .absent = {"site"}},
    {.name = "C1 characters and a long path in the status line",
     .before = {{Entry::FILE, "src/" + std::string(40, 'd') + LONG_END, CLASS_A},
                {Entry::FILE, "src/" + std::string(40, 'f') + LONG_END, CLASS_A}},
     .args = {"--out-dir=site", "--jobs=2", "src"},
     .err = LONG_SHOWN + "\x1b[K",
     .terminal = true,
     .stall = "VeryLong\x9b.java:0"},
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
     .err = "javapage: Unable to open input file 'nowhere': No such file or directory\n",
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
};

// A failing case is named, not dumped.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class HostileTree : public ::testing::TestWithParam<Case> {};

TEST_P(HostileTree, HoldsAfterTheRun) {
  const Case& c = GetParam();
  ScratchDir scratch("javapage-hostile");
  const fs::path& dir = scratch.path();
  for (const Entry& entry : c.before) Make(dir, entry);
  if (HasFatalFailure()) return;

  std::vector<std::string> argv{c.stall.empty() ? JAVAPAGE_BINARY : JAVAPAGE_FAULTS_BINARY};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  std::vector<std::string> env{"TERM=xterm"};
  if (!c.stall.empty()) env.push_back("JAVAPAGE_STALL=" + c.stall);
  Child run(argv, {.workDir = dir, .env = env, .input = c.input, .errOnTerminal = c.terminal});
  if (c.terminal) {
    EXPECT_TRUE(run.WaitUntil(Holds(&ChildResult::terminal, c.err), 20s));
    run.Signal(SIGINT);
  }
  const ChildResult r = run.Finish(20s);
  ASSERT_FALSE(r.timedOut);
  if (c.terminal) {
    EXPECT_EQ(r.signal, SIGINT);
    // No C1 control character reaches the terminal, in bytes or UTF-8.
    EXPECT_EQ(r.terminal.find('\x9b'), std::string::npos) << r.terminal;
    EXPECT_EQ(r.terminal.find("\xc2\x9b"), std::string::npos) << r.terminal;
    // The status line fits in 80 columns, short of the last.
    const std::size_t end = r.terminal.find(c.err);
    const std::size_t start = r.terminal.rfind("\r[", end) + 1;
    ASSERT_LT(start, end) << r.terminal;
    const std::string shown = r.terminal.substr(start, end + c.err.size() - 3 - start);
    EXPECT_LE(
        std::count_if(shown.begin(), shown.end(),
                      [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }),
        79)
        << shown;
  } else {
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  for (const std::string& path : c.present) EXPECT_TRUE(fs::exists(dir / path)) << path;
  for (const std::string& path : c.absent)
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / path))) << path;
  for (const Entry& entry : c.before) {
    const std::string path = WithIds(entry.path);
    const bool temporary = fs::path(path).filename().string().starts_with(".javapage-");
    if (entry.kind != Entry::FILE || temporary ||
        std::find(c.changed.begin(), c.changed.end(), path) != c.changed.end())
      continue;
    EXPECT_EQ(Read(dir / path), entry.content) << path << " changed";
  }
  std::vector<std::string> temporaries;
  for (const std::string& path : c.temporaries) temporaries.push_back(WithIds(path));
  std::sort(temporaries.begin(), temporaries.end());
  EXPECT_EQ(Temporaries(dir), temporaries);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileTree, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char ch : info.param.name)
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
