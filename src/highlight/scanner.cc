#include "highlight/scanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "highlight/palette.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace javapage {
namespace {

enum class CharClass : std::uint8_t { OTHER, LETTER, DIGIT, OPERATOR, SLASH, QUOTE, HASH };

constexpr std::array<CharClass, 256> MakeClasses() {
  std::array<CharClass, 256> classes{};
  for (int c = 'A'; c <= 'Z'; ++c) classes[c] = CharClass::LETTER;
  for (int c = 'a'; c <= 'z'; ++c) classes[c] = CharClass::LETTER;
  classes['_'] = CharClass::LETTER;
  for (int c = '0'; c <= '9'; ++c) classes[c] = CharClass::DIGIT;
  for (unsigned char c : std::string_view("!%&()*+,-:;<=>[]^{|}")) classes[c] = CharClass::OPERATOR;
  classes['/'] = CharClass::SLASH;
  classes['"'] = CharClass::QUOTE;
  classes['\''] = CharClass::QUOTE;
  classes['#'] = CharClass::HASH;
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

/// The text a byte stands for inside a comment or literal: its entity, or
/// empty when the byte is copied as it is.
constexpr std::string_view Entity(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return {};
  }
}

/// A precomputed piece of output, padded so that it is always copied whole
/// with one fixed-size copy.
struct Piece {
  static constexpr std::size_t ROOM = 40;
  std::array<char, ROOM> text{};
  std::size_t size = 0;

  constexpr void Add(std::string_view part) {
    for (char c : part) text[size++] = c;
  }
};

/// The bytes that are coloured on their own outside comments and literals:
/// the twenty operators and the hash.
constexpr std::string_view CODE_PIECE_BYTES = "!%&()*+,-:;<=>[]^{|}#";

/// For each of CODE_PIECE_BYTES in turn, its coloured output.
constexpr std::array<Piece, CODE_PIECE_BYTES.size()> MakeCodePieces() {
  std::array<Piece, CODE_PIECE_BYTES.size()> pieces{};
  for (std::size_t k = 0; k < CODE_PIECE_BYTES.size(); ++k) {
    const char c = CODE_PIECE_BYTES[k];
    pieces[k].Add(c == '#' ? OPEN_KEYWORD.view() : OPEN_OPERATOR.view());
    const std::string_view entity = Entity(c);
    pieces[k].Add(entity.empty() ? CODE_PIECE_BYTES.substr(k, 1) : entity);
    pieces[k].Add(CLOSE);
  }
  return pieces;
}

constexpr std::array<Piece, CODE_PIECE_BYTES.size()> CODE_PIECES = MakeCodePieces();

/// For every byte, the index of its piece in CODE_PIECES (any index for a
/// byte that has none).
constexpr std::array<std::uint8_t, 256> MakeCodePieceIndex() {
  std::array<std::uint8_t, 256> index{};
  for (std::size_t k = 0; k < CODE_PIECE_BYTES.size(); ++k)
    index[static_cast<unsigned char>(CODE_PIECE_BYTES[k])] = static_cast<std::uint8_t>(k);
  return index;
}

constexpr std::array<std::uint8_t, 256> CODE_PIECE_INDEX = MakeCodePieceIndex();

/// The coloured output of an operator or '#' outside comments and literals.
constexpr const Piece& CodePiece(char c) {
  return CODE_PIECES[CODE_PIECE_INDEX[static_cast<unsigned char>(c)]];
}

/// Marks the bytes in `STOPS`: inside a comment or literal, the bytes
/// that are not copied as they are.
template <char... STOPS>
constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> stops{};
  ((stops[static_cast<unsigned char>(STOPS)] = true), ...);
  return stops;
}

template <char... STOPS>
constexpr std::array<bool, 256> STOP_TABLE = MakeStops<STOPS...>();

#if defined(__SSE2__)
/// Bit k set when byte k of `chunk` is one of `STOPS`.
template <char... STOPS>
unsigned StopMask(__m128i chunk) {
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(STOPS)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

/// The output line under construction: a cursor into the room of
/// `outLine`, kept in two pointers while the line is scanned. Finish
/// commits what was written.
class LineOut {
 public:
  explicit LineOut(OutBuffer& outLine) : text_(outLine) { Grow(0); }

  /// Makes room for `n` more bytes and returns where they go.
  char* Room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) Grow(n);
    return at_;
  }

  /// The end of the room made so far.
  char* Limit() const { return end_; }

  /// Marks the bytes up to `to` as written; `to` lies within the room.
  void Written(char* to) { at_ = to; }

  void Append(std::string_view text) {
    char* to = Room(text.size());
    std::memcpy(to, text.data(), text.size());
    at_ = to + text.size();
  }

  void Append(char c) {
    *Room(1) = c;
    ++at_;
  }

  /// Writes `piece` whole; at least Piece::ROOM bytes of room are made.
  void Append(const Piece& piece) {
    char* to = Room(Piece::ROOM);
    std::memcpy(to, piece.text.data(), Piece::ROOM);
    at_ = to + piece.size;
  }

  /// Appends `size` bytes, at most sixteen, with a few fixed-size copies
  /// that read nothing beyond them.
  void AppendSmall(const char* from, std::size_t size) {
    char* to = Room(16);
    if (size >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size > 0) {
      to[0] = from[0];
      to[size / 2] = from[size / 2];
      to[size - 1] = from[size - 1];
    }
    at_ = to + size;
  }

  void Finish() { text_.Commit(at_); }

 private:
  void Grow(std::size_t n) {
    if (at_) text_.Commit(at_);
    at_ = text_.Room(std::max(n, ROOM_STEP));
    end_ = at_ + text_.room();
  }

  static constexpr std::size_t ROOM_STEP = 256;
  OutBuffer& text_;
  char* at_ = nullptr;
  char* end_ = nullptr;
};

/// True for the bytes that make up an identifier after its first letter.
constexpr std::array<bool, 256> MakeWordBytes() {
  std::array<bool, 256> word{};
  for (int c = 0; c < 256; ++c)
    word[c] = CLASSES[c] == CharClass::LETTER || CLASSES[c] == CharClass::DIGIT;
  return word;
}

constexpr std::array<bool, 256> WORD_BYTES = MakeWordBytes();

/// One line's scan. Fast paths take whole runs while the state is one of
/// the common ones (code, comment or literal, with no word or number
/// open); every other byte gets the scanner's full action.
class LineScan {
 public:
  LineScan(ScanState& state, std::string_view line, const KeywordTable& keywords,
           OutBuffer& outLine)
      : s_(state), line_(line), keywords_(keywords), out_(outLine) {}

  void Run() {
    std::size_t i = 0;
    const std::size_t n = line_.size();
    while (i < n) {
      if (s_.inWord || s_.inNumber || s_.literalOpening || !s_.word.empty()) {
        i = Step(i);
      } else if (s_.inLiteral) {
        // A literal ends at either quote.
        i = s_.inComment || s_.inLineComment ? Step(i) : Quiet<'"', '\'', '&', '<', '>'>(i);
      } else if (s_.inComment && s_.inLineComment) {
        // A line comment ends with the line.
        i = Quiet<'&', '<', '>', '"'>(i);
      } else if (s_.inComment) {
        // A block comment ends at a slash.
        i = Quiet<'/', '&', '<', '>', '"'>(i);
      } else if (s_.inLineComment) {
        i = Step(i);
      } else {
        i = Code(i);
      }
    }
    EndOfLine();
    out_.Finish();
  }

 private:
  /// Writes a finished word as FlushWord does: inside BLUE font tags when
  /// it is a keyword.
  void WriteWord(std::string_view word) {
    const bool keyword = IsKeyword(keywords_, word);
    if (keyword) out_.Append(OPEN_KEYWORD.view());
    out_.Append(word);
    if (keyword) out_.Append(CLOSE);
  }

  void Flush() {
    if (!s_.inWord) return;
    WriteWord(s_.word);
    s_.word.clear();
    s_.inWord = false;
  }

  /// Outside comments and literals, with no word or number open: whole
  /// runs of plain bytes and whole words at a time, until a byte that may
  /// change the state (a digit, slash or quote) or the end of the line.
  std::size_t Code(std::size_t i) {
    // Locals, so that the writes through `at` cannot make the compiler
    // reload the line, the table or the cursor after every byte.
    const char* const text = line_.data();
    const std::size_t n = line_.size();
    const KeywordTable& keywords = keywords_;
    char* at = out_.Room(0);
    char* limit = out_.Limit();
    const auto room = [&](std::size_t size) {
      if (static_cast<std::size_t>(limit - at) < size) {
        out_.Written(at);
        at = out_.Room(size);
        limit = out_.Limit();
      }
    };
    // A run of `size` bytes from `from`: one sixteen-byte copy when the
    // line goes on that far; room for it is made already.
    const auto copy = [&](std::size_t from, std::size_t size) {
      if (size <= 16 && n - from >= 16) {
        std::memcpy(at, text + from, 16);
      } else {
        std::memcpy(at, text + from, size);
      }
      at += size;
    };

    while (i < n) {
      const char c = text[i];
      const CharClass cls = ClassOf(c);
      if (cls == CharClass::LETTER) {
        std::size_t j = i + 1;
        while (j < n && WORD_BYTES[static_cast<unsigned char>(text[j])]) ++j;
        const std::size_t size = j - i;
        room(size + 16 + OPEN_KEYWORD.view().size() + CLOSE.size());
        // As FlushWord writes it: inside BLUE font tags when a keyword.
        const bool keyword = IsKeyword(keywords, std::string_view(text + i, size));
        if (keyword) {
          std::memcpy(at, OPEN_KEYWORD.view().data(), OPEN_KEYWORD.view().size());
          at += OPEN_KEYWORD.view().size();
        }
        copy(i, size);
        if (keyword) {
          std::memcpy(at, CLOSE.data(), CLOSE.size());
          at += CLOSE.size();
        }
        i = j;
      } else if (cls == CharClass::OTHER) {
        std::size_t j = i + 1;
        while (j < n && ClassOf(text[j]) == CharClass::OTHER) ++j;
        room(j - i + 16);
        copy(i, j - i);
        i = j;
      } else if (cls == CharClass::OPERATOR || cls == CharClass::HASH) {
        room(Piece::ROOM);
        const Piece& piece = CodePiece(c);
        std::memcpy(at, piece.text.data(), Piece::ROOM);
        at += piece.size;
        ++i;
      } else if (cls == CharClass::DIGIT) {
        // A number: its digits in PURPLE. Any byte after them but a letter
        // closes the font (no other byte continues a number); after a
        // letter, or at the line end, the byte actions take over.
        std::size_t j = i + 1;
        while (j < n && ClassOf(text[j]) == CharClass::DIGIT) ++j;
        room(j - i + 16 + OPEN_NUMBER.view().size() + CLOSE.size());
        std::memcpy(at, OPEN_NUMBER.view().data(), OPEN_NUMBER.view().size());
        at += OPEN_NUMBER.view().size();
        copy(i, j - i);
        i = j;
        if (i == n || ClassOf(text[i]) == CharClass::LETTER) {
          s_.inNumber = true;
          break;
        }
        std::memcpy(at, CLOSE.data(), CLOSE.size());
        at += CLOSE.size();
      } else {
        // A slash or quote.
        out_.Written(at);
        return Step(i);
      }
    }
    out_.Written(at);
    return i;
  }

  /// Inside a comment or literal, with no word or number open: runs of
  /// bytes copied as they are, entities for the reserved characters, and
  /// the full action for the other `STOPS`, which may end it.
  template <char... STOPS>
  std::size_t Quiet(std::size_t i) {
    const std::size_t n = line_.size();
    while (i < n) {
      i = CopyPlain<STOPS...>(i);
      if (i == n) break;
      // In a literal, a double quote is a quote before it is an entity.
      const bool literal = STOP_TABLE<STOPS...>['\''];
      const std::string_view entity = Entity(line_[i]);
      if (entity.empty() || (literal && line_[i] == '"')) return Step(i);
      out_.Append(entity);
      ++i;
    }
    return i;
  }

  /// Copies the bytes from `i` up to the first of `STOPS` or the end of
  /// the line, and returns where it stopped.
  template <char... STOPS>
  std::size_t CopyPlain(std::size_t i) {
    const std::size_t n = line_.size();
    const char* const text = line_.data();
#if defined(__SSE2__)
    // Sixteen bytes at a time, each chunk stored whole and kept up to
    // its first stop.
    while (n - i >= 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      char* to = out_.Room(16);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), chunk);
      if (const unsigned stops = StopMask<STOPS...>(chunk)) {
        const int plain = std::countr_zero(stops);
        out_.Written(to + plain);
        return i + static_cast<std::size_t>(plain);
      }
      out_.Written(to + 16);
      i += 16;
    }
    if (i < n && n >= 16) {
      // The last few bytes: their stops from the line's last sixteen.
      const std::size_t before = 16 - (n - i);
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16));
      const unsigned stops = StopMask<STOPS...>(chunk) >> before;
      const std::size_t plain = stops ? static_cast<std::size_t>(std::countr_zero(stops)) : n - i;
      out_.AppendSmall(text + i, plain);
      return i + plain;
    }
#endif
    std::size_t j = i;
    while (j < n && !STOP_TABLE<STOPS...>[static_cast<unsigned char>(text[j])]) ++j;
    out_.Append(line_.substr(i, j - i));
    return j;
  }

  /// The scanner's action for byte `i` in any state: first the number
  /// check, then the action of the byte's class.
  std::size_t Step(std::size_t i) {
    const std::size_t n = line_.size();
    const char c = line_[i];
    if (s_.inNumber && !s_.inWord && !NUMBER_CONTINUES[static_cast<unsigned char>(c)]) {
      out_.Append(CLOSE);
      s_.inNumber = false;
    }
    const bool quiet = s_.inComment || s_.inLiteral;

    switch (ClassOf(c)) {
      case CharClass::LETTER:
        if (quiet) {
          out_.Append(c);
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
            out_.Append(OPEN_NUMBER.view());
            s_.inNumber = true;
          }
          out_.Append(c);
        }
        break;

      case CharClass::OPERATOR:
        Flush();
        if (quiet) {
          const std::string_view entity = Entity(c);
          if (entity.empty()) {
            out_.Append(c);
          } else {
            out_.Append(entity);
          }
        } else {
          out_.Append(CodePiece(c));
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
          out_.Append(s_.inComment ? OPEN_COMMENT.view() : OPEN_OPERATOR.view());
        }
        out_.Append('/');
        if (s_.inLiteral) {
          // A slash inside a literal is text.
        } else if (s_.inComment) {
          if (!s_.inLineComment && i > 0 && line_[i - 1] == '*') {
            out_.Append(CLOSE);
            s_.inComment = false;
          }
        } else {
          out_.Append(CLOSE);
        }
        break;

      case CharClass::QUOTE: {
        Flush();
        const bool escaped = i > 0 && line_[i - 1] == '\\' && !(i > 1 && line_[i - 2] == '\\');
        if (!quiet && !escaped) {
          out_.Append(OPEN_LITERAL.view());
          s_.literalOpening = true;
        }
        if (c == '"') {
          out_.Append(Entity(c));
        } else {
          out_.Append(c);
        }
        if (!s_.inComment && s_.inLiteral && !escaped) {
          out_.Append(CLOSE);
          s_.inLiteral = false;
        }
        if (s_.literalOpening) {
          s_.literalOpening = false;
          s_.inLiteral = true;
        }
        break;
      }

      case CharClass::HASH:
        Flush();
        if (quiet) {
          out_.Append('#');
        } else {
          out_.Append(CodePiece('#'));
        }
        break;

      case CharClass::OTHER:
        Flush();
        out_.Append(c);
        break;
    }
    return i + 1;
  }

  void EndOfLine() {
    if (s_.inNumber && !s_.inWord) {
      out_.Append(CLOSE);
      s_.inNumber = false;
    }
    Flush();
    if (s_.inLineComment) {
      out_.Append(CLOSE);
      s_.inLineComment = false;
      s_.inComment = false;
    }
  }

  ScanState& s_;
  const std::string_view line_;
  const KeywordTable& keywords_;
  LineOut out_;
};

}  // namespace

void ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords,
              OutBuffer& outLine) {
  LineScan(state, line, keywords, outLine).Run();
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
