#include "highlight/scanner.h"

#include <array>
#include <cstdint>

#include "highlight/palette.h"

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

void AppendOperator(char c, std::string& outLine) {
  switch (c) {
    case '&':
      outLine += "&amp;";
      break;
    case '<':
      outLine += "&lt;";
      break;
    case '>':
      outLine += "&gt;";
      break;
    default:
      outLine += c;
  }
}

}  // namespace

void ScanLine(ScanState& s, std::string_view line, const KeywordTable& keywords,
              std::string& outLine) {
  const std::size_t n = line.size();
  auto flush = [&] {
    if (s.inWord) FlushWord(s.word, s.inWord, keywords, outLine);
  };

  for (std::size_t i = 0; i < n; ++i) {
    const char c = line[i];
    const auto u = static_cast<unsigned char>(c);
    if (s.inNumber && !s.inWord && !NUMBER_CONTINUES[u]) {
      outLine += CLOSE;
      s.inNumber = false;
    }
    const bool quiet = s.inComment || s.inLiteral;

    switch (CLASSES[u]) {
      case CharClass::LETTER:
        if (quiet) {
          outLine += c;
        } else {
          s.word += c;
          s.inWord = true;
        }
        break;

      case CharClass::DIGIT:
        if (s.inWord) {
          s.word += c;
        } else {
          if (!s.inNumber && !s.inComment && !s.inLiteral) {
            outLine += OPEN_NUMBER.view();
            s.inNumber = true;
          }
          outLine += c;
        }
        break;

      case CharClass::OPERATOR:
        flush();
        if (!quiet) outLine += OPEN_OPERATOR.view();
        AppendOperator(c, outLine);
        if (!quiet) outLine += CLOSE;
        break;

      case CharClass::SLASH:
        flush();
        if (!quiet) {
          if (i + 1 < n && line[i + 1] == '/') {
            s.inComment = true;
            s.inLineComment = true;
          } else if (i + 1 < n && line[i + 1] == '*') {
            s.inComment = true;
          }
          outLine += s.inComment ? OPEN_COMMENT.view() : OPEN_OPERATOR.view();
        }
        outLine += '/';
        if (s.inLiteral) {
          // A slash inside a literal is text.
        } else if (s.inComment) {
          if (!s.inLineComment && i > 0 && line[i - 1] == '*') {
            outLine += CLOSE;
            s.inComment = false;
          }
        } else {
          outLine += CLOSE;
        }
        break;

      case CharClass::QUOTE: {
        flush();
        const bool escaped = i > 0 && line[i - 1] == '\\' && !(i > 1 && line[i - 2] == '\\');
        if (!quiet && !escaped) {
          outLine += OPEN_LITERAL.view();
          s.literalOpening = true;
        }
        if (c == '"') {
          outLine += "&quot;";
        } else {
          outLine += c;
        }
        if (!s.inComment && s.inLiteral && !escaped) {
          outLine += CLOSE;
          s.inLiteral = false;
        }
        if (s.literalOpening) {
          s.literalOpening = false;
          s.inLiteral = true;
        }
        break;
      }

      case CharClass::HASH:
        flush();
        if (!quiet) {
          outLine += OPEN_KEYWORD.view();
          outLine += '#';
          outLine += CLOSE;
        } else {
          outLine += '#';
        }
        break;

      case CharClass::OTHER:
        flush();
        outLine += c;
        break;
    }
  }

  if (s.inNumber && !s.inWord) {
    outLine += CLOSE;
    s.inNumber = false;
  }
  flush();
  if (s.inLineComment) {
    outLine += CLOSE;
    s.inLineComment = false;
    s.inComment = false;
  }
}

std::string ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords) {
  std::string outLine;
  ScanLine(state, line, keywords, outLine);
  return outLine;
}

}  // namespace javapage
