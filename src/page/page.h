// One source's page, for both modes: the fixed frame around the scanned
// lines, from a source of lines into a sink of lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "highlight/keywords.h"
#include "page/line_writer.h"
#include "page/text_reader.h"

namespace javapage {

/// The rules a page's lines are coloured by.
enum class Syntax { CLASSIC, MODERN };

/// The markup a page is written in: HTML 3.2 font tags as ever, or the
/// site's HTML5 page with classes, line elements and a stylesheet.
enum class Format { CLASSIC, SITE };

/// How a page is made, beyond its source, title and background.
struct PageOptions {
  bool lineNumbers = false;  ///< each line opens with its anchor and number
  Syntax syntax = Syntax::CLASSIC;
  std::string charset;  ///< CLASSIC: declared in a META line when not empty
  Format format = Format::CLASSIC;
  /// SITE: how sources are read ("utf-8", "windows-1252" or "iso-8859-1");
  /// empty: each source as UTF-8 when it is valid UTF-8, else windows-1252.
  std::string sourceCharset;
};

/// Returns `text` with & < > " written as &amp; &lt; &gt; &quot;, so a file
/// name or a background cannot change the page's markup; every other byte
/// stays as it is.
std::string EscapeMarkup(std::string_view text);

/// Writes "<HTML>", "<HEAD>", the META line of `charset` when it is not
/// empty, the title (escaped) and "</HEAD>": the start shared by pages and
/// index pages.
void WriteHtmlHead(LineSink& out, std::string_view title, std::string_view charset);

/// Writes the BODY line: `<BODY >`, or `<BODY BACKGROUND="...">` with
/// `background` escaped when it is not empty.
void WriteBodyStart(LineSink& out, std::string_view background);

/// Writes the opening lines: title, heading, the "Modified: " script, the
/// rule and the opening of the preformatted block. An empty `background`
/// gives `<BODY >`; an empty `charset` adds no META line.
void WritePageHead(LineSink& out, std::string_view title, std::string_view background,
                   std::string_view charset = {});

/// Writes the three closing lines.
void WritePageFoot(LineSink& out);

/// Appends the anchor and number that open line `number` (from 1) when
/// lines are numbered: `<A NAME="L42">   42</A> `, the number right-aligned
/// in five columns or as wide as it is.
void AppendLineNumber(OutBuffer& out, std::uint64_t number);

/// Writes the whole page of `reader`'s lines into `out`: head, every line
/// scanned by the chosen rules (state carried from line to line), foot.
/// Returns the number of source lines. Throws ReadError and bad_alloc as
/// TextReader does; what was written by then stays written.
std::uint64_t WritePage(TextReader& reader, LineSink& out, std::string_view title,
                        std::string_view background, const PageOptions& options,
                        const KeywordTable& keywords);

}  // namespace javapage
