// The modern scanner's one line scan, as a template on its output: for the
// files that instantiate it (modern_scanner.cc for the classic format,
// modern_scanner_site.cc, tokens.cc), each in a file of its own so that the
// compiler weighs each scan's inlining alone. Everything here is internal
// to the file that includes it.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "format/format.h"
#include "highlight/keywords.h"
#include "highlight/modern_scanner.h"
#include "highlight/pieces.h"
#include "highlight/tokens.h"

namespace javapage {
namespace {  // NOLINT: one copy per including file, by design

constexpr unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

/// What a byte begins outside comments and literals.
enum class Start : std::uint8_t { PLAIN, WORD, DIGIT, DOT, PIECE, SLASH, QUOTE, APOSTROPHE, AT };

constexpr std::array<Start, 256> MakeStarts() {
  std::array<Start, 256> starts{};
  for (int c = 'A'; c <= 'Z'; ++c) starts[c] = Start::WORD;
  for (int c = 'a'; c <= 'z'; ++c) starts[c] = Start::WORD;
  for (int c = 0x80; c < 256; ++c) starts[c] = Start::WORD;
  starts['_'] = Start::WORD;
  starts['$'] = Start::WORD;
  for (int c = '0'; c <= '9'; ++c) starts[c] = Start::DIGIT;
  starts['.'] = Start::DOT;
  for (char c : OPERATORS) starts[Byte(c)] = Start::PIECE;
  starts['#'] = Start::PIECE;
  starts['/'] = Start::SLASH;
  starts['"'] = Start::QUOTE;
  starts['\''] = Start::APOSTROPHE;
  starts['@'] = Start::AT;
  return starts;
}

constexpr std::array<Start, 256> STARTS = MakeStarts();

/// True for the bytes an identifier goes on with: its first bytes and digits.
constexpr std::array<bool, 256> MakeWordBytes() {
  std::array<bool, 256> word{};
  for (int c = 0; c < 256; ++c) word[c] = STARTS[c] == Start::WORD || STARTS[c] == Start::DIGIT;
  return word;
}

constexpr std::array<bool, 256> WORD_BYTES = MakeWordBytes();

#if defined(__SSE2__)
/// Bit k set when byte k of `chunk` is one of WORD_BYTES: a letter, digit,
/// '_', '$' or a byte 0x80 and above.
inline unsigned WordByteMask(__m128i chunk) {
  const __m128i zero = _mm_setzero_si128();
  // Saturating distances from the first letter and digit: 0 inside the range.
  const __m128i small = _mm_or_si128(chunk, _mm_set1_epi8(0x20));
  const __m128i letter = _mm_subs_epu8(_mm_sub_epi8(small, _mm_set1_epi8('a')), _mm_set1_epi8(25));
  const __m128i digit = _mm_subs_epu8(_mm_sub_epi8(chunk, _mm_set1_epi8('0')), _mm_set1_epi8(9));
  __m128i word = _mm_or_si128(_mm_cmpeq_epi8(letter, zero), _mm_cmpeq_epi8(digit, zero));
  word = _mm_or_si128(word, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('_')));
  word = _mm_or_si128(word, _mm_cmpeq_epi8(chunk, _mm_set1_epi8('$')));
  // The high bit of a byte 0x80 and above is its own mark.
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(word, chunk)));
}
#endif

constexpr bool IsWordStart(char c) { return STARTS[Byte(c)] == Start::WORD; }
constexpr bool IsWordByte(char c) { return WORD_BYTES[Byte(c)]; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

/// For each operator character, '/' and '#', its coloured output in
/// `FORMAT`; the other bytes have none.
template <class FORMAT>
constexpr std::array<Piece, 256> MakePieces() {
  std::array<Piece, 256> pieces{};
  for (int c = 0; c < 256; ++c) {
    if (STARTS[c] != Start::PIECE && c != '/') continue;
    const char byte = static_cast<char>(c);
    pieces[c].Add(OpenTag<FORMAT>(byte == '#' ? Token::HASH : Token::OPERATOR));
    const std::string_view entity = Entity(byte);
    pieces[c].Add(entity.empty() ? std::string_view(&byte, 1) : entity);
    pieces[c].Add(FORMAT::CLOSE);
  }
  return pieces;
}

template <class FORMAT>
constexpr std::array<Piece, 256> PIECES = MakePieces<FORMAT>();

/// The format argument of a scan that writes no markup but hands its
/// tokens to a TokenSink.
struct TokenOutput {};

/// What a word is to the scanner.
enum class Word : std::uint8_t {
  IDENTIFIER,
  RESERVED,      ///< always BLUE
  TYPE_INTRO,    ///< var, record, permits: BLUE before an identifier
  SEALED,        ///< sealed: BLUE before a class header word
  NON,           ///< the start of non-sealed
  YIELD,         ///< yield: BLUE at a statement's start before an expression
  WHEN,          ///< when: BLUE as a case label's guard
  MODULE_START,  ///< may begin a module line
  MODULE_WORD,   ///< BLUE inside a module line only
};

/// The reserved words of Java beyond the fifty of KEYWORDS.
constexpr std::string_view MORE_RESERVED[] = {"assert", "enum", "strictfp"};

constexpr std::pair<std::string_view, Word> CONTEXTUAL_WORDS[] = {
    {"var", Word::TYPE_INTRO},
    {"record", Word::TYPE_INTRO},
    {"permits", Word::TYPE_INTRO},
    {"sealed", Word::SEALED},
    {"non", Word::NON},
    {"yield", Word::YIELD},
    {"when", Word::WHEN},
    {"module", Word::MODULE_START},
    {"open", Word::MODULE_START},
    {"requires", Word::MODULE_START},
    {"exports", Word::MODULE_START},
    {"opens", Word::MODULE_START},
    {"uses", Word::MODULE_START},
    {"provides", Word::MODULE_START},
    {"transitive", Word::MODULE_WORD},
    {"to", Word::MODULE_WORD},
    {"with", Word::MODULE_WORD},
};

/// Calls `add(word, kind)` for every word the scanner knows.
template <class Add>
constexpr void ForEachWord(Add add) {
  for (std::string_view word : KEYWORDS) add(word, Word::RESERVED);
  for (std::string_view word : MORE_RESERVED) add(word, Word::RESERVED);
  for (const auto& [word, kind] : CONTEXTUAL_WORDS) add(word, kind);
}

constexpr std::size_t LONGEST_WORD = 12;  // "synchronized"
constexpr std::size_t WORD_SLOTS = 256;

struct WordEntry {
  std::array<char, 16> text{};  // zeros after the word
  std::uint8_t size = 0;        // 0: an empty slot
  Word kind = Word::IDENTIFIER;
};

/// The slot of a word of `size` bytes (2 or more) from its first, second
/// to last and last bytes: a different one for each word the scanner
/// knows.
constexpr std::size_t WordHash(const char* word, std::size_t size) {
  return (Byte(word[0]) * 8u + Byte(word[size - 2]) * 11u + Byte(word[size - 1]) * 14u +
          size * 43u) %
         WORD_SLOTS;
}

/// Every word the scanner knows, each in the slot of its hash; a word
/// without a slot of its own fails the compile.
constexpr std::array<WordEntry, WORD_SLOTS> MakeWordTable() {
  std::array<WordEntry, WORD_SLOTS> table{};
  ForEachWord([&table](std::string_view word, Word kind) {
    WordEntry& entry = table[WordHash(word.data(), word.size())];
    if (entry.size != 0) throw "two words share a slot";
    for (std::size_t k = 0; k < word.size(); ++k) entry.text[k] = word[k];
    entry.size = static_cast<std::uint8_t>(word.size());
    entry.kind = kind;
  });
  return table;
}

constexpr std::array<WordEntry, WORD_SLOTS> WORD_TABLE = MakeWordTable();

/// Bit (last byte & 31) of WORD_FILTER[size][first byte - 'a'] is set when
/// some word of the table has that size, first and last byte: most
/// identifiers are told apart by that bit alone. Row LONGEST_WORD + 1
/// stands for every longer size and has no bits.
constexpr std::array<std::array<std::uint32_t, 32>, LONGEST_WORD + 2> MakeWordFilter() {
  std::array<std::array<std::uint32_t, 32>, LONGEST_WORD + 2> filter{};
  ForEachWord([&filter](std::string_view word, Word) {
    filter[word.size()][Byte(word.front()) - 'a'] |= std::uint32_t{1} << (Byte(word.back()) & 31);
  });
  return filter;
}

constexpr auto WORD_FILTER = MakeWordFilter();

/// What `word` (a whole identifier) is: exact letter case. `readable`
/// bytes from `word` may be read, the word's own and any after them.
inline Word Lookup(const char* word, std::size_t size, [[maybe_unused]] std::size_t readable) {
  // One branch for the filter: a column past 'z' holds no bits.
  const unsigned column = Byte(word[0]) - 'a';
  const std::uint32_t bits =
      WORD_FILTER[std::min(size, LONGEST_WORD + 1)][column & 31] & -std::uint32_t{column < 26};
  if (!(bits >> (Byte(word[size - 1]) & 31) & 1)) return Word::IDENTIFIER;
  const WordEntry& entry = WORD_TABLE[WordHash(word, size)];
#if defined(__SSE2__)
  if (readable >= 16) {
    // All the bytes at once, those after the word left out.
    const __m128i same =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(word)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry.text.data())));
    const unsigned lanes = (1u << size) - 1;
    return (static_cast<unsigned>(_mm_movemask_epi8(same)) & lanes) == lanes && entry.size == size
               ? entry.kind
               : Word::IDENTIFIER;
  }
#endif
  if (entry.size != size) return Word::IDENTIFIER;
  for (std::size_t k = 0; k < size; ++k)
    if (entry.text[k] != word[k]) return Word::IDENTIFIER;
  return entry.kind;
}

Word Lookup(std::string_view word) { return Lookup(word.data(), word.size(), word.size()); }

/// The end of the run of bytes from `i` that are in `table`.
std::size_t RunEnd(const std::array<bool, 256>& table, const char* text, std::size_t i,
                   std::size_t n) {
  while (i < n && table[Byte(text[i])]) ++i;
  return i;
}

/// True for the bytes 0x00 to 0x20: the blanks and control bytes, all
/// plain.
constexpr std::array<bool, 256> MakeSpaceBytes() {
  std::array<bool, 256> space{};
  for (int c = 0; c <= 0x20; ++c) space[c] = true;
  return space;
}

constexpr std::array<bool, 256> SPACE_BYTES = MakeSpaceBytes();

/// A run of identifier bytes: its table and, with SSE2, the bits of a
/// chunk's bytes that end it.
struct WordRun {
  static constexpr const std::array<bool, 256>& TABLE = WORD_BYTES;
#if defined(__SSE2__)
  static unsigned Others(__m128i chunk) { return ~WordByteMask(chunk) & 0xFFFF; }
#endif
};

/// A run of blanks and control bytes.
struct SpaceRun {
  static constexpr const std::array<bool, 256>& TABLE = SPACE_BYTES;
#if defined(__SSE2__)
  static unsigned Others(__m128i chunk) {
    // Signed: above 0x20 and below 0x80; the high bit marks the rest.
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(0x20)), chunk)));
  }
#endif
};

/// The end of the `RUN` whose first byte is at `i`; sixteen bytes at a
/// time with SSE2.
template <class RUN>
std::size_t FastRunEnd(const char* text, std::size_t i, std::size_t n) {
  std::size_t j = i + 1;
#if defined(__SSE2__)
  while (n - j >= 16) {
    const unsigned others =
        RUN::Others(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + j)));
    if (others) return j + static_cast<std::size_t>(std::countr_zero(others));
    j += 16;
  }
  if (j < n && n >= 16) {
    // The fewer than sixteen bytes left, from the line's last sixteen.
    const unsigned others =
        RUN::Others(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16))) >>
        (16 - (n - j));
    return others ? j + static_cast<std::size_t>(std::countr_zero(others)) : n;
  }
#endif
  return RunEnd(RUN::TABLE, text, j, n);
}

constexpr auto DECIMAL_DIGITS = MakeStops<'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '_'>();
constexpr auto BINARY_DIGITS = MakeStops<'0', '1', '_'>();
constexpr auto HEX_DIGITS = MakeStops<'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b',
                                      'c', 'd', 'e', 'f', 'A', 'B', 'C', 'D', 'E', 'F', '_'>();

constexpr bool IsOneOf(char c, std::string_view set) { return set.find(c) != set.npos; }

/// The end of the exponent whose letter (e or p, either case) is at `i`,
/// or `i` when no digit follows it and its sign.
std::size_t ExponentEnd(const char* text, std::size_t i, std::size_t n) {
  std::size_t j = i + 1;
  if (j < n && (text[j] == '+' || text[j] == '-')) ++j;
  if (j == n || !IsDigit(text[j])) return i;
  return RunEnd(DECIMAL_DIGITS, text, j, n);
}

/// The end of the `digits` from `i` with an optional fraction and exponent
/// (its letter `exponent` in either case); `floating` is set when there is
/// either.
std::size_t MantissaEnd(const std::array<bool, 256>& digits, char exponent, const char* text,
                        std::size_t i, std::size_t n, bool& floating) {
  std::size_t j = RunEnd(digits, text, i, n);
  floating = false;
  if (j < n && text[j] == '.') {
    j = RunEnd(digits, text, j + 1, n);
    floating = true;
  }
  if (j < n && (text[j] | 0x20) == exponent) {
    const std::size_t end = ExponentEnd(text, j, n);
    floating |= end != j;
    j = end;
  }
  return j;
}

/// The end of the number that starts at `i` (a digit, or a '.' before one).
std::size_t NumberEnd(const char* text, std::size_t i, std::size_t n) {
  const auto lower = [&](std::size_t k) {
    return k < n ? static_cast<char>(text[k] | 0x20) : '\0';
  };
  std::size_t j;
  bool floating;
  if (text[i] == '0' && lower(i + 1) == 'b') {
    j = RunEnd(BINARY_DIGITS, text, i + 2, n);
    floating = false;
  } else if (text[i] == '0' && lower(i + 1) == 'x') {
    j = MantissaEnd(HEX_DIGITS, 'p', text, i + 2, n, floating);
  } else {
    j = MantissaEnd(DECIMAL_DIGITS, 'e', text, i, n, floating);
    // A decimal whole number may take a floating suffix too: 2f, 3D.
    if (!floating && (lower(j) == 'f' || lower(j) == 'd')) return j + 1;
  }
  if (!floating) return lower(j) == 'l' ? j + 1 : j;
  return lower(j) == 'f' || lower(j) == 'd' ? j + 1 : j;
}

/// The words after `sealed` or `non-sealed` that show a class header.
bool IsClassHeaderWord(std::string_view word) {
  constexpr std::string_view HEADER_WORDS[] = {"class",    "interface", "abstract",  "static",
                                               "strictfp", "public",    "protected", "private"};
  return std::find(std::begin(HEADER_WORDS), std::end(HEADER_WORDS), word) !=
         std::end(HEADER_WORDS);
}

/// The bodies of comments and literals: where each ends.
enum class Body : std::uint8_t { LINE_COMMENT, BLOCK_COMMENT, STRING, CHARACTER, TEXT_BLOCK };

/// One line's scan, written in `FORMAT` (or, with TokenOutput, handed to a
/// TokenSink as tokens). `FAST` takes runs of bytes at a time (sixteen at
/// once with SSE2) and writes small copies with fixed sizes; without it
/// every byte is looked at and written on its own. All write the same
/// runs: the tokens mode is the plain path with the writing left out.
template <bool FAST, class FORMAT>
class LineScan {
  static constexpr bool TOKENS = std::is_same_v<FORMAT, TokenOutput>;
  static_assert(!(FAST && TOKENS));

 public:
  LineScan(ModernScanState& state, std::string_view line, OutBuffer* outLine, TokenSink* sink)
      : state_(state), text_(line.data()), n_(line.size()), buffer_(outLine), sink_(sink) {
    if constexpr (!TOKENS) {
      at_ = buffer_->Room(ROOM_STEP);
      end_ = at_ + buffer_->room();
    }
  }

  void Run() {
    std::size_t i = 0;
    if (n_ > 0 && state_.inBlockComment) {
      i = BlockComment(0, 0);
    } else if (n_ > 0 && state_.inTextBlock) {
      i = TextBlock(0, 0);
    }
    Code(i);
    if constexpr (TOKENS) {
      FlushPlain();
    } else {
      buffer_->Commit(at_);
    }
  }

 private:
  static constexpr std::size_t ROOM_STEP = 256;
  static constexpr std::size_t npos = std::string_view::npos;

  void Grow(std::size_t size) {
    buffer_->Commit(at_);
    at_ = buffer_->Room(std::max(size, ROOM_STEP));
    end_ = at_ + buffer_->room();
  }

  void Room(std::size_t size) {
    if (static_cast<std::size_t>(end_ - at_) < size) Grow(size);
  }

  void Put(std::string_view text) {
    if constexpr (TOKENS) return;
    Room(text.size());
    std::memcpy(at_, text.data(), text.size());
    at_ += text.size();
  }

  void Put(char c) {
    if constexpr (TOKENS) return;
    Room(1);
    *at_++ = c;
  }

  /// Hands text_[from, to) to the sink as one token of `kind`; plain bytes
  /// next to plain bytes join one token.
  void Emit(Token kind, std::size_t from, std::size_t to) {
    if (kind == Token::PLAIN && plainEnd_ == from && plainEnd_ != plainStart_) {
      plainEnd_ = to;
      return;
    }
    FlushPlain();
    if (kind == Token::PLAIN) {
      plainStart_ = from;
      plainEnd_ = to;
    } else {
      sink_->Add(kind, std::string_view(text_ + from, to - from));
    }
  }

  void FlushPlain() {
    if (plainEnd_ != plainStart_)
      sink_->Add(Token::PLAIN, std::string_view(text_ + plainStart_, plainEnd_ - plainStart_));
    plainStart_ = plainEnd_ = 0;
  }

  /// Opens a run of `kind` whose source starts at `from`.
  void Open(Token kind, std::size_t from) {
    if constexpr (TOKENS) {
      (void)kind;
      runStart_ = from;
    } else {
      Put(OpenTag<FORMAT>(kind));
    }
  }

  /// Closes the run of `kind` opened last, its source ending before `to`.
  void Close(Token kind, std::size_t to) {
    if constexpr (TOKENS) {
      Emit(kind, runStart_, to);
    } else {
      Put(FORMAT::CLOSE);
    }
  }

  /// Writes byte `c` of a comment or literal: its entity or itself.
  void PutText(char c) {
    const std::string_view entity = Entity(c);
    if (entity.empty()) {
      Put(c);
    } else {
      Put(entity);
    }
  }

  /// Copies the bytes from `i` up to the first of `STOPS` or the line end,
  /// and returns where it stopped.
  template <char... STOPS>
  std::size_t Until(std::size_t i) {
    const char* const text = text_;
    const std::size_t n = n_;
    if constexpr (FAST) {
      // Room for the rest of the line at once; the cursor in a local, so
      // that the stores through it cannot make the compiler reload it.
      Room(n - i + 16);
      char* at = at_;
#if defined(__SSE2__)
      // Sixteen bytes at a time, each chunk stored whole and kept up to
      // its first stop.
      while (n - i >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), chunk);
        if (const unsigned stops = StopMask<STOPS...>(chunk)) {
          const auto plain = static_cast<std::size_t>(std::countr_zero(stops));
          at_ = at + plain;
          return i + plain;
        }
        at += 16;
        i += 16;
      }
      if (i < n && n >= 16) {
        // The fewer than sixteen bytes left, from the line's last sixteen.
        const std::size_t before = 16 - (n - i);
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16));
        const unsigned stops = StopMask<STOPS...>(chunk) >> before;
        const std::size_t plain = stops ? static_cast<std::size_t>(std::countr_zero(stops)) : n - i;
        CopySmall(at, text + i, plain);
        at_ = at + plain;
        return i + plain;
      }
#endif
      const std::size_t j = i;
      while (i < n && !STOP_TABLE<STOPS...>[Byte(text[i])]) ++i;
      CopyBytes(at, text + j, i - j);
      at_ = at + (i - j);
      return i;
    } else {
      while (i < n && !STOP_TABLE<STOPS...>[Byte(text[i])]) Put(text[i++]);
      return i;
    }
  }

  /// Writes the body of a comment or literal from `i` and returns where it
  /// ends: after its closing delimiter (`closed` then set), at a CR or at
  /// the line end.
  template <Body KIND>
  std::size_t BodyEnd(std::size_t i, bool& closed) {
    const std::size_t start = i;
    closed = false;
    for (;;) {
      if constexpr (KIND == Body::LINE_COMMENT) {
        i = Until<'&', '<', '>', '"', '\r'>(i);
      } else if constexpr (KIND == Body::BLOCK_COMMENT) {
        i = Until<'/', '&', '<', '>', '"'>(i);
      } else if constexpr (KIND == Body::STRING) {
        i = Until<'"', '\\', '&', '<', '>', '\r'>(i);
      } else if constexpr (KIND == Body::CHARACTER) {
        i = Until<'\'', '\\', '&', '<', '>', '"', '\r'>(i);
      } else {
        i = Until<'"', '\\', '&', '<', '>'>(i);
      }
      if (i == n_) return i;
      const char c = text_[i];
      if (c == '\r') return i;  // a line end to Java: only the kinds that end there stop at it
      if (KIND == Body::BLOCK_COMMENT && c == '/') {
        // The comment ends at a slash after a star of its own body.
        Put('/');
        if (i > start && text_[i - 1] == '*') {
          closed = true;
          return i + 1;
        }
        ++i;
      } else if (c == '\\') {
        // The escaped byte is text, but a CR still ends a one-line literal.
        Put('\\');
        ++i;
        if (i < n_ && (text_[i] != '\r' || KIND == Body::TEXT_BLOCK)) PutText(text_[i++]);
      } else if (KIND == Body::STRING && c == '"') {
        Put(Entity('"'));
        closed = true;
        return i + 1;
      } else if (KIND == Body::TEXT_BLOCK && c == '"' && n_ - i >= 3 && text_[i + 1] == '"' &&
                 text_[i + 2] == '"') {
        Put("&quot;&quot;&quot;");
        closed = true;
        return i + 3;
      } else if (KIND == Body::CHARACTER && c == '\'') {
        Put('\'');
        closed = true;
        return i + 1;
      } else {
        PutText(c);
        ++i;
      }
    }
  }

  /// A block comment whose opening (if on this line) is text_[from,
  /// bodyStart); returns where the line goes on.
  std::size_t BlockComment(std::size_t from, std::size_t bodyStart) {
    Open(Token::COMMENT, from);
    Put(std::string_view(text_ + from, bodyStart - from));
    bool closed;
    const std::size_t end = BodyEnd<Body::BLOCK_COMMENT>(bodyStart, closed);
    Close(Token::COMMENT, end);
    state_.inBlockComment = !closed;
    return end;
  }

  /// A text block whose opening (if on this line) is text_[from, bodyStart).
  std::size_t TextBlock(std::size_t from, std::size_t bodyStart) {
    Open(Token::STRING, from);
    for (std::size_t k = from; k < bodyStart; ++k) Put(Entity('"'));
    bool closed;
    const std::size_t end = BodyEnd<Body::TEXT_BLOCK>(bodyStart, closed);
    Close(Token::STRING, end);
    state_.inTextBlock = !closed;
    return end;
  }

  std::size_t LineComment(std::size_t i) {
    Open(Token::COMMENT, i);
    Put("//");
    bool closed;
    const std::size_t end = BodyEnd<Body::LINE_COMMENT>(i + 2, closed);
    Close(Token::COMMENT, end);
    return end;
  }

  /// A string or character literal that opens at `i`.
  template <Body KIND>
  std::size_t Literal(std::size_t i) {
    Open(Token::STRING, i);
    PutText(text_[i]);
    bool closed;
    const std::size_t end = BodyEnd<KIND>(i + 1, closed);
    Close(Token::STRING, end);
    return end;
  }

  // The one-line looks of the contextual words.

  std::size_t SkipBlanks(std::size_t j) const {
    while (j < n_ && IsBlank(text_[j])) ++j;
    return j;
  }

  /// The identifier that starts at `j`, or an empty view.
  std::string_view WordAt(std::size_t j) const {
    if (j >= n_ || !IsWordStart(text_[j])) return {};
    return {text_ + j, RunEnd(WORD_BYTES, text_, j + 1, n_) - j};
  }

  /// The index of the last byte before `i` that is no blank, or npos.
  std::size_t PrevNonBlank(std::size_t i) const {
    while (i > 0 && IsBlank(text_[i - 1])) --i;
    return i == 0 ? npos : i - 1;
  }

  bool AtStatementStart(std::size_t i) const {
    const std::size_t p = PrevNonBlank(i);
    if (p == npos) return true;
    switch (text_[p]) {
      case '{':
      case '}':
      case ';':
        return true;
      case ':':
        return !(p > 0 && text_[p - 1] == ':');
      default:
        return p >= 3 && std::string_view(text_ + p - 3, 4) == "else" &&
               (p == 3 || !IsWordByte(text_[p - 4]));
    }
  }

  bool ExpressionFollows(std::size_t j) const {
    const std::size_t k = SkipBlanks(j);
    if (k == n_) return false;
    const char c = text_[k];
    if (IsWordStart(c)) return WordAt(k) != "instanceof";
    if (c == '+' || c == '-') return !(k + 1 < n_ && IsOneOf(text_[k + 1], "+-=>"));
    return IsDigit(c) || IsOneOf(c, "\"'(!~");
  }

  /// For the contextual word text_[i, j) of `kind`: the end of its BLUE
  /// font when the line shows it used as a keyword, else 0.
  std::size_t ContextualEnd(std::size_t i, std::size_t j, Word kind) {
    switch (kind) {
      case Word::TYPE_INTRO: {
        const std::string_view next = WordAt(SkipBlanks(j));
        return !next.empty() && Lookup(next) != Word::RESERVED ? j : 0;
      }
      case Word::SEALED:
        return IsClassHeaderWord(WordAt(SkipBlanks(j))) ? j : 0;
      case Word::NON: {
        constexpr std::string_view REST = "-sealed";
        const std::size_t end = j + REST.size();
        const bool nonSealed = std::string_view(text_ + j, n_ - j).starts_with(REST) &&
                               (end == n_ || !IsWordByte(text_[end]));
        return nonSealed && IsClassHeaderWord(WordAt(SkipBlanks(end))) ? end : 0;
      }
      case Word::YIELD:
        return AtStatementStart(i) && ExpressionFollows(j) ? j : 0;
      case Word::WHEN: {
        const std::size_t p = PrevNonBlank(i);
        if (WordAt(SkipBlanks(0)) != "case" || p == npos ||
            !(IsWordByte(text_[p]) || text_[p] == ')'))
          return 0;
        const std::size_t k = SkipBlanks(j);
        return k < n_ && (IsWordStart(text_[k]) || IsDigit(text_[k]) || IsOneOf(text_[k], "(!"))
                   ? j
                   : 0;
      }
      case Word::MODULE_START:
        if (PrevNonBlank(i) == npos && !WordAt(SkipBlanks(j)).empty()) {
          moduleLine_ = true;
          return j;
        }
        [[fallthrough]];
      case Word::MODULE_WORD:
        return moduleLine_ && !(i > 0 && text_[i - 1] == '.') && !(j < n_ && text_[j] == '.') ? j
                                                                                              : 0;
      case Word::IDENTIFIER:
      case Word::RESERVED:
        break;
    }
    return 0;
  }

  /// The end of the annotation whose '@' is at `i`.
  std::size_t AnnotationEnd(std::size_t i) const {
    std::size_t j = i + 1;
    if (j < n_ && IsWordStart(text_[j])) {
      j = RunEnd(WORD_BYTES, text_, j + 1, n_);
      while (j + 1 < n_ && text_[j] == '.' && IsWordStart(text_[j + 1]))
        j = RunEnd(WORD_BYTES, text_, j + 2, n_);
    }
    return j;
  }

  /// Outside comments and literals, from `i` to the line end. The cursor
  /// lives in locals here, so that the writes through it cannot make the
  /// compiler reload it, the line or the tables after every byte.
  void Code(std::size_t i) {
    const char* const text = text_;
    const std::size_t n = n_;
    char* at = at_;
    char* end = end_;
    const auto room = [&](std::size_t size) {
      if (static_cast<std::size_t>(end - at) < size) {
        at_ = at;
        Grow(size);
        at = at_;
        end = end_;
      }
    };
    const auto put = [&](std::string_view part) {
      std::memcpy(at, part.data(), part.size());
      at += part.size();
    };
    // Copies text[from, from + size); room for size + 16 is made.
    const auto copy = [&](std::size_t from, std::size_t size) {
      if constexpr (FAST) {
        if (size <= 16 && n - from >= 16) {
          std::memcpy(at, text + from, 16);
        } else if (size <= 16) {
          // Near the line end: no read past it, and no call.
          CopySmall(at, text + from, size);
        } else if (size <= 32) {
          std::memcpy(at, text + from, 16);
          std::memcpy(at + size - 16, text + from + size - 16, 16);
        } else {
          std::memcpy(at, text + from, size);
        }
        at += size;
      } else {
        for (std::size_t k = 0; k < size; ++k) *at++ = text[from + k];
      }
    };
    // text[from, to) as a run of `kind`.
    const auto token = [&](Token kind, std::size_t from, std::size_t to) {
      if constexpr (TOKENS) {
        Emit(kind, from, to);
      } else {
        room(to - from + 16 + FORMAT::TAGS_ROOM);
        put(OpenTag<FORMAT>(kind));
        copy(from, to - from);
        put(FORMAT::CLOSE);
      }
    };
    // text[from, to) as plain bytes of `kind` (PLAIN or NAME).
    const auto plain = [&](Token kind, std::size_t from, std::size_t to) {
      if constexpr (TOKENS) {
        Emit(kind, from, to);
      } else {
        (void)kind;
        room(to - from + 16);
        copy(from, to - from);
      }
    };
    // Runs a part that writes through the members.
    const auto member = [&](auto part) {
      at_ = at;
      const std::size_t next = part();
      at = at_;
      end = end_;
      return next;
    };

    // The operator character or '#' `c`, at `k`.
    const auto writePiece = [&](char c, std::size_t k) {
      if constexpr (TOKENS) {
        Emit(c == '#' ? Token::HASH : Token::OPERATOR, k, k + 1);
      } else if constexpr (FAST) {
        const Piece& piece = PIECES<FORMAT>[Byte(c)];
        room(Piece::ROOM);
        std::memcpy(at, piece.text.data(), Piece::ROOM);
        at += piece.size;
      } else {
        const Piece& piece = PIECES<FORMAT>[Byte(c)];
        room(piece.size);
        put(piece.view());
      }
    };

    while (i < n) {
      const char c = text[i];
      const Start start = STARTS[Byte(c)];
      // The three common starts first, each a branch of its own.
      if (start == Start::WORD) {
        std::size_t j;
        if constexpr (FAST) {
          j = FastRunEnd<WordRun>(text, i, n);
        } else {
          j = RunEnd(WORD_BYTES, text, i + 1, n);
        }
        const Word kind = Lookup(text + i, j - i, FAST ? n - i : j - i);
        std::size_t blueEnd = kind == Word::RESERVED ? j : 0;
        if (kind > Word::RESERVED) blueEnd = ContextualEnd(i, j, kind);
        if (blueEnd) {
          token(Token::KEYWORD, i, blueEnd);
          i = blueEnd;
        } else {
          plain(Token::NAME, i, j);
          i = j;
        }
        continue;
      }
      if (start == Start::PLAIN) {
        std::size_t j = i + 1;
        if constexpr (FAST) {
          // Blanks and control bytes in runs, the few other plain bytes
          // ('?', '~', '\\', '`', DEL) one at a time.
          if (SPACE_BYTES[Byte(c)]) j = FastRunEnd<SpaceRun>(text, i, n);
        }
        plain(Token::PLAIN, i, j);
        i = j;
        continue;
      }
      if (start == Start::PIECE) {
        writePiece(c, i);
        ++i;
        continue;
      }
      switch (start) {
        case Start::WORD:
        case Start::PLAIN:
        case Start::PIECE:
          break;
        case Start::DOT:
          if (i + 1 == n || !IsDigit(text[i + 1])) {
            if constexpr (TOKENS) {
              Emit(Token::PLAIN, i, i + 1);
            } else {
              room(1);
              *at++ = '.';
            }
            ++i;
            break;
          }
          [[fallthrough]];
        case Start::DIGIT: {
          const std::size_t j = NumberEnd(text, i, n);
          token(Token::NUMBER, i, j);
          i = j;
          break;
        }
        case Start::SLASH:
          if (i + 1 < n && text[i + 1] == '/') {
            i = member([&] { return LineComment(i); });
            break;
          }
          if (i + 1 < n && text[i + 1] == '*') {
            i = member([&] { return BlockComment(i, i + 2); });
            break;
          }
          writePiece(c, i);
          ++i;
          break;
        case Start::QUOTE:
          if (n - i >= 3 && text[i + 1] == '"' && text[i + 2] == '"') {
            i = member([&] { return TextBlock(i, i + 3); });
          } else {
            i = member([&] { return Literal<Body::STRING>(i); });
          }
          break;
        case Start::APOSTROPHE:
          i = member([&] { return Literal<Body::CHARACTER>(i); });
          break;
        case Start::AT: {
          const std::size_t j = AnnotationEnd(i);
          token(Token::ANNOTATION, i, j);
          i = j;
          break;
        }
      }
    }
    at_ = at;
  }

  ModernScanState& state_;
  const char* const text_;
  const std::size_t n_;
  OutBuffer* const buffer_;                    // where markup goes; null for tokens
  TokenSink* const sink_;                      // where tokens go; null for markup
  char* at_ = nullptr;                         // the output cursor, while a member writes
  char* end_ = nullptr;                        // the end of the room made
  std::size_t runStart_ = 0;                   // tokens: where the open comment or literal began
  std::size_t plainStart_ = 0, plainEnd_ = 0;  // tokens: the plain bytes not yet handed on
  bool moduleLine_ = false;
};

}  // namespace

}  // namespace javapage
