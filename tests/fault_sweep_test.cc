// Fault injection: every read, write and allocation of a small run is made
// to fail in turn, and each outcome is checked.
//
// A read or allocation failure ends the run abnormally: the lines written
// so far stay (each whole), standard error says so, the status is 3. A
// write failure is not reported: nothing more reaches the output, the run
// still reads its source to the end, and the status is unchanged.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "abnormal_end.h"
#include "child_process.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::ChildResult;
using javapage::testing::RunChild;
using javapage::testing::ScratchDir;

using javapage::testing::ABNORMAL;

struct Counts {
  std::uint64_t reads = 0, writes = 0, allocations = 0;
};

struct Outcome {
  ChildResult result;
  Counts counts;
};

// A source that reaches every path of the run: comments, literals and
// numbers, CR LF and lone CR, a NUL, high bytes, a line longer than two
// read chunks (so lines span reads), and a last line without a line end.
std::string SweepSource() {
  std::string s =
      "// every failure point of a small run\r\n"
      "package sweep;\n"
      "\n"
      "/* a block comment\n"
      "   over two lines */\n"
      "public class Sweep {\n"
      "  static final int MASK = 0x1F & 077;\r\n"
      "  String s = \"a<b && c > \\\"d\\\"\";\n"
      "  char c = '\\'';\n"
      "\tint[] a = {1, 2, 3}; // tab first\n"
      "  lone\rcarriage return\n"
      "  \xE9t\xE9 = 1.5e3f; #define X\n";
  s += std::string("  nul\0byte\n", 11);
  s += "  String longLine = ";
  while (s.size() < 300000) s += "x1 + \"y\" + 0x2A / 3; ";
  s += "\"end\";\n}\nunterminated last line";
  return s;
}

class FaultSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source's folder holds only the source: the title lookup lists it,
    // and every run must make the same allocations.
    source_ = scratch_.Write("src/Sweep.java", SweepSource());
    report_ = (scratch_.path() / "report").string();
  }

  // Runs the fault-injecting program with `args`; `fault` is empty (count
  // only) or "read:N", "write:N", "allocation:N".
  Outcome RunWithFault(const std::vector<std::string>& args, const std::string& fault) {
    std::vector<std::string> argv{JAVAPAGE_FAULTS_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"JAVAPAGE_FAULT_REPORT=" + report_};
    if (!fault.empty()) env.push_back("JAVAPAGE_FAULT=" + fault);
    fs::remove(report_);
    Outcome outcome{RunChild(argv, {.env = env}, std::chrono::seconds(60)), {}};
    if (std::FILE* file = std::fopen(report_.c_str(), "r")) {
      if (std::fscanf(file, "reads=%" SCNu64 " writes=%" SCNu64 " allocations=%" SCNu64,
                      &outcome.counts.reads, &outcome.counts.writes,
                      &outcome.counts.allocations) != 3) {
        ADD_FAILURE() << "unreadable fault report";
      }
      std::fclose(file);
    } else {
      ADD_FAILURE() << "no fault report for " << fault;
    }
    return outcome;
  }

  // Sweeps a fault over every read, write and allocation of the run of
  // `args`, whose undisturbed output is `good` with status `goodStatus`.
  void Sweep(const std::vector<std::string>& args, const std::string& good, int goodStatus) {
    const Outcome clean = RunWithFault(args, "");
    ASSERT_EQ(clean.result.status, goodStatus);
    ASSERT_EQ(clean.result.out, good);
    ASSERT_EQ(clean.result.err, "");
    const std::vector<std::size_t> lineEnds = LineEnds(good);
    ASSERT_EQ(clean.counts.writes, lineEnds.size()) << "one write per line";

    const struct {
      const char* name;
      std::uint64_t events;
    } kinds[] = {{"read", clean.counts.reads},
                 {"write", clean.counts.writes},
                 {"allocation", clean.counts.allocations}};
    for (const auto& kind : kinds) {
      // One past the last event: the fault never fires and the run is whole.
      for (std::uint64_t n = 1; n <= kind.events + 1; ++n) {
        const std::string fault = std::string(kind.name) + ":" + std::to_string(n);
        SCOPED_TRACE(fault + " of " + std::to_string(kind.events));
        const Outcome o = RunWithFault(args, fault);
        const ChildResult& r = o.result;
        ASSERT_FALSE(r.timedOut) << "hung";
        ASSERT_EQ(r.signal, 0) << "killed by a signal; stderr: " << r.err;

        if (n > kind.events) {
          EXPECT_EQ(r.status, goodStatus);
          EXPECT_EQ(r.out, good);
          EXPECT_EQ(r.err, "");
        } else if (std::string(kind.name) == "write") {
          EXPECT_EQ(r.status, goodStatus);
          EXPECT_EQ(r.out, good.substr(0, n == 1 ? 0 : lineEnds[n - 2]))
              << "output after the fault";
          EXPECT_EQ(r.err, "");
          EXPECT_EQ(o.counts.writes, n) << "a write was tried after the failed one";
          EXPECT_EQ(o.counts.reads, clean.counts.reads) << "the source was not read to its end";
        } else {
          EXPECT_EQ(r.status, 3);
          EXPECT_EQ(r.err, ABNORMAL);
          ASSERT_LT(o.counts.writes, lineEnds.size());
          EXPECT_EQ(r.out, good.substr(0, o.counts.writes == 0 ? 0 : lineEnds[o.counts.writes - 1]))
              << "not exactly the whole lines written";
        }
        if (HasFailure()) return;  // the first failing point says enough
      }
    }
  }

  // The offset just past each line's CR LF (a line never holds CR LF).
  static std::vector<std::size_t> LineEnds(const std::string& page) {
    std::vector<std::size_t> ends;
    for (std::size_t at = page.find("\r\n"); at != std::string::npos;
         at = page.find("\r\n", at + 2))
      ends.push_back(at + 2);
    return ends;
  }

  ScratchDir scratch_{"javapage-faults"};
  std::string source_;
  std::string report_;
};

TEST_F(FaultSweep, EveryFailurePointOfAPage) {
  const std::vector<std::string> args{source_, "paper.gif"};
  // The program under test and the shipped one write the same page.
  const ChildResult shipped =
      RunChild(std::vector<std::string>{JAVAPAGE_BINARY, source_, "paper.gif"});
  ASSERT_EQ(shipped.status, 0);
  const Outcome clean = RunWithFault(args, "");
  EXPECT_GE(clean.counts.reads, 4u) << "the long line should span several reads";
  Sweep(args, shipped.out, 0);
}

// A page that declares UTF-8 reads its source twice: a fault in the first
// pass (which looks for bidirectional controls) ends the run as one in the
// second does.
TEST_F(FaultSweep, EveryFailurePointOfAPageThatDeclaresUtf8) {
  const std::vector<std::string> args{"--charset=utf-8", source_};
  const ChildResult shipped =
      RunChild(std::vector<std::string>{JAVAPAGE_BINARY, "--charset=utf-8", source_});
  ASSERT_EQ(shipped.status, 0);
  const Outcome clean = RunWithFault(args, "");
  const Outcome once = RunWithFault({source_}, "");
  EXPECT_GT(clean.counts.reads, once.counts.reads) << "the source is read once more";
  Sweep(args, shipped.out, 0);
}

TEST_F(FaultSweep, EveryFailurePointOfTheUsageLine) {
  Sweep({}, "Usage: " JAVAPAGE_FAULTS_BINARY " sourceFile [background]\r\n", 0);
}

TEST_F(FaultSweep, EveryFailurePointOfAnOpenFailure) {
  // Typed in another letter case than a stored name too long to be held
  // without an allocation: the title lookup allocates while it lists the
  // folder, and the open fails (the file system tells case apart).
  const std::string missing = (scratch_.path() / "src" / "sweep_IN_ANOTHER_CASE.java").string();
  scratch_.Write("src/Sweep_in_another_case.java", "class S {}\n");
  Sweep({missing}, "Unable to open input file '" + missing + "'\r\n", 1);
}

}  // namespace
