// Font tags, the keyword table and the word flush.
#include "highlight/keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "format/palette.h"

namespace javapage {
namespace {

// Checks the classic word colouring from its parts up to the whole: the exact font tags, the
// palette strings they carry, the keyword lookup and the flush that joins them. Tests on the
// loaded words share a fixture that fills a table before each test; two others build their own
// table to show the lookup with no words and with a byte beyond ASCII.
TEST(FontTagTest, ExactText) {
  EXPECT_EQ(FontOpen(BLUE).view(), "<FONT COLOR=\"#0000FF\">");
  EXPECT_EQ(FontOpen(BLUE).view().size(), 22u);
  EXPECT_EQ(FontOpen(GREEN).view(), "<FONT COLOR=\"#008000\">");
  EXPECT_EQ(FontClose(), "</FONT>");
}

class KeywordTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadKeywords(keywords); }
  KeywordTable keywords;
};

TEST_F(KeywordTest, TableHoldsTheFiftyWordsInOrder) {
  const auto& words = keywords.words();
  ASSERT_EQ(words.size(), 50u);
  EXPECT_EQ(words.front(), "abstract");
  // The order is not alphabetical: the last entry, false, would sort before this one, so a sorted
  // table fails here.
  EXPECT_EQ(words[42], "synchronized");
  EXPECT_EQ(words.back(), "false");
  for (const std::string& word : words) {
    EXPECT_TRUE(IsKeyword(keywords, word)) << word;
    std::string upper = word;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(IsKeyword(keywords, upper)) << upper;
  }
}

TEST_F(KeywordTest, LookupIgnoresCaseOnlyForWholeWords) {
  // Near misses matter most: iffy and nullable start with a keyword, in is the start of one, and
  // enum and var are coloured by the modern scanner only.
  const std::pair<const char*, bool> cases[] = {
      {"Int", true},          {"NULL", true},    {"Class", true},      {"IF", true},
      {"sYnChRoNiZeD", true}, {"String", false}, {"integer", false},   {"iffy", false},
      {"nullable", false},    {"in", false},     {"i", false},         {"", false},
      {"enum", false},        {"var", false},    {"abstracts", false}, {"falsE", true},
      {"do_", false},         {"if1", false},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(IsKeyword(keywords, word), expected) << word;
}

TEST(KeywordTableTest, EmptyTableFindsNothing) {
  KeywordTable empty;
  EXPECT_FALSE(IsKeyword(empty, "int"));
  EXPECT_FALSE(IsKeyword(empty, ""));
}

TEST(KeywordTableTest, OnlyAsciiLettersFold) {
  KeywordTable table;
  // In Latin-1, 0xE9 and 0xC9 are the two cases of one accented letter. Only c, a and f fold, so
  // the second lookup misses on its last byte.
  table.Add("caf\xE9");
  EXPECT_TRUE(IsKeyword(table, "CAF\xE9"));
  EXPECT_FALSE(IsKeyword(table, "CAF\xC9"));
}

TEST_F(KeywordTest, FlushWritesWordAndResetsCollector) {
  const std::pair<const char*, std::string> cases[] = {
      {"Public", "<FONT COLOR=\"#0000FF\">Public</FONT>"},
      {"synchronized", "<FONT COLOR=\"#0000FF\">synchronized</FONT>"},
      {"String", "String"},
  };
  for (const auto& [word, expected] : cases) {
    std::string collected = word;
    bool inWord = true;
    // Text already in the line shows that the flush appends to it.
    std::string outLine = ">";
    FlushWord(collected, inWord, keywords, outLine);
    EXPECT_EQ(outLine, ">" + expected);
    EXPECT_TRUE(collected.empty());
    EXPECT_FALSE(inWord);
  }
}

}  // namespace
}  // namespace javapage
