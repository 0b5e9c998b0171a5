// One source's page, for both modes: the fixed frame around the scanned
// lines, from a source of lines into a sink of lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "format/escape.h"
#include "format/format.h"
#include "format/site_text.h"
#include "highlight/keywords.h"
#include "page/line_writer.h"
#include "page/text_reader.h"

namespace javapage {

/// The rules a page's lines are coloured by.
enum class Syntax { CLASSIC, MODERN };

/// How a page is made, beyond its source, title and background.
struct PageOptions {
  bool lineNumbers = false;  ///< each line opens with its anchor and number (classic format)
  Syntax syntax = Syntax::CLASSIC;
  std::string charset;              ///< classic format: declared in a META line when not empty
  Format format = Format::CLASSIC;  ///< the markup of the lines (the frame is the caller's)
  /// Site format: how every source is read; none: each source as UTF-8
  /// when it is valid UTF-8, else as windows-1252.
  std::optional<SourceCharset> sourceCharset;
  /// Classic format declaring UTF-8: the source holds bidirectional
  /// controls, and the head says so.
  bool bidiControls = false;
};

/// True when `charset`, as --charset gave it to the classic format, names
/// UTF-8: such a page shows bidirectional controls as their code points
/// (see AppendBidiPicture), never as themselves.
bool DeclaresUtf8(std::string_view charset);

/// The line the classic head adds after its heading when the source holds
/// bidirectional controls.
inline constexpr std::string_view CLASSIC_BIDI_NOTICE =
    "<P><STRONG>This source holds bidirectional control characters, which can make code look "
    "other than it reads to the compiler; each is shown as its code point, "
    "\xE2\x9F\xA8U+202E\xE2\x9F\xA9, and not applied.</STRONG></P>";

/// Writes "<HTML>", "<HEAD>", the META line of `charset` when it is not
/// empty, the title (escaped) and "</HEAD>": the start shared by pages and
/// index pages.
void WriteHtmlHead(LineSink& out, std::string_view title, std::string_view charset);

/// Writes the BODY line: `<BODY >`, or `<BODY BACKGROUND="...">` with
/// `background` escaped when it is not empty.
void WriteBodyStart(LineSink& out, std::string_view background);

/// Writes the opening lines: title, heading, the "Modified: " script, the
/// rule and the opening of the preformatted block. An empty `background`
/// gives `<BODY >`; an empty `charset` adds no META line; `bidiNotice` adds
/// CLASSIC_BIDI_NOTICE after the heading.
void WritePageHead(LineSink& out, std::string_view title, std::string_view background,
                   std::string_view charset = {}, bool bidiNotice = false);

/// Writes the three closing lines.
void WritePageFoot(LineSink& out);

/// Appends the anchor and number that open line `number` (from 1) when
/// lines are numbered: `<A NAME="L42">   42</A> `, the number right-aligned
/// in five columns or as wide as it is.
void AppendLineNumber(OutBuffer& out, std::uint64_t number);

/// Writes every line of `reader` into `out`, scanned by the chosen rules
/// (state carried from line to line) in the chosen format, and returns the
/// number of source lines.
/// - Classic format: today's lines; with line numbers and the classic
///   rules, the fonts open at a line's start are closed before its anchor
///   and opened again after it, the line's own text unchanged.
/// - Site format: each line `<span id=L42><a href=#L42 aria-label="line 42"
///   tabindex=-1></a>` + code + `</span>`, every span closed within its
///   line whichever rules coloured it, its text made valid UTF-8 from
///   `charset` (see AppendSiteText).
/// - Classic format declaring UTF-8 (`options.charset`): each bidirectional
///   control as AppendBidiPicture shows it.
/// Under the modern rules a UTF-8 byte-order mark that starts the source
/// is copied as plain text and the scan starts after it.
/// Throws ReadError and bad_alloc as TextReader does; what was written by
/// then stays written.
std::uint64_t WritePageLines(TextReader& reader, LineSink& out, const PageOptions& options,
                             const KeywordTable& keywords,
                             SourceCharset charset = SourceCharset::UTF8);

/// Writes the whole page of `reader`'s lines into `out`: head, the lines
/// as WritePageLines writes them, foot. Returns the number of source lines.
std::uint64_t WritePage(TextReader& reader, LineSink& out, std::string_view title,
                        std::string_view background, const PageOptions& options,
                        const KeywordTable& keywords, SourceCharset charset = SourceCharset::UTF8);

}  // namespace javapage
