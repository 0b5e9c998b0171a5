// End to end: the real binary, run as a shell would run it.
//
// JAVAPAGE_BINARY names the program under test (default: the one just
// built); JAVAPAGE_RUNNER, when set, is a command put before it (words
// split at blanks), e.g. an emulator. JAVAPAGE_INVOKED_NAME is the name the
// program is expected to print in its usage line (default: the binary path).
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Env(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string Binary() { return Env("JAVAPAGE_BINARY", JAVAPAGE_BINARY); }
std::string InvokedName() { return Env("JAVAPAGE_INVOKED_NAME", Binary()); }
bool UnderRunner() { return !Env("JAVAPAGE_RUNNER", "").empty(); }

enum class Output {
  CAPTURE,
  DEV_FULL,
  CLOSED_PIPE,
  CLOSE_AFTER_FIRST_READ,
  NON_BLOCKING_SLOW_READER,  // a non-blocking pipe, read only after a pause
};

struct Options {
  Output output = Output::CAPTURE;
  rlim_t addressSpace = 0;  // 0: no limit
  bool dropPrivileges = false;
};

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return data;
    data.append(buffer, static_cast<std::size_t>(got));
  }
}

// Runs the program with `args` after its name; standard input is empty.
Result RunJavapage(const std::vector<std::string>& args, const Options& options = {}) {
  std::vector<std::string> words;
  std::istringstream runner(Env("JAVAPAGE_RUNNER", ""));
  for (std::string word; runner >> word;) words.push_back(word);
  words.push_back(Binary());
  words.insert(words.end(), args.begin(), args.end());

  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) ADD_FAILURE() << "pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    const int devNull = open("/dev/null", O_RDONLY);
    dup2(devNull, STDIN_FILENO);
    if (options.output == Output::DEV_FULL) {
      dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO);
    } else {
      dup2(outPipe[1], STDOUT_FILENO);
    }
    if (options.output == Output::NON_BLOCKING_SLOW_READER) {
      fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    }
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(outPipe[1]);
    close(errPipe[0]);
    close(errPipe[1]);
    if (options.addressSpace) {
      const rlimit limit{options.addressSpace, options.addressSpace};
      setrlimit(RLIMIT_AS, &limit);
    }
    if (options.dropPrivileges && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  Result result;
  switch (options.output) {
    case Output::CLOSED_PIPE:
      close(outPipe[0]);
      break;
    case Output::CLOSE_AFTER_FIRST_READ: {
      char buffer[4096];
      const ssize_t got = read(outPipe[0], buffer, sizeof buffer);
      if (got > 0) result.out.assign(buffer, static_cast<std::size_t>(got));
      close(outPipe[0]);
      break;
    }
    case Output::NON_BLOCKING_SLOW_READER:
      usleep(300000);
      [[fallthrough]];
    default:
      result.out = ReadAll(outPipe[0]);
      close(outPipe[0]);
  }
  result.err = ReadAll(errPipe[0]);
  close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string Head(const std::string& title, const std::string& body = "<BODY >") {
  return "<HTML>\r\n<HEAD>\r\n<TITLE>" + title + "</TITLE>\r\n</HEAD>\r\n" + body +
         "\r\n<CENTER><H1>" + title +
         "</H1></CENTER>\r\n"
         "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
         "<!--  Hide script contents from old browsers\r\n"
         "document.write(\"Modified: \" + document.lastModified)\r\n"
         "// End hiding of contents from old browsers  -->\r\n"
         "</SCRIPT>\r\n"
         "<HR SIZE=5>\r\n"
         "<PRE>\r\n";
}

const std::string FOOT = "</PRE>\r\n</BODY>\r\n</HTML>\r\n";
const std::string ABNORMAL = "\r\nabnormal program termination\r\n";

std::string Page(const std::string& title, const std::vector<std::string>& lines) {
  std::string page = Head(title);
  for (const std::string& line : lines) page += line + "\r\n";
  return page + FOOT;
}

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "javapage-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    chmod(dir.c_str(), 0755);  // reachable when the run drops privileges
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  fs::path dir;
};

TEST_F(E2eTest, NoArgumentsGivesUsageOnly) {
  const Result r = RunJavapage({});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Usage: " + InvokedName() + " sourceFile [background]\r\n");
  EXPECT_EQ(r.err, "");
}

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
    const Result r = RunJavapage({path, "bg.gif"});
    EXPECT_EQ(r.status, 1) << path;
    EXPECT_EQ(r.out, "Unable to open input file '" + path + "'\r\n") << path;
    EXPECT_EQ(r.err, "") << path;
  }
}

TEST_F(E2eTest, SourceHeldByAnotherProcessCannotBeOpened) {
  if (UnderRunner()) GTEST_SKIP() << "a POSIX lock is not a Windows share mode";
  const std::string path = Write("Held.java", "class Held {}\n");
  const int held = open(path.c_str(), O_RDONLY);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const Result r = RunJavapage({path});
  close(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Unable to open input file '" + path + "'\r\n");

  const Result after = RunJavapage({path});  // the lock is gone: the file opens again
  EXPECT_EQ(after.status, 0);
}

TEST_F(E2eTest, SourceThatMayNotBeReadCannotBeOpened) {
  if (UnderRunner()) GTEST_SKIP() << "file modes do not map to the emulated system";
  const std::string path = Write("Secret.java", "class Secret {}\n");
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  Options asNobody;
  asNobody.dropPrivileges = true;  // root reads anything
  const Result r = RunJavapage({path}, asNobody);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Unable to open input file '" + path + "'\r\n");
}

TEST_F(E2eTest, EmptySourceIsTheFrameOnly) {
  const Result r = RunJavapage({Write("Empty.java", "")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Head("Empty.java") + FOOT);
  EXPECT_EQ(r.err, "");
}

TEST_F(E2eTest, Background) {
  const std::string path = Write("B.java", "");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{path}, "<BODY >"},
      {{path, ""}, "<BODY >"},
      {{path, "paper.gif"}, "<BODY BACKGROUND=\"paper.gif\">"},
      {{path, "paper.gif", "ignored", "too"}, "<BODY BACKGROUND=\"paper.gif\">"},
  };
  for (const auto& [args, body] : cases) {
    const Result r = RunJavapage(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Head("B.java", body) + FOOT) << args.size();
  }
}

TEST_F(E2eTest, LineEnds) {
  const std::string a127(127, 'a'), a128(128, 'a'), a129(129, 'a');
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
    const Result r = RunJavapage({Write("L.java", bytes)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Page("L.java", lines)) << testing::PrintToString(bytes);
  }
}

TEST_F(E2eTest, NulBytesAreLeftOutAndTheRestIsScanned) {
  const Result r = RunJavapage({Write("N.java", std::string("in\0t x;\0\n", 9))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Page("N.java", {"<FONT COLOR=\"#0000FF\">int</FONT> x<FONT "
                                   "COLOR=\"#800000\">;</FONT>"}));
}

TEST_F(E2eTest, StateCarriesAcrossLines) {
  const Result r = RunJavapage({Write("S.java", "/* a\r\nb */ \"c\n d\" 1\n")});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Page("S.java", {"<FONT COLOR=\"#008000\">/* a",
                                   "b */</FONT> <FONT COLOR=\"#FF0000\">&quot;c",
                                   " d&quot;</FONT> <FONT COLOR=\"#800080\">1</FONT>"}));
}

TEST_F(E2eTest, TitleIsTheStoredNameWithoutDirectory) {
  const std::string path = Write("deep/er/Named.java", "");
  const Result r = RunJavapage({path});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Head("Named.java") + FOOT);
}

TEST_F(E2eTest, HostileTitleAndBackgroundAreEscaped) {
  if (UnderRunner()) GTEST_SKIP() << "a Windows name cannot hold < > or \"";
  const std::string path = Write("<img src=x onerror=alert(1)>&\".java", "");
  const Result r = RunJavapage({path, "x.gif\" onload=\"alert(2)"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, Head("&lt;img src=x onerror=alert(1)&gt;&amp;&quot;.java",
                        "<BODY BACKGROUND=\"x.gif&quot; onload=&quot;alert(2)\">") +
                       FOOT);
}

TEST_F(E2eTest, ExamplePageMatchesItsFixture) {
  const fs::path source = fs::path(JAVAPAGE_SOURCE_DIR) / "examples" / "Hello.java";
  std::ifstream expected(fs::path(JAVAPAGE_SOURCE_DIR) / "tests" / "fixtures" / "Hello.html",
                         std::ios::binary);
  const std::string page{std::istreambuf_iterator<char>(expected), {}};
  const Result r = RunJavapage({source.string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, page);
}

TEST_F(E2eTest, ReadErrorEndsAbnormallyAfterTheLinesWritten) {
  if (UnderRunner()) GTEST_SKIP() << "needs the Linux /proc file system";
  // Reading a process's own memory at offset 0 fails with EIO.
  const Result r = RunJavapage({"/proc/self/mem"});
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, Head("mem"));
  EXPECT_EQ(r.err, ABNORMAL);
}

TEST_F(E2eTest, MemoryRunningOutEndsAbnormally) {
  if (UnderRunner()) GTEST_SKIP() << "an address-space limit does not reach the emulated program";
  if (std::getenv("JAVAPAGE_NO_RLIMIT_AS"))
    GTEST_SKIP() << "the sanitizer runtime needs a large address space";
  const std::string path = Write("Huge.java", "class Huge {}\n" + std::string(96 << 20, 'x'));
  Options limited;
  limited.addressSpace = rlim_t{48} << 20;
  const Result r = RunJavapage({path}, limited);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, Head("Huge.java") +
                       "<FONT COLOR=\"#0000FF\">class</FONT> Huge <FONT COLOR=\"#800000\">{</FONT>"
                       "<FONT COLOR=\"#800000\">}</FONT>\r\n");
  EXPECT_EQ(r.err, ABNORMAL);
}

TEST_F(E2eTest, FailedWritesStillEndNormally) {
  std::string many;
  for (int i = 0; i < 20000; ++i)
    many += "int x" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  const std::string path = Write("W.java", many);
  for (Output output : {Output::DEV_FULL, Output::CLOSED_PIPE, Output::CLOSE_AFTER_FIRST_READ}) {
    Options options;
    options.output = output;
    const Result r = RunJavapage({path}, options);
    EXPECT_EQ(r.status, 0) << static_cast<int>(output);
    EXPECT_EQ(r.err, "") << static_cast<int>(output);
  }
  // A full non-blocking pipe is waited on: nothing is lost.
  Options slow;
  slow.output = Output::NON_BLOCKING_SLOW_READER;
  const Result waited = RunJavapage({path}, slow);
  EXPECT_EQ(waited.status, 0);
  EXPECT_EQ(waited.out, RunJavapage({path}).out);
  EXPECT_GT(waited.out.size(), std::size_t{1} << 20);

  // The usage line and the open failure keep their statuses too.
  Options full;
  full.output = Output::DEV_FULL;
  EXPECT_EQ(RunJavapage({}, full).status, 0);
  EXPECT_EQ(RunJavapage({(dir / "missing.java").string()}, full).status, 1);
}

}  // namespace
