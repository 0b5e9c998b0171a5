#include "highlight/keywords.h"

#include "highlight/palette.h"
#include "util/ascii.h"

namespace javapage {
namespace {

constexpr std::array<std::string_view, 50> KEYWORDS = {
    "abstract",     "default",   "if",     "private",    "throw",  "boolean", "do",
    "implements",   "protected", "throws", "break",      "double", "import",  "public",
    "transient",    "byte",      "else",   "instanceof", "return", "try",     "case",
    "extends",      "int",       "short",  "void",       "catch",  "final",   "interface",
    "static",       "volatile",  "char",   "finally",    "long",   "super",   "while",
    "class",        "float",     "native", "switch",     "const",  "for",     "new",
    "synchronized", "continue",  "goto",   "package",    "this",   "null",    "true",
    "false"};

constexpr auto OPEN_KEYWORD = FontOpen(BLUE);

}  // namespace

std::size_t KeywordTable::Bucket(std::string_view word) {
  if (word.empty()) return 0;
  return (word.size() * 31 + FoldAsciiCase(static_cast<unsigned char>(word[0]))) % BUCKETS;
}

void KeywordTable::Add(std::string_view word) {
  words_.emplace_back(word);
  index_[Bucket(word)].push_back(static_cast<std::uint32_t>(words_.size() - 1));
}

bool KeywordTable::Contains(std::string_view word) const {
  for (std::uint32_t i : index_[Bucket(word)]) {
    if (EqualIgnoringAsciiCase(words_[i], word)) return true;
  }
  return false;
}

void LoadKeywords(KeywordTable& table) {
  for (std::string_view keyword : KEYWORDS) table.Add(keyword);
}

void FlushWord(std::string& word, bool& inWord, const KeywordTable& table, std::string& outLine) {
  if (IsKeyword(table, word)) {
    outLine += OPEN_KEYWORD.view();
    outLine += word;
    outLine += FontClose();
  } else {
    outLine += word;
  }
  word.clear();
  inWord = false;
}

}  // namespace javapage
