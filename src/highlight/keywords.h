// The keyword table, its case-insensitive lookup and the word flush.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/classic.h"

namespace javapage {

/// The fifty Java reserved words and literals of the keyword table, in its
/// fixed order.
inline constexpr std::array<std::string_view, 50> KEYWORDS = {
    "abstract",     "default",   "if",     "private",    "throw",  "boolean", "do",
    "implements",   "protected", "throws", "break",      "double", "import",  "public",
    "transient",    "byte",      "else",   "instanceof", "return", "try",     "case",
    "extends",      "int",       "short",  "void",       "catch",  "final",   "interface",
    "static",       "volatile",  "char",   "finally",    "long",   "super",   "while",
    "class",        "float",     "native", "switch",     "const",  "for",     "new",
    "synchronized", "continue",  "goto",   "package",    "this",   "null",    "true",
    "false"};

/// A table word of at most MAX_SIZE bytes in the forms that the scanner
/// writes it from: its text after PLACED_AT zero bytes, so that
/// thirty-two bytes from `placed + PLACED_AT - k` (k below PLACED_AT)
/// hold it from the k-th on with zeros around it; and the word as
/// FlushWord writes it in each format, inside the keyword's tags.
struct FlushedWord {
  static constexpr std::size_t MAX_SIZE = 15;
  static constexpr std::size_t PLACED_AT = 32;

  /// The word inside a format's tags.
  struct Wrapped {
    std::array<char, 48> text{};
    std::size_t size = 0;
  };

  std::array<char, PLACED_AT + 32> placed{};
  std::size_t size = 0;
  std::array<Wrapped, 2> flushed{};  // by Format

  /// The word as FlushWord<FORMAT> writes it.
  template <class FORMAT>
  const Wrapped& FlushedIn() const {
    return flushed[static_cast<std::size_t>(FORMAT::ID)];
  }
};

/// A growable table of words, filled once and then only read. Besides the
/// words in their order it keeps their case-folded copies in one block,
/// indexed by length and first and last letter, and a bit for each such
/// triple that occurs: most words that are not in the table are rejected
/// by that bit alone, and the others compare at most a few entries. For
/// the scanner it also keeps, for each triple of a short size, the first
/// word added with it in the forms FlushedWord holds.
class KeywordTable {
 public:
  /// Appends `word` to the table (it may grow; bad_alloc when memory runs out).
  void Add(std::string_view word);

  const std::vector<std::string>& words() const { return words_; }

  /// The size of the longest entry (0 for an empty table): no longer word
  /// is in the table.
  std::size_t longest() const { return longest_; }

  /// False when no entry has `size` bytes and a first and last byte that
  /// agree with `first` and `last` in their low five bits, which the two
  /// cases of a letter share: then no word of that size, first and last
  /// byte is in the table. True for every word that is, and few others.
  bool MayContain(std::size_t size, char first, char last) const {
    return seen_[std::min(size, SIZES - 1)][static_cast<unsigned char>(first) & 31u] >>
               (static_cast<unsigned char>(last) & 31u) &
           1;
  }

  /// For a word of `size` bytes (1 to FlushedWord::MAX_SIZE + 1, a size
  /// that no entry here has) with the first and last bytes `first` and
  /// `last`: the first entry of that size whose first and last bytes agree
  /// with these in their low five bits. Null when there is none; then no
  /// such word is in the table. When the word is not that entry as it was
  /// added, Contains tells whether it is in the table.
  const FlushedWord* Candidate(std::size_t size, char first, char last) const {
    const std::uint16_t k = candidates_[size][static_cast<unsigned char>(first) & 31u]
                                       [static_cast<unsigned char>(last) & 31u];
    return k == 0 ? nullptr : &flushed_[k - 1];
  }

  /// True when some entry equals `word` with ASCII letter case ignored;
  /// every other byte must match exactly. False for an empty table.
  bool Contains(std::string_view word) const {
    const bool may = word.empty() ? MayContain(0, '\0', '\0')
                                  : MayContain(word.size(), word.front(), word.back());
    return may && Lookup(word);
  }

 private:
  static constexpr std::size_t BUCKETS = 256;
  static constexpr std::size_t SIZES = 32;  // the last one stands for all longer sizes

  /// A word's size (capped) and the low five bits of its first and last
  /// byte, which a letter's two cases share.
  struct Triple {
    std::size_t size, first, last;
  };
  static Triple TripleOf(std::string_view word) {
    if (word.empty()) return {0, 0, 0};
    return {std::min(word.size(), SIZES - 1), static_cast<unsigned char>(word.front()) & 31u,
            static_cast<unsigned char>(word.back()) & 31u};
  }

  static std::size_t Bucket(std::string_view word);
  bool Lookup(std::string_view word) const;

  struct Entry {
    std::uint32_t offset;  // of the folded word in folded_
    std::uint32_t size;
  };

  std::vector<std::string> words_;
  std::size_t longest_ = 0;
  std::string folded_;          // every word, case folded
  std::vector<Entry> entries_;  // grouped by bucket
  // Bucket b holds entries_[bucketStart_[b]] up to entries_[bucketStart_[b + 1]].
  std::array<std::uint32_t, BUCKETS + 1> bucketStart_{};
  // Bit `last` of seen_[size][first]: some word has that triple.
  std::array<std::array<std::uint32_t, 32>, SIZES> seen_{};
  // For each triple of a short size, one more than the index in flushed_
  // of its first word, or 0. There are fewer triples than 2^16.
  std::vector<FlushedWord> flushed_;
  std::array<std::array<std::array<std::uint16_t, 32>, 32>, FlushedWord::MAX_SIZE + 2>
      candidates_{};
};

/// Appends the fifty Java reserved words and literals to `table`, in their
/// fixed order.
void LoadKeywords(KeywordTable& table);

/// True when `word` is in `table`, letter case ignored.
inline bool IsKeyword(const KeywordTable& table, std::string_view word) {
  return table.Contains(word);
}

/// Appends the finished `word` to `outLine`, in its own letter case and
/// inside FORMAT's keyword tags when it is a keyword; then empties `word`
/// and clears `inWord`.
template <class FORMAT = ClassicFormat>
void FlushWord(std::string& word, bool& inWord, const KeywordTable& table, std::string& outLine) {
  if (IsKeyword(table, word)) {
    outLine += OpenTag<FORMAT>(Token::KEYWORD);
    outLine += word;
    outLine += FORMAT::CLOSE;
  } else {
    outLine += word;
  }
  word.clear();
  inWord = false;
}

}  // namespace javapage
