#include "highlight/tokens.h"

#include <string>
#include <vector>

#include "highlight/modern_scanner-inl.h"

namespace javapage {
namespace {

constexpr int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

/// The end of the Unicode escape whose backslash is at `i`, or 0: a
/// backslash after an even number of backslashes, one or more 'u', four
/// hex digits. `value` is set to the code unit.
std::size_t EscapeEnd(std::string_view line, std::size_t i, unsigned& value) {
  std::size_t before = 0;
  while (before < i && line[i - 1 - before] == '\\') ++before;
  if (before % 2 != 0) return 0;
  std::size_t j = i + 1;
  if (j == line.size() || line[j] != 'u') return 0;
  while (j < line.size() && line[j] == 'u') ++j;
  if (line.size() - j < 4) return 0;
  value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int digit = HexValue(line[j + k]);
    if (digit < 0) return 0;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return j + 4;
}

/// Hands the tokens of the translated line to `next` as the source bytes
/// they came from.
class SourceRanges final : public TokenSink {
 public:
  SourceRanges(std::string_view line, const std::vector<std::size_t>& from, TokenSink& next)
      : line_(line), from_(from), next_(next) {}

  void Add(Token kind, std::string_view text) override {
    const std::size_t start = from_[at_];
    at_ += text.size();
    const std::size_t end = from_[at_];
    if (end > start) next_.Add(kind, line_.substr(start, end - start));
  }

 private:
  std::string_view line_;
  const std::vector<std::size_t>& from_;
  TokenSink& next_;
  std::size_t at_ = 0;  // the translated bytes handed on so far
};

}  // namespace

bool HasUnicodeEscape(std::string_view line) {
  for (std::size_t i = line.find("\\u"); i != std::string_view::npos; i = line.find("\\u", i + 1)) {
    unsigned value;
    if (EscapeEnd(line, i, value) != 0) return true;
  }
  return false;
}

void TranslateEscapes(std::string_view line, std::string& out, std::vector<std::size_t>* from) {
  for (std::size_t i = 0; i < line.size();) {
    unsigned value = 0;
    const std::size_t end = line[i] == '\\' ? EscapeEnd(line, i, value) : 0;
    if (end == 0) {
      out += line[i];
      if (from != nullptr) from->push_back(i);
      ++i;
      continue;
    }
    char bytes[3];
    std::size_t size = 1;
    if (value == '\n') {
      bytes[0] = '\r';
    } else if (value < 0x80) {
      bytes[0] = static_cast<char>(value);
    } else if (value < 0x800) {
      bytes[0] = static_cast<char>(0xC0 | value >> 6);
      bytes[1] = static_cast<char>(0x80 | (value & 0x3F));
      size = 2;
    } else {
      bytes[0] = static_cast<char>(0xE0 | value >> 12);
      bytes[1] = static_cast<char>(0x80 | (value >> 6 & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (value & 0x3F));
      size = 3;
    }
    out.append(bytes, size);
    if (from != nullptr) from->insert(from->end(), size, i);
    i = end;
  }
}

void ScanTokensModern(ModernScanState& state, std::string_view line, TokenSink& sink) {
  if (!HasUnicodeEscape(line)) {
    LineScan<false, TokenOutput>(state, line, nullptr, &sink).Run();
    return;
  }
  // The line as javac reads it, each translated byte knowing the source
  // byte it came from.
  std::string translated;
  std::vector<std::size_t> from;
  translated.reserve(line.size());
  from.reserve(line.size() + 1);
  TranslateEscapes(line, translated, &from);
  from.push_back(line.size());
  SourceRanges ranges(line, from, sink);
  LineScan<false, TokenOutput>(state, translated, nullptr, &ranges).Run();
}

}  // namespace javapage
