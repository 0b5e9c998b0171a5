#include "highlight/keywords.h"

#include "format/site.h"
#include "util/ascii.h"

namespace javapage {
namespace {

/// Fills `flushed`'s form in FORMAT with `word`, a word of `table`, as
/// FlushWord<FORMAT> writes it.
template <class FORMAT>
void Wrap(FlushedWord& flushed, std::string_view word, const KeywordTable& table) {
  FlushedWord::Wrapped& wrapped = flushed.flushed[static_cast<std::size_t>(FORMAT::ID)];
  static_assert(FORMAT::TAGS_ROOM + FlushedWord::MAX_SIZE <= sizeof wrapped.text);
  std::string collected(word), text;
  bool inWord = true;
  FlushWord<FORMAT>(collected, inWord, table, text);
  std::copy(text.begin(), text.end(), wrapped.text.begin());
  wrapped.size = text.size();
}

}  // namespace

std::size_t KeywordTable::Bucket(std::string_view word) {
  const Triple t = TripleOf(word);
  return (t.first * 3 + t.last * 5 + word.size() * 17) % BUCKETS;
}

void KeywordTable::Add(std::string_view word) {
  words_.emplace_back(word);
  longest_ = std::max(longest_, word.size());
  const auto offset = static_cast<std::uint32_t>(folded_.size());
  for (char c : word) folded_ += static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(c)));

  // Insert at the end of the word's bucket; later buckets move up by one.
  const std::size_t bucket = Bucket(word);
  entries_.insert(entries_.begin() + bucketStart_[bucket + 1],
                  Entry{offset, static_cast<std::uint32_t>(word.size())});
  for (std::size_t b = bucket + 1; b <= BUCKETS; ++b) ++bucketStart_[b];
  const Triple t = TripleOf(word);
  seen_[t.size][t.first] |= std::uint32_t{1} << t.last;

  if (word.empty() || word.size() > FlushedWord::MAX_SIZE ||
      candidates_[t.size][t.first][t.last] != 0)
    return;
  FlushedWord& flushed = flushed_.emplace_back();
  std::copy(word.begin(), word.end(), flushed.placed.begin() + FlushedWord::PLACED_AT);
  flushed.size = word.size();
  // The word is in the table now.
  Wrap<ClassicFormat>(flushed, word, *this);
  Wrap<SiteFormat>(flushed, word, *this);
  candidates_[t.size][t.first][t.last] = static_cast<std::uint16_t>(flushed_.size());
}

bool KeywordTable::Lookup(std::string_view word) const {
  const std::size_t bucket = Bucket(word);
  for (std::uint32_t e = bucketStart_[bucket]; e < bucketStart_[bucket + 1]; ++e) {
    const Entry& entry = entries_[e];
    if (entry.size != word.size()) continue;
    // The entry is folded already: only the word's bytes need folding.
    const char* folded = folded_.data() + entry.offset;
    std::size_t k = 0;
    while (k < word.size() &&
           static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(word[k]))) == folded[k])
      ++k;
    if (k == word.size()) return true;
  }
  return false;
}

void LoadKeywords(KeywordTable& table) {
  for (std::string_view keyword : KEYWORDS) table.Add(keyword);
}

}  // namespace javapage
