// The modern scanner's output as tokens: what each piece of a line is,
// with no markup, for passes that read a source's structure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/token.h"
#include "highlight/modern_scanner.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace javapage {

/// The modern scanner's tokens of one line, state carried as ScanLineModern carries it.
/// NAME is an identifier (a contextual word too, where it is no keyword); each
/// operator character is one OPERATOR token; an ANNOTATION is '@' with its
/// name and .name parts; STRING and COMMENT are the part of a literal or
/// comment on this line; PLAIN is the rest (blanks, '.', '?', '~', other
/// bytes), adjacent plain bytes in one token. A line with a Unicode escape
/// is read as javac reads it (see HasUnicodeEscape).
void ScanTokensModern(ModernScanState& state, std::string_view line, TokenSink& sink);

/// True when `line` holds a Unicode escape as javac reads one: a backslash
/// after an even number of backslashes, one or more 'u', four hex digits.
/// The modern scanner reads such a line as javac does, escapes translated
/// first (`'\u005c''` is one character literal, `\u000A` ends a `//`
/// comment), each token then written as the source bytes it came from.
bool HasUnicodeEscape(std::string_view line);

/// Appends `line` to `out` as javac reads it: each Unicode escape translated
/// (a line terminator as CR, which ends a comment or literal as a line end
/// does; a code unit from 0x80 as its UTF-8 form, an identifier's byte to the
/// scan); a translated backslash starts no escape of its own. With `from`,
/// appends for each byte appended the offset in `line` it came from. A
/// token's source bytes, as ScanTokensModern hands them on, translate to
/// the token that was read.
void TranslateEscapes(std::string_view line, std::string& out,
                      std::vector<std::size_t>* from = nullptr);

/// False when `line` holds no backslash, and so no Unicode escape: an
/// inline check sixteen bytes at a time, for the lines that keep the fast
/// path.
inline bool MayHaveUnicodeEscape(std::string_view line) {
  const char* const text = line.data();
  const std::size_t n = line.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; n - i > 16; i += 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, backslash))) return true;
    }
    // The last sixteen bytes, some of them seen already.
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n - 16));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(last, backslash)) != 0;
  }
#endif
  for (; i < n; ++i)
    if (text[i] == '\\') return true;
  return false;
}

}  // namespace javapage
