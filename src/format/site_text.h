// The text of a site page's lines as UTF-8 that HTML allows: the bytes a
// source holds, read in its character set.
#pragma once

#include <cstdint>
#include <string_view>

#include "util/out_buffer.h"

namespace javapage {

/// How a source's bytes are read for a site page.
enum class SourceCharset : std::uint8_t { UTF8, WINDOWS_1252, ISO_8859_1 };

/// True when `text` is well-formed UTF-8: no overlong form, no surrogate,
/// nothing above U+10FFFF, no sequence cut short.
bool IsValidUtf8(std::string_view text);

/// True when `markup` holds a byte that AppendSiteText would change: a
/// control byte HTML forbids (C0 but tab, LF, form feed and CR; DEL), a C1
/// control's UTF-8 form (0xC2 0x80 to 0x9F) in a UTF-8 source, or any byte
/// 0x80 and above in the two single-byte charsets. Sixteen bytes at a time.
bool NeedsSiteText(std::string_view markup, SourceCharset charset);

/// Appends `markup` (a line's markup, whose tags and entities are ASCII)
/// as valid UTF-8 text: each forbidden control byte as its control picture
/// (U+2400 + byte, U+2421 for DEL); a C1 control as U+FFFD; in windows-1252
/// and iso-8859-1, each byte 0x80 and above as its character: 0xA0 to 0xFF
/// as U+00A0 to U+00FF, 0x80 to 0x9F by the WHATWG windows-1252 table for
/// both (as browsers read either label), its five undefined bytes (0x81,
/// 0x8D, 0x8F, 0x90, 0x9D) as U+FFFD, since HTML text allows no C1 control.
void AppendSiteText(std::string_view markup, SourceCharset charset, OutBuffer& out);

}  // namespace javapage
