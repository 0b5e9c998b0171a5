// The site format: HTML5 elements whose classes the stylesheet colours,
// each line an element of its own.
#pragma once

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

}  // namespace javapage
