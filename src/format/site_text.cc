#include "format/site_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace javapage {
namespace {

constexpr unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

/// True for the control bytes HTML text forbids.
constexpr bool IsForbiddenControl(unsigned char c) {
  return (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F;
}

/// What a byte does to the check: 1 forbidden control, 2 0xC2 or 0xE2 (the
/// lead byte in UTF-8 of a C1 control or of a bidirectional control), 4 any
/// byte 0x80 and above.
constexpr std::array<std::uint8_t, 256> MakeMarks() {
  std::array<std::uint8_t, 256> marks{};
  for (int c = 0; c < 256; ++c) {
    if (IsForbiddenControl(static_cast<unsigned char>(c))) marks[c] |= 1;
    if (c == 0xC2 || c == 0xE2) marks[c] |= 2;
    if (c >= 0x80) marks[c] |= 4;
  }
  return marks;
}

constexpr std::array<std::uint8_t, 256> MARKS = MakeMarks();

/// The windows-1252 characters of 0x80 to 0x9F; 0 for the five undefined.
constexpr std::array<char16_t, 32> WINDOWS_1252_HIGH = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr char32_t REPLACEMENT = 0xFFFD;

void AppendCodePoint(OutBuffer& out, char32_t c) {
  char bytes[4];
  std::size_t size;
  if (c < 0x80) {
    bytes[0] = static_cast<char>(c);
    size = 1;
  } else if (c < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | c >> 6);
    bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    size = 2;
  } else {
    bytes[0] = static_cast<char>(0xE0 | c >> 12);
    bytes[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    size = 3;
  }
  out.Append(std::string_view(bytes, size));
}

// The rule of a lead byte 0x80 and above: how many continuation bytes
// follow it and the range of the first; false when no character starts so.
bool Utf8Lead(unsigned char c, int& need, unsigned char& low, unsigned char& high) {
  low = 0x80;
  high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) low = 0xA0;   // no overlong form
    if (c == 0xED) high = 0x9F;  // no surrogate
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) low = 0x90;   // no overlong form
    if (c == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return false;
  }
  return true;
}

// The size of the valid UTF-8 character that starts at p[i] (a byte 0x80
// or above), or 0 when none does there.
std::size_t SequenceSize(const unsigned char* p, std::size_t i, std::size_t n) {
  int need = 0;
  unsigned char low, high;
  if (!Utf8Lead(p[i], need, low, high)) return 0;
  const auto size = static_cast<std::size_t>(need) + 1;
  if (n - i < size || p[i + 1] < low || p[i + 1] > high) return 0;
  for (std::size_t k = 2; k < size; ++k)
    if ((p[i + k] & 0xC0) != 0x80) return 0;
  return size;
}

}  // namespace

bool IsBidiControl(std::string_view bytes) {
  if (bytes.size() != 3 || Byte(bytes[0]) != 0xE2) return false;
  const unsigned char second = Byte(bytes[1]), third = Byte(bytes[2]);
  return (second == 0x80 && third >= 0xAA && third <= 0xAE) ||
         (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

void AppendBidiPicture(std::string_view control, OutBuffer& out) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  const char32_t code = (char32_t{Byte(control[0])} & 0x0F) << 12 |
                        (char32_t{Byte(control[1])} & 0x3F) << 6 | (Byte(control[2]) & 0x3F);
  char picture[] = "\xE2\x9F\xA8U+0000\xE2\x9F\xA9";  // U+27E8 ... U+27E9
  for (int k = 0; k < 4; ++k) picture[5 + 3 - k] = HEX[code >> (4 * k) & 0xF];
  out.Append(std::string_view(picture, sizeof picture - 1));
}

void BidiCheck::Feed(std::string_view bytes) {
  if (found_ || bytes.empty()) return;
  // The two bytes kept from the pieces before, and this one's first two.
  if (kept_ > 0) {
    std::string joined(tail_, kept_);
    joined.append(bytes.substr(0, 2));
    for (std::size_t i = 0; i + 3 <= joined.size() && i < static_cast<std::size_t>(kept_); ++i)
      found_ |= IsBidiControl(std::string_view(joined).substr(i, 3));
  }
  for (const char* at = bytes.data(); !found_;) {
    const std::size_t left = static_cast<std::size_t>(bytes.data() + bytes.size() - at);
    const void* lead = std::memchr(at, 0xE2, left);
    if (lead == nullptr) break;
    at = static_cast<const char*>(lead);
    const std::size_t rest = static_cast<std::size_t>(bytes.data() + bytes.size() - at);
    if (rest < 3) break;
    found_ = IsBidiControl(std::string_view(at, 3));
    ++at;
  }
  // Keep the last two bytes (with those before when this piece is short).
  std::string tail(tail_, kept_);
  tail.append(bytes);
  kept_ = static_cast<int>(std::min<std::size_t>(2, tail.size()));
  std::memcpy(tail_, tail.data() + tail.size() - kept_, kept_);
}

void Utf8Check::Feed(std::string_view bytes) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  while (at < end && !failed_) {
    if (need_ == 0) {
      // Runs of ASCII, eight bytes at a time.
      while (end - at >= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, at, 8);
        if (chunk & 0x8080808080808080u) break;
        at += 8;
      }
      if (at == end) break;
    }
    const auto b = static_cast<unsigned char>(*at++);
    if (need_ > 0) {
      if (b < low_ || b > high_) {
        failed_ = true;
        break;
      }
      low_ = 0x80;
      high_ = 0xBF;
      --need_;
    } else if (b >= 0x80 && !Utf8Lead(b, need_, low_, high_)) {
      failed_ = true;
    }
  }
}

bool IsValidUtf8(std::string_view text) {
  Utf8Check check;
  check.Feed(text);
  return check.valid();
}

bool NeedsSiteText(std::string_view markup, SourceCharset charset) {
  const char* const text = markup.data();
  const std::size_t n = markup.size();
  const std::uint8_t wanted = charset == SourceCharset::UTF8 ? 1 | 2 : 1 | 4;
  bool anyHigh = false;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i below = _mm_set1_epi8(0x1F);
  for (; n - i >= 16; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
    // Bytes up to 0x1F but the four allowed, and DEL.
    __m128i bad = _mm_cmpeq_epi8(_mm_min_epu8(x, below), x);
    __m128i allowed = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('\t')),
                                   _mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
    allowed = _mm_or_si128(allowed, _mm_cmpeq_epi8(x, _mm_set1_epi8('\f')));
    allowed = _mm_or_si128(allowed, _mm_cmpeq_epi8(x, _mm_set1_epi8('\r')));
    bad = _mm_or_si128(_mm_andnot_si128(allowed, bad), _mm_cmpeq_epi8(x, _mm_set1_epi8(0x7F)));
    const __m128i high =
        charset == SourceCharset::UTF8
            ? _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xC2))),
                           _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xE2))))
            : x;  // its high bit is its mark
    if (_mm_movemask_epi8(_mm_or_si128(bad, high)) != 0) return true;
    anyHigh |= _mm_movemask_epi8(x) != 0;
  }
#endif
  for (; i < n; ++i) {
    if (MARKS[Byte(text[i])] & wanted) return true;
    anyHigh |= Byte(text[i]) >= 0x80;
  }
  // Read as UTF-8 though it may not be (--charset=utf-8): an invalid byte
  // becomes U+FFFD, so the page stays valid.
  return charset == SourceCharset::UTF8 && anyHigh && !IsValidUtf8(markup);
}

void AppendSiteText(std::string_view markup, SourceCharset charset, OutBuffer& out) {
  const std::size_t n = markup.size();
  std::size_t done = 0;  // the bytes before it are written
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = Byte(markup[i]);
    if (IsForbiddenControl(c)) {
      out.Append(markup.substr(done, i - done));
      AppendCodePoint(out, c == 0x7F ? 0x2421 : 0x2400 + c);
      done = ++i;
    } else if (c >= 0x80 && charset != SourceCharset::UTF8) {
      out.Append(markup.substr(done, i - done));
      char32_t code = c;
      if (c < 0xA0) code = WINDOWS_1252_HIGH[c - 0x80] ? WINDOWS_1252_HIGH[c - 0x80] : REPLACEMENT;
      AppendCodePoint(out, code);
      done = ++i;
    } else if (c >= 0x80) {
      // UTF-8: a C1 control (C2 80 to C2 9F) or a byte of no valid
      // character becomes U+FFFD; any other character stays.
      const std::size_t size =
          SequenceSize(reinterpret_cast<const unsigned char*>(markup.data()), i, n);
      const bool bidi = size == 3 && IsBidiControl(markup.substr(i, 3));
      if (size != 0 && !bidi && !(c == 0xC2 && Byte(markup[i + 1]) <= 0x9F)) {
        i += size;
        continue;
      }
      out.Append(markup.substr(done, i - done));
      if (bidi) {
        AppendBidiPicture(markup.substr(i, 3), out);
      } else {
        AppendCodePoint(out, REPLACEMENT);
      }
      i += size == 0 ? 1 : size;
      done = i;
    } else {
      ++i;
    }
  }
  out.Append(markup.substr(done));
}

}  // namespace javapage
