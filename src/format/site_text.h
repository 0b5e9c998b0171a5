// The text of a site page's lines as UTF-8 that HTML allows: the bytes a
// source holds, read in its character set.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/out_buffer.h"

namespace javapage {

/// How a source's bytes are read for a site page.
enum class SourceCharset : std::uint8_t { UTF8, WINDOWS_1252, ISO_8859_1 };

/// The charset a source is read in: `asked` when there is one, else UTF-8
/// when the source is valid UTF-8, else windows-1252.
constexpr SourceCharset CharsetToRead(std::optional<SourceCharset> asked, bool validUtf8) {
  if (asked) return *asked;
  return validUtf8 ? SourceCharset::UTF8 : SourceCharset::WINDOWS_1252;
}

/// True when `text` is well-formed UTF-8: no overlong form, no surrogate,
/// nothing above U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view text);

/// Tells whether a stream of bytes, given in pieces cut anywhere, is valid
/// UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
class Utf8Check {
 public:
  /// Reads the next piece; stops looking once the bytes are invalid.
  void Feed(std::string_view bytes);

  /// True once the bytes so far cannot be valid UTF-8, whatever follows.
  bool failed() const { return failed_; }

  /// True when the bytes fed are valid UTF-8, as a whole.
  bool valid() const { return !failed_ && need_ == 0; }

 private:
  bool failed_ = false;
  int need_ = 0;              // continuation bytes still to come
  unsigned char low_ = 0x80;  // the range the next continuation byte must lie in
  unsigned char high_ = 0xBF;
};

/// True when `bytes` is the UTF-8 form of a bidirectional control
/// (U+202A to U+202E, U+2066 to U+2069), which would reorder the text that
/// follows it as a browser shows it.
bool IsBidiControl(std::string_view bytes);

/// Appends the visible stand-in of the bidirectional control `control` (its
/// 3 bytes): its code point between angle brackets, `⟨U+202E⟩`, which
/// reorders nothing.
void AppendBidiPicture(std::string_view control, OutBuffer& out);

/// Tells whether a stream of bytes, given in pieces cut anywhere, holds the
/// UTF-8 form of a bidirectional control (see IsBidiControl), whatever else
/// it holds.
class BidiCheck {
 public:
  void Feed(std::string_view bytes);
  bool found() const { return found_; }

 private:
  bool found_ = false;
  char tail_[2] = {};  // the last bytes fed, which a control may start in
  int kept_ = 0;
};

/// True when `text` (a source line, or its markup: the markup adds only
/// ASCII that needs nothing) holds a byte that AppendSiteText may change: a
/// control byte HTML forbids (C0 but tab, LF, form feed and CR; DEL), in a
/// UTF-8 source the lead byte 0xC2 or 0xE2 (of a C1 or bidirectional control), or any byte
/// 0x80 and above in the two single-byte charsets. Sixteen bytes at a time.
bool NeedsSiteText(std::string_view text, SourceCharset charset);

/// Appends `markup` (a line's markup, whose tags and entities are ASCII)
/// as valid UTF-8 text: each forbidden control byte as its control picture
/// (U+2400 + byte, U+2421 for DEL); a C1 control as U+FFFD; in UTF-8, a
/// bidirectional control as AppendBidiPicture shows it; in windows-1252
/// and iso-8859-1, each byte 0x80 and above as its character: 0xA0 to 0xFF
/// as U+00A0 to U+00FF, 0x80 to 0x9F by the WHATWG windows-1252 table for
/// both (as browsers read either label), its five undefined bytes (0x81,
/// 0x8D, 0x8F, 0x90, 0x9D) as U+FFFD, since HTML text allows no C1 control.
void AppendSiteText(std::string_view markup, SourceCharset charset, OutBuffer& out);

}  // namespace javapage
