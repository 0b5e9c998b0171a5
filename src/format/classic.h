// The classic format: HTML 3.2 FONT tags in the palette's colours.
#pragma once

#include <string_view>

#include "format/format.h"
#include "format/palette.h"

namespace javapage {

/// FONT tags: keywords and '#' BLUE, literals RED, comments GREEN, numbers
/// PURPLE, operators MAROON, annotations OLIVE.
struct ClassicFormat {
  static constexpr Format ID = Format::CLASSIC;
  // The opening tags from the palette, each held once.
  static constexpr FontTag KEYWORD = FontOpen(BLUE);
  static constexpr FontTag LITERAL = FontOpen(RED);
  static constexpr FontTag COMMENT = FontOpen(GREEN);
  static constexpr FontTag NUMBER = FontOpen(PURPLE);
  static constexpr FontTag OPERATOR = FontOpen(MAROON);
  static constexpr FontTag ANNOTATION = FontOpen(OLIVE);
  static constexpr OpenTags OPEN = {
      "",
      "",
      KEYWORD.view(),
      LITERAL.view(),
      COMMENT.view(),
      NUMBER.view(),
      OPERATOR.view(),
      ANNOTATION.view(),
      KEYWORD.view(),
  };
  static constexpr std::string_view CLOSE = FontClose();
  static constexpr std::size_t TAGS_ROOM = LongestTag(OPEN) + CLOSE.size();
};

}  // namespace javapage
