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

/// Appends what comes before line `number` (from 1) of a site page: the
/// open of the first block (`<span class=b>`) before line 1, the close of a
/// block and the open of the next before each line that starts one (line
/// 101: `</span><span class=b>`), else nothing. The line's code follows,
/// then EndSiteLine; the last block ends with SITE_BLOCK_END.
void AppendSiteLineStart(OutBuffer& out, std::uint64_t number);

/// What closes the last block of a page of one or more lines.
inline constexpr std::string_view SITE_BLOCK_END = "</span>";

/// Gives line `number`, whose code `out` holds from `from`, its id `L42`:
/// on the line's first element of a token (`<span id=L42 class=k>`), else
/// on an empty anchor before its code (`<a id=L42></a>`). The stylesheet
/// draws the line's number and its mark from that element, at the line's
/// start wherever the element stands. A line that starts a block after the
/// first sets the number the last block reached, a block being a scope of
/// counters of its own: `style="counter-set:line 101"`.
void PlaceSiteLineId(OutBuffer& out, std::size_t from, std::uint64_t number);

/// Rewrites what `out` holds from `from`, markup written from the source
/// text `source`, as AppendSiteText reads it in `charset`, when the source
/// needs it (NeedsSiteText; markup adds only ASCII); `scratch` holds it
/// meanwhile.
void RecodeSiteText(OutBuffer& out, std::size_t from, std::string_view source,
                    SourceCharset charset, OutBuffer& scratch);

/// Joins each run of operators that follow each other with nothing between
/// (`<span class=o>(</span><span class=o>)</span>`) into one element
/// (`<span class=o>()</span>`) in what `out` holds from `from`: the same
/// text in the same colour, with fewer elements for the browser to build.
void JoinOperatorRuns(OutBuffer& out, std::size_t from);

/// Ends site line `number` in `line` whose code, from `codeStart`, was
/// written from the source line `source`: the code recoded
/// (RecodeSiteText), its operator runs joined (JoinOperatorRuns), its id
/// placed (PlaceSiteLineId). A line has no element of its own: its line end
/// ends it.
inline void EndSiteLine(OutBuffer& line, std::size_t codeStart, std::string_view source,
                        SourceCharset charset, OutBuffer& scratch, std::uint64_t number) {
  RecodeSiteText(line, codeStart, source, charset, scratch);
  JoinOperatorRuns(line, codeStart);
  PlaceSiteLineId(line, codeStart, number);
}

}  // namespace javapage
