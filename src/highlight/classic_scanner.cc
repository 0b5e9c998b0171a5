#include "highlight/classic_scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "highlight/palette.h"
#include "highlight/pieces.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace javapage {
namespace {

/// The classes of bytes by their action. PIECE: an operator or '#', each
/// written in a font of its own outside comments and literals (CodePiece).
enum class CharClass : std::uint8_t { OTHER, LETTER, DIGIT, PIECE, SLASH, QUOTE };

constexpr std::array<CharClass, 256> MakeClasses() {
  std::array<CharClass, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = CharClass::LETTER;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = CharClass::LETTER;
  classes['_'] = CharClass::LETTER;
  for (int c = '0'; c <= '9'; ++c) classes[c] = CharClass::DIGIT;
  for (unsigned char c : OPERATORS) classes[c] = CharClass::PIECE;
  classes['#'] = CharClass::PIECE;
  classes['/'] = CharClass::SLASH;
  classes['"'] = CharClass::QUOTE;
  classes['\''] = CharClass::QUOTE;
  return classes;
}

constexpr std::array<CharClass, 256> CLASSES = MakeClasses();

constexpr CharClass ClassOf(char c) { return CLASSES[static_cast<unsigned char>(c)]; }

/// Characters that let a number's font stay open: hex digits, x and X.
constexpr std::array<bool, 256> MakeNumberContinues() {
  std::array<bool, 256> continues{};
  for (unsigned char c : std::string_view("0123456789abcdefABCDEFxX")) continues[c] = true;
  return continues;
}

constexpr std::array<bool, 256> NUMBER_CONTINUES = MakeNumberContinues();

constexpr auto OPEN_KEYWORD = FontOpen(BLUE);
constexpr auto OPEN_LITERAL = FontOpen(RED);
constexpr auto OPEN_COMMENT = FontOpen(GREEN);
constexpr auto OPEN_NUMBER = FontOpen(PURPLE);
constexpr auto OPEN_OPERATOR = FontOpen(MAROON);
constexpr std::string_view CLOSE = FontClose();

constexpr Padded<32> OPEN_KEYWORD_PADDED(OPEN_KEYWORD.view());
constexpr Padded<32> OPEN_NUMBER_PADDED(OPEN_NUMBER.view());
constexpr Padded<32> OPEN_COMMENT_PADDED(OPEN_COMMENT.view());
constexpr Padded<32> OPEN_LITERAL_PADDED(OPEN_LITERAL.view());
constexpr Padded<8> CLOSE_PADDED(CLOSE);

/// The bytes that are coloured on their own outside comments and literals:
/// the twenty operators, the hash and a slash that opens no comment.
constexpr std::string_view CODE_PIECE_BYTES = "!%&()*+,-:;<=>[]^{|}#/";

/// For every byte of CODE_PIECE_BYTES, its coloured output; for others,
/// nothing. Indexed by the byte itself: one load from the byte to the
/// piece, whose size the output cursor waits for.
constexpr std::array<Piece, 256> MakeCodePieces() {
  std::array<Piece, 256> pieces{};
  for (std::size_t k = 0; k < CODE_PIECE_BYTES.size(); ++k) {
    const char c = CODE_PIECE_BYTES[k];
    Piece& piece = pieces[static_cast<unsigned char>(c)];
    piece.Add(c == '#' ? OPEN_KEYWORD.view() : OPEN_OPERATOR.view());
    const std::string_view entity = Entity(c);
    piece.Add(entity.empty() ? CODE_PIECE_BYTES.substr(k, 1) : entity);
    piece.Add(CLOSE);
  }
  return pieces;
}

constexpr std::array<Piece, 256> CODE_PIECES = MakeCodePieces();

/// The coloured output of an operator, '#' or '/' outside comments and
/// literals.
constexpr const Piece& CodePiece(char c) { return CODE_PIECES[static_cast<unsigned char>(c)]; }

/// The entity of each byte that has one, padded for one fixed-size copy.
constexpr std::array<Padded<8>, 256> MakeEntities() {
  std::array<Padded<8>, 256> entities{};
  for (int c = 0; c < 256; ++c) entities[c].Add(Entity(static_cast<char>(c)));
  return entities;
}

constexpr std::array<Padded<8>, 256> ENTITIES = MakeEntities();

/// The text of an apostrophe (index 0) and of a double quote (index 1).
constexpr std::array<Padded<8>, 2> QUOTE_TEXT = {Padded<8>("'"), Padded<8>(Entity('"'))};

/// True for the bytes that make up an identifier after its first letter.
constexpr bool IsWordByte(char c) {
  return ClassOf(c) == CharClass::LETTER || ClassOf(c) == CharClass::DIGIT;
}

// --- Sixteen bytes at a time -----------------------------------------------

/// The bytes from FIRST to LAST.
template <unsigned char FIRST, unsigned char LAST>
struct Range {
  static_assert(FIRST <= LAST && LAST - FIRST < 127);
  static constexpr bool Has(unsigned char c) { return c >= FIRST && c <= LAST; }
#if defined(__SSE2__)
  /// All ones in the lanes of `v` that hold one of the bytes.
  static __m128i Lanes(__m128i v) {
    if constexpr (FIRST == LAST) {
      return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(FIRST)));
    } else {
      // Moved so that the range starts at the smallest signed byte.
      const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(static_cast<char>(0x80 - FIRST)));
      return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(0x80 + (LAST - FIRST) + 1)));
    }
  }
#endif
};

/// A set of bytes made of ranges. A set of bytes here is a type with a
/// constexpr Has(c) and, with SSE2, Lanes(v): all ones in the lanes of `v`
/// that hold a byte of the set. The byte 0 is in none: the lanes past a
/// line's end hold it and never match.
template <typename... RANGES>
struct ByteSet {
  static constexpr bool Has(unsigned char c) { return (RANGES::Has(c) || ...); }

#if defined(__SSE2__)
  static __m128i Lanes(__m128i v) {
    __m128i lanes = _mm_setzero_si128();
    ((lanes = _mm_or_si128(lanes, RANGES::Lanes(v))), ...);
    return lanes;
  }
#endif
};

/// True when `SET` holds exactly the bytes for which `wanted` holds.
template <typename SET, typename WANTED>
constexpr bool SameBytes(WANTED wanted) {
  static_assert(!SET::Has(0), "the lanes past a line's end hold 0, which must match no set");
  for (int c = 0; c < 256; ++c)
    if (SET::Has(static_cast<unsigned char>(c)) != wanted(static_cast<unsigned char>(c)))
      return false;
  return true;
}

using DigitBytes = ByteSet<Range<'0', '9'>>;

/// Letters, digits and '_': the bytes of a word. A letter's two cases
/// differ in bit 5 alone.
struct WordBytes {
  static constexpr bool Has(unsigned char c) {
    return Range<'a', 'z'>::Has(c | 0x20) || DigitBytes::Has(c) || c == '_';
  }
#if defined(__SSE2__)
  static __m128i Lanes(__m128i v) {
    const __m128i letters = Range<'a', 'z'>::Lanes(_mm_or_si128(v, _mm_set1_epi8(0x20)));
    return _mm_or_si128(_mm_or_si128(letters, DigitBytes::Lanes(v)), Range<'_', '_'>::Lanes(v));
  }
#endif
};
static_assert(SameBytes<WordBytes>([](unsigned char c) {
  return IsWordByte(static_cast<char>(c));
}));

/// Outside comments and literals: every byte from 0x21 to 0x7F but word
/// bytes and the full stop. That is each byte that has output of its own
/// or may change the state (operators, slash, quotes, hash), and a few
/// rare ones that are copied as they are; not the blank and full stop,
/// which are common and copied as they are.
struct CodeEvents {
  static constexpr bool Has(unsigned char c) {
    return c > 0x20 && c < 0x80 && !WordBytes::Has(c) && c != '.';
  }
#if defined(__SSE2__)
  static __m128i Lanes(__m128i v) {
    const __m128i above = _mm_cmpgt_epi8(v, _mm_set1_epi8(0x20));  // signed: not 0x80 and up
    return _mm_andnot_si128(_mm_or_si128(WordBytes::Lanes(v), Range<'.', '.'>::Lanes(v)), above);
  }
#endif
};
static_assert(SameBytes<CodeEvents>([](unsigned char c) {
  const CharClass cls = CLASSES[c];
  if (cls == CharClass::LETTER || cls == CharClass::DIGIT) return false;
  return cls != CharClass::OTHER || (c > 0x20 && c < 0x80 && c != '.');
}));

/// The bytes written as entities inside a comment.
using EntityBytes = ByteSet<Range<'"', '"'>, Range<'&', '&'>, Range<'<', '<'>, Range<'>', '>'>>;
static_assert(SameBytes<EntityBytes>([](unsigned char c) { return ENTITIES[c].size > 0; }));

/// Inside a literal: the entities and the quotes, which may end it.
using LiteralStops = ByteSet<Range<'"', '"'>, Range<'&', '\''>, Range<'<', '<'>, Range<'>', '>'>>;
static_assert(SameBytes<LiteralStops>([](unsigned char c) {
  return ENTITIES[c].size > 0 || CLASSES[c] == CharClass::QUOTE;
}));

/// Inside a block comment: the entities and the slash, which ends it
/// after a star.
using BlockCommentStops =
    ByteSet<Range<'"', '"'>, Range<'&', '&'>, Range<'/', '/'>, Range<'<', '<'>, Range<'>', '>'>>;

/// Lane k of a chunk is byte `i + k` of the line; bits of a mask are lanes.
constexpr std::size_t LANES = 16;

#if defined(__SSE2__)

/// The bytes of `v` from lane `k` (below 16) on, moved down to lane 0, with
/// zero bytes after them; for k = 16, bytes of no meaning. No branch.
inline __m128i ShiftDown(__m128i v, unsigned k) {
  const __m128i whole = _mm_set1_epi32(-static_cast<int>(k >> 3 & 1));
  const __m128i halfDown = _mm_srli_si128(v, 8);
  const __m128i t = _mm_or_si128(_mm_and_si128(whole, halfDown), _mm_andnot_si128(whole, v));
  const auto bits = static_cast<int>(8 * (k & 7));
  return _mm_or_si128(_mm_srl_epi64(t, _mm_cvtsi32_si128(bits)),
                      _mm_sll_epi64(_mm_srli_si128(t, 8), _mm_cvtsi32_si128(64 - bits)));
}

inline std::uint64_t Load64(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

inline std::uint64_t Load32(const char* p) {
  std::uint32_t x;
  std::memcpy(&x, p, 4);
  return x;
}

/// The `k` bytes at `p` (0 < k < 16) in the low lanes, zeros above, read
/// with a few loads that stay within them.
inline __m128i LoadShort(const char* p, std::size_t k) {
  std::uint64_t low = 0, high = 0;
  if (k >= 8) {
    low = Load64(p);
    if (k > 8) high = Load64(p + k - 8) >> (8 * (16 - k));
  } else if (k >= 4) {
    low = Load32(p) | Load32(p + k - 4) << (8 * (k - 4));
  } else {
    low = std::uint64_t{static_cast<unsigned char>(p[0])} |
          std::uint64_t{static_cast<unsigned char>(p[k / 2])} << (8 * (k / 2)) |
          std::uint64_t{static_cast<unsigned char>(p[k - 1])} << (8 * (k - 1));
  }
  return _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
}

/// Up to sixteen bytes of a line, held in a register.
class Chunk {
 public:
  /// Bytes `i` to `i + 15` of the `n` bytes at `text` (i < n); the lanes
  /// past the end hold 0. Reads nothing outside the line.
  static Chunk At(const char* text, std::size_t n, std::size_t i) {
    if (n - i >= LANES) return Chunk(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    if (n >= LANES) {
      const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - LANES));
      return Chunk(ShiftDown(last, static_cast<unsigned>(LANES - (n - i))));
    }
    return Chunk(LoadShort(text + i, n - i));
  }

  /// Sixteen lanes that hold 0.
  static Chunk Zero() { return Chunk(_mm_setzero_si128()); }

  /// Writes the sixteen lanes at `to`.
  void Store(char* to) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v_); }

  /// Writes lanes `k` (at most 16) to 15 at `to`, and after them bytes of
  /// no meaning, sixteen in all.
  void StoreFrom(unsigned k, char* to) const {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), ShiftDown(v_, k));
  }

  /// Bit k set when lane k holds a byte of `SET`.
  template <typename SET>
  unsigned Mask() const {
    return static_cast<unsigned>(_mm_movemask_epi8(SET::Lanes(v_)));
  }

  /// Bit k set when lane k holds byte k of the sixteen at `bytes`.
  unsigned Same(const char* bytes) const {
    const __m128i other = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v_, other)));
  }

 private:
  explicit Chunk(__m128i v) : v_(v) {}
  __m128i v_;
};

#else

/// Up to sixteen bytes of a line, classified one byte at a time.
class Chunk {
 public:
  static Chunk At(const char* text, std::size_t n, std::size_t i) {
    Chunk chunk;
    std::memcpy(chunk.bytes_.data(), text + i, std::min(LANES, n - i));
    return chunk;
  }

  static Chunk Zero() { return Chunk(); }

  void Store(char* to) const { std::memcpy(to, bytes_.data(), LANES); }

  void StoreFrom(unsigned k, char* to) const { std::memcpy(to, bytes_.data() + k, LANES - k); }

  template <typename SET>
  unsigned Mask() const {
    unsigned mask = 0;
    for (unsigned lane = 0; lane < LANES; ++lane)
      mask |= unsigned{TABLE<SET>[static_cast<unsigned char>(bytes_[lane])]} << lane;
    return mask;
  }

  unsigned Same(const char* bytes) const {
    unsigned mask = 0;
    for (unsigned lane = 0; lane < LANES; ++lane)
      mask |= unsigned{bytes_[lane] == bytes[lane]} << lane;
    return mask;
  }

 private:
  /// For every byte, whether it is in `SET`.
  template <typename SET>
  static constexpr std::array<bool, 256> TABLE = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) table[c] = SET::Has(static_cast<unsigned char>(c));
    return table;
  }();

  std::array<char, LANES> bytes_{};
};

#endif

/// In code: the lanes of two chunks side by side, bytes `i` to `i + 31`.
constexpr std::size_t WINDOW = 2 * LANES;

/// Up to thirty-two bytes of a line: the chunk at `i` and the one after.
struct Window {
  Chunk low, high;

  /// The window whose first chunk `low` is, at `i` of the `n` bytes at
  /// `text`; the lanes past the end hold 0.
  static Window After(Chunk low, const char* text, std::size_t n, std::size_t i) {
    return {low, n - i > LANES ? Chunk::At(text, n, i + LANES) : Chunk::Zero()};
  }

  template <typename SET>
  unsigned Mask() const {
    return low.Mask<SET>() | high.Mask<SET>() << LANES;
  }

  /// Bit k set when lane k holds byte k of the thirty-two at `bytes`.
  unsigned Same(const char* bytes) const {
    return low.Same(bytes) | high.Same(bytes + LANES) << LANES;
  }

  /// Writes the lanes from `end` (at most 32) on, lane k at `lane0 + k`,
  /// and lanes before them, but nothing before `lane0 + end - LANES`:
  /// output of at least sixteen bytes that ends at `lane0 + end` and is
  /// written after covers them.
  void StoreAfter(char* lane0, unsigned end) const {
    low.Store(end <= LANES ? lane0 : lane0 + LANES);
    high.Store(lane0 + LANES);
  }
};

/// Writes `piece` whole and returns the end of its text.
template <std::size_t ROOM>
inline char* Put(char* to, const Padded<ROOM>& piece) {
  std::memcpy(to, piece.text.data(), ROOM);
  return to + piece.size;
}

/// Writes the `size` bytes at `text` (16 to 48; the text has room for
/// three sixteen-byte loads) and nothing beyond them; returns their end.
inline char* PutExact(char* to, const char* text, std::size_t size) {
  const std::size_t middle = std::min<std::size_t>(16, size - 16);
  std::memcpy(to, text, 16);
  std::memcpy(to + middle, text + middle, 16);
  std::memcpy(to + size - 16, text + size - 16, 16);
  return to + size;
}
static_assert(std::all_of(CODE_PIECE_BYTES.begin(), CODE_PIECE_BYTES.end(),
                          [](char c) { return CodePiece(c).size >= 16; }));
static_assert(Piece::ROOM >= 32 && sizeof(FlushedWord{}.flushed) >= 32);
// A word within a chunk has at most LANES bytes: a size Candidate takes.
static_assert(LANES == FlushedWord::MAX_SIZE + 1);
// A window compares with an entry's text from any of its lanes.
static_assert(FlushedWord::PLACED_AT >= WINDOW - 1 &&
              sizeof(FlushedWord{}.placed) >= FlushedWord::PLACED_AT + WINDOW);

/// Room that one window's output can need, stores past its end included:
/// no byte yields more than 34 bytes (an operator's piece), a word of k
/// bytes that is a keyword yields 29 + k.
constexpr std::size_t CHUNK_ROOM = WINDOW * 40 + 64;

/// The output line's cursor: where the next byte goes and the end of the
/// room made in the buffer.
struct OutCursor {
  OutBuffer& text;
  char* at;
  char* limit;

  explicit OutCursor(OutBuffer& buffer)
      : text(buffer), at(buffer.Room(CHUNK_ROOM)), limit(at + buffer.room()) {}

  /// Makes room for at least `n` more bytes at `at`.
  [[gnu::noinline]] void Grow(std::size_t n) {
    text.Commit(at);
    at = text.Room(std::max(n, CHUNK_ROOM));
    limit = at + text.room();
  }
};

/// The states that FastScan takes: code, a comment or a literal, with no
/// word or number open; and a table whose words are shorter than a
/// chunk, so that every keyword lies within one.
bool FastState(const ScanState& s, const KeywordTable& keywords) {
  return !s.inWord && !s.inNumber && !s.literalOpening && s.word.empty() &&
         !(s.inLiteral && s.inComment) && s.inComment >= s.inLineComment &&
         keywords.longest() < LANES;
}

enum class Mode { CODE, LINE_COMMENT, BLOCK_COMMENT, LITERAL };

/// From a fast state: the bytes of `line` from `i` a chunk of sixteen at a
/// time, until the end of the line (whose actions it takes too) or a
/// state that the per-byte action must take: a number followed by a
/// letter. Returns where it stopped. Outside comments and literals the
/// chunk is copied as it is, with the pieces of operators, slashes and
/// hash signs, keywords in BLUE and numbers in PURPLE written over it;
/// inside them, with entities. The bytes that open or close a comment or
/// literal switch the mode in place.
[[gnu::always_inline]] inline std::size_t FastScan(ScanState& s, std::string_view line,
                                                   std::size_t i, const KeywordTable& keywords,
                                                   OutCursor& out) {
  // Locals, so that the writes through `at` cannot make the compiler
  // reload the line, the table or the cursor after every store.
  const char* const text = line.data();
  const std::size_t n = line.size();
  const std::size_t longest = keywords.longest();
  char* at = out.at;
  // Past this, a chunk's output may not fit.
  char* roomEnd = out.limit - CHUNK_ROOM;
  const auto grow = [&](std::size_t size) {
    out.at = at;
    out.Grow(size);
    at = out.at;
    roomEnd = out.limit - CHUNK_ROOM;
  };
  // A quote is escaped by a backslash before it, but not by two.
  const auto escaped = [text](std::size_t k) {
    return k > 0 && text[k - 1] == '\\' && !(k > 1 && text[k - 2] == '\\');
  };
  Mode mode = s.inLiteral       ? Mode::LITERAL
              : s.inLineComment ? Mode::LINE_COMMENT
              : s.inComment     ? Mode::BLOCK_COMMENT
                                : Mode::CODE;
  // In code: set when the byte before the chunk is part of a word that
  // goes on, too long already to be a keyword.
  unsigned carry = 0;

  while (i < n) {
    if (at > roomEnd) grow(CHUNK_ROOM);
    const Chunk chunk = Chunk::At(text, n, i);
    chunk.Store(at);

    if (mode != Mode::CODE) {
      // The chunk is kept but for its stops: each entity is written in
      // its byte's place, the chunk's lanes after it following; a stop
      // that ends the comment or literal ends the chunk there.
      unsigned stops = mode == Mode::LITERAL         ? chunk.Mask<LiteralStops>()
                       : mode == Mode::BLOCK_COMMENT ? chunk.Mask<BlockCommentStops>()
                                                     : chunk.Mask<EntityBytes>();
      std::size_t done = i;
      std::size_t next = std::min(n, i + LANES);
      for (; stops != 0; stops &= stops - 1) {
        const auto lane = static_cast<unsigned>(std::countr_zero(stops));
        const std::size_t pos = i + lane;
        const char c = text[pos];
        if (c == '/') {
          // In a block comment: a slash after a star ends it.
          if (pos == 0 || text[pos - 1] != '*') continue;
          at = Put(at + (pos + 1 - done), CLOSE_PADDED);
          mode = Mode::CODE;
          carry = 0;
          done = next = pos + 1;
          break;
        }
        if (mode == Mode::LITERAL && ClassOf(c) == CharClass::QUOTE) {
          if (!escaped(pos)) {
            at = Put(at + (pos - done), QUOTE_TEXT[c == '"']);
            at = Put(at, CLOSE_PADDED);
            mode = Mode::CODE;
            carry = 0;
            done = next = pos + 1;
            break;
          }
          // An escaped apostrophe is itself; an escaped double quote its entity.
          if (c == '\'') continue;
        }
        at = Put(at + (pos - done), ENTITIES[static_cast<unsigned char>(c)]);
        chunk.StoreFrom(lane + 1, at);
        done = pos + 1;
      }
      at += next - done;
      i = next;
      continue;
    }

    // In code, a window of two chunks at a time.
    const Window window = Window::After(chunk, text, n, i);
    window.high.Store(at + LANES);
    const unsigned word = window.Mask<WordBytes>();
    const unsigned digits = window.Mask<DigitBytes>();
    const unsigned stops = window.Mask<CodeEvents>();
    const unsigned starts = word & ~(word << 1 | carry);
    const unsigned numbers = starts & digits;
    unsigned names = starts & ~digits;
    std::size_t next = std::min(n, i + WINDOW);
    carry = 0;
    if ((word >> (WINDOW - 1)) != 0 && next < n) {
      // The last word goes on into the next window. If it may still be a
      // keyword (it is not longer than the longest already), the next
      // window starts with it; else the next window continues it.
      const auto last = static_cast<unsigned>(std::bit_width(starts)) - 1;
      if (starts != 0 && (names >> last & 1) != 0 && WINDOW - last <= longest) {
        next = i + last;
        names &= ~(1u << last);
      } else {
        carry = 1;
      }
    }

    // Then every byte with output of its own, in order. `lane0` is where
    // lane 0 would go for the lanes after the last output written to be
    // in place: they are there, from the window, as long as nothing has
    // been written over them since. One pointer, so that the loop keeps
    // it in a register.
    char* lane0 = at;
    for (unsigned events = stops | names | numbers; events != 0; events &= events - 1) {
      const auto lane = static_cast<unsigned>(std::countr_zero(events));
      const std::size_t pos = i + lane;
      const char c = text[pos];
      const CharClass cls = ClassOf(c);

      // Names first, told by their mask: nothing to wait for.
      if ((names >> lane & 1) != 0) {
        const auto size = static_cast<unsigned>(std::countr_zero(~(word >> lane)));
        const unsigned end = lane + size;
        // Most names are no keyword; the test is a bit of a small table,
        // whose branch is as cheap as any other way of skipping them.
        if (!keywords.MayContain(size, c, text[i + end - 1])) continue;
        // A candidate (MayContain held) of at most LANES - 1 bytes has an entry.
        const FlushedWord& entry = *keywords.Candidate(size, c, text[i + end - 1]);
        const unsigned sizeLanes = (1u << size) - 1;
        const char* flushed = entry.flushed.data();
        std::size_t flushedSize = entry.flushedSize;
        // The word in BLUE font tags, for a word in the table that is not
        // the entry itself as it was added.
        std::array<char, 64> tagged;
        if ((window.Same(entry.placed.data() + FlushedWord::PLACED_AT - lane) >> lane &
             sizeLanes) != sizeLanes ||
            entry.size != size) {
          if (!keywords.Contains(std::string_view(text + pos, size))) continue;
          char* t = Put(tagged.data(), OPEN_KEYWORD_PADDED);
          std::memcpy(t, text + pos, size);
          t = Put(t + size, CLOSE_PADDED);
          flushed = tagged.data();
          flushedSize = static_cast<std::size_t>(t - tagged.data());
        }
        // The window goes first where its lanes after the word follow the
        // word's text, which is then written over the lanes before them.
        char* const to = lane0 + lane;
        lane0 += flushedSize - size;
        window.StoreAfter(lane0, end);
        PutExact(to, flushed, flushedSize);
      } else if (cls == CharClass::PIECE ||
                 (cls == CharClass::SLASH &&
                  !(pos + 1 < n && (text[pos + 1] == '/' || text[pos + 1] == '*')))) {
        // The window goes first where its lanes after this one follow
        // the piece; the piece is then written over the lanes before them.
        const Piece& piece = CodePiece(c);
        char* const to = lane0 + lane;
        lane0 += piece.size - 1;
        window.StoreAfter(lane0, lane + 1);
        PutExact(to, piece.text.data(), piece.size);
      } else if (cls == CharClass::DIGIT) {
        // A number: its digits in PURPLE. Any byte after them but a
        // letter closes the font (no other byte continues a number);
        // after a letter, or at the line end, the byte actions take over.
        at = Put(lane0 + lane, OPEN_NUMBER_PADDED);
        std::size_t j = pos + 1;
        while (j < n && ClassOf(text[j]) == CharClass::DIGIT) ++j;
        if (roomEnd - at < static_cast<std::ptrdiff_t>(j - pos)) grow(j - pos + CHUNK_ROOM);
        CopyBytes(at, text + pos, j - pos);
        at += j - pos;
        if (j < n && ClassOf(text[j]) == CharClass::LETTER) {
          s.inComment = s.inLineComment = s.inLiteral = false;
          s.inNumber = true;
          out.at = at;
          return j;
        }
        at = Put(at, CLOSE_PADDED);
        next = j;
        lane0 = at - (next - i);
        carry = 0;
        break;
      } else if (cls == CharClass::OTHER) {
        continue;
      } else if (cls == CharClass::SLASH) {
        // The first slash of // or /*: the rest of the chunk is the
        // comment's, and the second byte its first. After a star, the
        // slash of /* also ends the block comment it opens.
        at = Put(lane0 + lane, OPEN_COMMENT_PADDED);
        *at++ = '/';
        if (text[pos + 1] == '/') {
          mode = Mode::LINE_COMMENT;
        } else if (pos > 0 && text[pos - 1] == '*') {
          at = Put(at, CLOSE_PADDED);
        } else {
          mode = Mode::BLOCK_COMMENT;
        }
        next = pos + 1;
        lane0 = at - (next - i);
        carry = 0;
        break;
      } else {
        // A quote: it opens a literal unless escaped.
        at = lane0 + lane;
        const bool isEscaped = escaped(pos);
        if (!isEscaped) at = Put(at, OPEN_LITERAL_PADDED);
        at = Put(at, QUOTE_TEXT[c == '"']);
        if (!isEscaped) mode = Mode::LITERAL;
        next = pos + 1;
        lane0 = at - (next - i);
        carry = 0;
        break;
      }
    }
    at = lane0 + (next - i);
    i = next;
  }
  // The end of the line: a line comment ends with it.
  if (mode == Mode::LINE_COMMENT) {
    at = Put(at, CLOSE_PADDED);
    mode = Mode::CODE;
  }
  s.inComment = mode == Mode::BLOCK_COMMENT;
  s.inLineComment = false;
  s.inLiteral = mode == Mode::LITERAL;
  out.at = at;
  return i;
}

/// One line's scan in any state: FastScan while the state is one it
/// takes, the scanner's full action (Step) on every other byte. Step alone
/// is the per-byte scan.
class LineScan {
 public:
  LineScan(ScanState& state, std::string_view line, const KeywordTable& keywords, OutCursor& out)
      : s_(state), line_(line), keywords_(keywords), out_(out) {}

  /// Scans the line from `i` and ends it.
  void Run(std::size_t i) {
    while (i < line_.size())
      i = FastState(s_, keywords_) ? FastScan(s_, line_, i, keywords_, out_) : Step(i);
    EndOfLine();
  }

  void RunByteByByte() {
    for (std::size_t i = 0; i < line_.size();) i = Step(i);
    EndOfLine();
  }

 private:
  /// Makes room for `n` more bytes at the cursor.
  void Reserve(std::size_t n) {
    if (static_cast<std::size_t>(out_.limit - out_.at) < n) out_.Grow(n);
  }

  void Append(std::string_view text) {
    Reserve(text.size());
    std::memcpy(out_.at, text.data(), text.size());
    out_.at += text.size();
  }

  void Append(char c) {
    Reserve(1);
    *out_.at++ = c;
  }

  void Flush() {
    if (!s_.inWord) return;
    // As FlushWord writes it: inside BLUE font tags when a keyword.
    const bool keyword = IsKeyword(keywords_, s_.word);
    if (keyword) Append(OPEN_KEYWORD.view());
    Append(s_.word);
    if (keyword) Append(CLOSE);
    s_.word.clear();
    s_.inWord = false;
  }

  /// The scanner's action for byte `i` in any state: first the number
  /// check, then the action of the byte's class.
  std::size_t Step(std::size_t i) {
    const std::size_t n = line_.size();
    const char c = line_[i];
    if (s_.inNumber && !s_.inWord && !NUMBER_CONTINUES[static_cast<unsigned char>(c)]) {
      Append(CLOSE);
      s_.inNumber = false;
    }
    const bool quiet = s_.inComment || s_.inLiteral;

    switch (ClassOf(c)) {
      case CharClass::LETTER:
        if (quiet) {
          Append(c);
        } else {
          s_.word += c;
          s_.inWord = true;
        }
        break;

      case CharClass::DIGIT:
        if (s_.inWord) {
          s_.word += c;
        } else {
          if (!s_.inNumber && !s_.inComment && !s_.inLiteral) {
            Append(OPEN_NUMBER.view());
            s_.inNumber = true;
          }
          Append(c);
        }
        break;

      case CharClass::PIECE:
        Flush();
        if (quiet) {
          const std::string_view entity = Entity(c);
          if (entity.empty()) {
            Append(c);
          } else {
            Append(entity);
          }
        } else {
          Reserve(Piece::ROOM);
          out_.at = Put(out_.at, CodePiece(c));
        }
        break;

      case CharClass::SLASH:
        Flush();
        if (!quiet) {
          if (i + 1 < n && line_[i + 1] == '/') {
            s_.inComment = true;
            s_.inLineComment = true;
          } else if (i + 1 < n && line_[i + 1] == '*') {
            s_.inComment = true;
          }
          Append(s_.inComment ? OPEN_COMMENT.view() : OPEN_OPERATOR.view());
        }
        Append('/');
        if (s_.inLiteral) {
          // A slash inside a literal is text.
        } else if (s_.inComment) {
          if (!s_.inLineComment && i > 0 && line_[i - 1] == '*') {
            Append(CLOSE);
            s_.inComment = false;
          }
        } else {
          Append(CLOSE);
        }
        break;

      case CharClass::QUOTE: {
        Flush();
        const bool escaped = i > 0 && line_[i - 1] == '\\' && !(i > 1 && line_[i - 2] == '\\');
        if (!quiet && !escaped) {
          Append(OPEN_LITERAL.view());
          s_.literalOpening = true;
        }
        if (c == '"') {
          Append(Entity(c));
        } else {
          Append(c);
        }
        if (!s_.inComment && s_.inLiteral && !escaped) {
          Append(CLOSE);
          s_.inLiteral = false;
        }
        if (s_.literalOpening) {
          s_.literalOpening = false;
          s_.inLiteral = true;
        }
        break;
      }

      case CharClass::OTHER:
        Flush();
        Append(c);
        break;
    }
    return i + 1;
  }

  void EndOfLine() {
    if (s_.inNumber && !s_.inWord) {
      Append(CLOSE);
      s_.inNumber = false;
    }
    Flush();
    if (s_.inLineComment) {
      Append(CLOSE);
      s_.inLineComment = false;
      s_.inComment = false;
    }
    out_.text.Commit(out_.at);
  }

  ScanState& s_;
  const std::string_view line_;
  const KeywordTable& keywords_;
  OutCursor& out_;
};

/// The rest of a line that FastScan does not take whole, from `i`.
[[gnu::noinline]] void ScanRest(ScanState& state, std::string_view line, std::size_t i,
                                const KeywordTable& keywords, OutCursor& out) {
  LineScan(state, line, keywords, out).Run(i);
}

}  // namespace

void ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords,
              OutBuffer& outLine) {
  // An empty line in a fast state but a line comment (which its end
  // closes) writes nothing and leaves the state as it is.
  if (line.empty() && !state.inLineComment && FastState(state, keywords)) return;
  OutCursor out(outLine);
  std::size_t i = 0;
  if (FastState(state, keywords)) {
    i = FastScan(state, line, 0, keywords, out);
    if (i == line.size()) {
      outLine.Commit(out.at);
      return;
    }
  }
  ScanRest(state, line, i, keywords, out);
}

void ScanLineByteByByte(ScanState& state, std::string_view line, const KeywordTable& keywords,
                        OutBuffer& outLine) {
  OutCursor out(outLine);
  LineScan(state, line, keywords, out).RunByteByByte();
}

void ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords,
              std::string& outLine) {
  OutBuffer out;
  ScanLine(state, line, keywords, out);
  outLine += out.view();
}

std::string ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords) {
  std::string outLine;
  ScanLine(state, line, keywords, outLine);
  return outLine;
}

}  // namespace javapage
