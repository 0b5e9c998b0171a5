// The classic format: HTML 3.2 FONT tags in the palette's colours.
#pragma once

#include <string_view>

#include "format/format.h"

namespace javapage {

/// FONT tags: keywords and '#' BLUE, literals RED, comments GREEN, numbers
/// PURPLE, operators MAROON, annotations OLIVE.
struct ClassicFormat {
  static constexpr OpenTags OPEN = {
      "",
      "",
      "<FONT COLOR=\"#0000FF\">",
      "<FONT COLOR=\"#FF0000\">",
      "<FONT COLOR=\"#008000\">",
      "<FONT COLOR=\"#800080\">",
      "<FONT COLOR=\"#800000\">",
      "<FONT COLOR=\"#808000\">",
      "<FONT COLOR=\"#0000FF\">",
  };
  static constexpr std::string_view CLOSE = "</FONT>";
  static constexpr std::size_t TAGS_ROOM = LongestTag(OPEN) + CLOSE.size();
};

}  // namespace javapage
