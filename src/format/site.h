// The site format: HTML5 elements whose classes the stylesheet colours,
// each line an element of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/format.h"
#include "util/out_buffer.h"

namespace javapage {

/// Spans with one-letter classes: k keyword and '#', s string, character
/// literal and text block, c comment, n number, o operator, a annotation.
struct SiteFormat {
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

/// The fonts a run of classic-format lines leaves open, innermost last, as
/// a browser follows them: the classic scanner may leave fonts open across
/// lines and nest them (`1a//x`). With it the same lines can be written
/// so that each stands alone.
class FontStack {
 public:
  /// Appends `classicLine`, a line in the classic format (FONT tags of the
  /// palette, the entities, no other '<'), in the site format: the fonts
  /// open before it reopened as spans, each FONT tag as the span of its
  /// kind, a close with nothing open left out, and every span still open
  /// closed at its end. Updates the stack as Follow does.
  void AppendAsSite(std::string_view classicLine, OutBuffer& out);

  /// Follows the tags of `classicLine` without writing.
  void Follow(std::string_view classicLine);

  /// Appends a classic closing tag for each open font.
  void AppendClassicCloses(OutBuffer& out) const;

  /// Appends the classic opening tags of the open fonts, outermost first.
  void AppendClassicOpens(OutBuffer& out) const;

  /// The number of fonts open.
  std::size_t depth() const { return depth_; }

 private:
  /// Reads the tag at `tag` (its '<'): pushes or pops, returns its size
  /// and sets `kind` and `opens`.
  std::size_t Tag(std::string_view tag, Token& kind, bool& opens) const;
  void Push(Token kind);
  bool Pop();

  static constexpr std::size_t ROOM = 15;
  std::array<Token, ROOM> kinds_{};
  std::size_t depth_ = 0;  // may exceed ROOM: those deeper are not remembered
};

}  // namespace javapage
