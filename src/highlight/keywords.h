// The keyword table, its case-insensitive lookup and the word flush.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace javapage {

/// A growable table of words, filled once and then only read. Besides the
/// words in their order it keeps an index by length and first letter, so a
/// lookup compares at most a few entries instead of walking them all.
class KeywordTable {
 public:
  /// Appends `word` to the table (it may grow; bad_alloc when memory runs out).
  void Add(std::string_view word);

  const std::vector<std::string>& words() const { return words_; }

  /// True when some entry equals `word` with ASCII letter case ignored;
  /// every other byte must match exactly. False for an empty table.
  bool Contains(std::string_view word) const;

 private:
  static constexpr std::size_t BUCKETS = 64;
  static std::size_t Bucket(std::string_view word);

  std::vector<std::string> words_;
  std::array<std::vector<std::uint32_t>, BUCKETS> index_;
};

/// Appends the fifty Java reserved words and literals to `table`, in their
/// fixed order.
void LoadKeywords(KeywordTable& table);

/// True when `word` is in `table`, letter case ignored.
inline bool IsKeyword(const KeywordTable& table, std::string_view word) {
  return table.Contains(word);
}

/// Appends the finished `word` to `outLine`, inside BLUE font tags when it
/// is a keyword, in its own letter case; then empties `word` and clears
/// `inWord`.
void FlushWord(std::string& word, bool& inWord, const KeywordTable& table, std::string& outLine);

}  // namespace javapage
