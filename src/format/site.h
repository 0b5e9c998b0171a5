// The site format: HTML5 elements whose classes the stylesheet colours,
// each line an element of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/format.h"
#include "format/site_text.h"
#include "util/out_buffer.h"

namespace javapage {

/// Spans with one-letter classes: k keyword and '#', s string, character
/// literal and text block, c comment, n number, o operator, a annotation.
struct SiteFormat {
  static constexpr Format ID = Format::SITE;
  static constexpr OpenTags OPEN = {
      "",
      "",
      "<span class=k>",
      "<span class=s>",
      "<span class=c>",
      "<span class=n>",
      "<span class=o>",
      "<span class=a>",
      "<span class=k>",
  };
  static constexpr std::string_view CLOSE = "</span>";
  static constexpr std::size_t TAGS_ROOM = LongestTag(OPEN) + CLOSE.size();
};

/// Lines of a site page come in blocks of this many, each an element that
/// the browser may leave unlaid while it is out of view.
inline constexpr std::uint64_t SITE_BLOCK_LINES = 100;

/// Appends what opens line `number` (from 1) of a site page: its anchor
/// `<a id=L42></a>`, whose number the stylesheet draws, after the close of
/// the last block and the open of the next when the line starts a block:
/// `<span class=b>` for line 1, `</span><span class=b>` for line 101, whose
/// anchor then sets the number: `<a id=L101 style="counter-set:line 101">`. The line's code follows; the last block ends
/// with SITE_BLOCK_END.
void AppendSiteLineStart(OutBuffer& out, std::uint64_t number);

/// What closes the last block of a page of one or more lines.
inline constexpr std::string_view SITE_BLOCK_END = "</span>";

/// Rewrites what `out` holds from `from`, markup written from the source
/// text `source`, as AppendSiteText reads it in `charset`, when the source
/// needs it (NeedsSiteText; markup adds only ASCII); `scratch` holds it
/// meanwhile.
void RecodeSiteText(OutBuffer& out, std::size_t from, std::string_view source,
                    SourceCharset charset, OutBuffer& scratch);

/// Ends a site line in `line` whose code, from `codeStart`, was written
/// from the source line `source`: the code recoded (RecodeSiteText). A line
/// has no element of its own: its anchor starts it, its line end ends it.
inline void EndSiteLine(OutBuffer& line, std::size_t codeStart, std::string_view source,
                        SourceCharset charset, OutBuffer& scratch) {
  RecodeSiteText(line, codeStart, source, charset, scratch);
}

}  // namespace javapage
