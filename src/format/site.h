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

/// Appends what opens line `number` (from 1) of a site page:
/// `<span id=L42><a href=#L42 aria-label="line 42" tabindex=-1></a>`. The
/// line's code follows, then SITE_LINE_END.
void AppendSiteLineStart(OutBuffer& out, std::uint64_t number);

/// What closes a site page's line element.
inline constexpr std::string_view SITE_LINE_END = "</span>";

/// Rewrites what `out` holds from `from`, markup written from the source
/// text `source`, as AppendSiteText reads it in `charset`, when the source
/// needs it (NeedsSiteText; markup adds only ASCII); `scratch` holds it
/// meanwhile.
void RecodeSiteText(OutBuffer& out, std::size_t from, std::string_view source,
                    SourceCharset charset, OutBuffer& scratch);

/// Ends a site line in `line` whose code, from `codeStart`, was written
/// from the source line `source`: the code recoded (RecodeSiteText), then
/// SITE_LINE_END.
inline void EndSiteLine(OutBuffer& line, std::size_t codeStart, std::string_view source,
                        SourceCharset charset, OutBuffer& scratch) {
  RecodeSiteText(line, codeStart, source, charset, scratch);
  line.Append(SITE_LINE_END);
}

}  // namespace javapage
