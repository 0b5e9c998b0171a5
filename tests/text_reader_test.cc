// Text-mode line splitting, for every way the bytes may arrive in chunks.
#include "page/text_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace javapage {
namespace {

// Feeds `bytes` in pieces of at most `piece` bytes, into a reader whose
// own chunk is `chunk` bytes.
std::vector<std::string> Lines(const std::string& bytes, std::size_t piece, std::size_t chunk) {
  // Captured by reference below, so the position carries over from one read to the next.
  std::size_t at = 0;
  TextReader reader(
      [&](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
        // The smallest of the three limits wins: "a\r\nb" with piece 5 and chunk 3 gives 3 bytes,
        // then 1, then 0, and that 0 tells the reader the input has ended.
        const std::size_t n = std::min({piece, capacity, bytes.size() - at});
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return static_cast<std::ptrdiff_t>(n);
      },
      chunk);
  // Owned copies, since the views from NextLine must not be relied on once the reader is destroyed
  // on return.
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.NextLine(line)) lines.emplace_back(line);
  return lines;
}

struct ReaderCase {
  // Becomes the test's name suffix, so it must be unique and hold only letters and digits.
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

class TextReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(TextReaderTest, LinesDoNotDependOnChunking) {
  const ReaderCase& c = GetParam();
  // A chunk of 1 parts every CR from its LF; 128 meets the cases of 127, 128 and 129 bytes at its
  // boundary.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                            std::size_t{128}, TextReader::DEFAULT_CHUNK}) {
    // The last piece, 1048576 bytes, exceeds even the longest case (600002), so there only the
    // reader's capacity limits a read.
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{1} << 20}) {
      EXPECT_EQ(Lines(c.bytes, piece, chunk), c.lines) << "chunk " << chunk << " piece " << piece;
    }
  }
}

// Defined before READER_CASES, which copies it during initialization; within one source file that
// runs in order of definition.
const std::string LONG_LINE(300000, 'x');

// Inputs with NUL bytes pass their length, as a plain literal would stop at the first one. "\x1A"
// stands apart from "abc" because a hex escape would swallow those letters as digits.
const ReaderCase READER_CASES[] = {
    {"Empty", "", {}},
    {"SingleLf", "\n", {""}},
    {"CrLfEndsLine", "a\r\nb\r\n", {"a", "b"}},
    {"LfEndsLine", "a\nb\n", {"a", "b"}},
    {"LoneCrIsOrdinary", "a\rb\n", {"a\rb"}},
    {"CrCrLfKeepsOneCr", "a\r\r\n", {"a\r"}},
    {"CrAtEndOfFileIsKept", "a\r", {"a\r"}},
    {"UnterminatedLastLine", "a\nb", {"a", "b"}},
    {"SubEndsInput", "abc\ndef\x1Aghi\n", {"abc", "def"}},
    {"SubAtStartMeansNoLines",
     "\x1A"
     "abc\n",
     {}},
    {"SubAfterLineEndAddsNoLine", "abc\n\x1A", {"abc"}},
    {"CrBeforeSubIsKept", "a\r\x1A", {"a\r"}},
    {"EmptyLinesKept", "\n\n\r\n", {"", "", ""}},
    {"NulBytesLeftOut", std::string("a\0b\n\0\n", 6), {"ab", ""}},
    {"NulOnlyLastLine", std::string("x\n\0", 3), {"x", ""}},
    {"NulBetweenCrAndLf", std::string("a\r\0\n", 4), {"a\r"}},
    {"LongLineHasNoLimit", LONG_LINE + "\r\n" + LONG_LINE, {LONG_LINE, LONG_LINE}},
    {"Unterminated127", std::string(127, 'a'), {std::string(127, 'a')}},
    {"Unterminated128", std::string(128, 'a'), {std::string(128, 'a')}},
    {"Unterminated129", std::string(129, 'a'), {std::string(129, 'a')}},
    {"Exactly128ThenLf", std::string(128, 'a') + "\n", {std::string(128, 'a')}},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextReaderTest, ::testing::ValuesIn(READER_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextReaderErrorTest, ReadErrorThrowsAfterTheLinesBeforeIt) {
  int calls = 0;
  TextReader reader([&](char* buffer, std::size_t) -> std::ptrdiff_t {
    if (++calls > 1) return -1;
    // Capacity is ignored here, so the default chunk has to hold these six bytes.
    std::memcpy(buffer, "one\ntw", 6);
    return 6;
  });
  std::string_view line;
  ASSERT_TRUE(reader.NextLine(line));
  EXPECT_EQ(line, "one");
  // The unfinished "tw" is not handed out as a last line: the failed read throws instead.
  EXPECT_THROW(reader.NextLine(line), ReadError);
}

TEST(TextReaderErrorTest, NothingIsReadAfterSub) {
  int calls = 0;
  TextReader reader(
      [&](char* buffer, std::size_t) -> std::ptrdiff_t {
        ++calls;
        // One byte per read, matching the chunk of 1: 'a' first, then SUB.
        buffer[0] = calls == 1 ? 'a' : '\x1A';
        return calls <= 2 ? 1 : -1;  // a third read would be an error
      },
      1);
  std::string_view line;
  ASSERT_TRUE(reader.NextLine(line));
  EXPECT_EQ(line, "a");
  EXPECT_FALSE(reader.NextLine(line));
  // Asking again after the end must give false without another read, so the count stays at 2.
  EXPECT_FALSE(reader.NextLine(line));
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace javapage
