// The formats a scanner's runs are written in, and what each one puts
// around a run of a kind.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "format/token.h"

namespace javapage {

/// The markup of a page's lines: the classic FONT tags, or the site's
/// HTML5 elements with classes.
enum class Format : std::uint8_t { CLASSIC, SITE };

/// The opening tag of each kind of run (empty for the plain kinds), by
/// Token value.
using OpenTags = std::array<std::string_view, 9>;

/// The longest of `tags`.
constexpr std::size_t LongestTag(const OpenTags& tags) {
  std::size_t longest = 0;
  for (std::string_view tag : tags) longest = std::max(longest, tag.size());
  return longest;
}

/// The opening tag of a run of `kind` in `FORMAT`: empty for PLAIN and NAME.
template <class FORMAT>
constexpr std::string_view OpenTag(Token kind) {
  return FORMAT::OPEN[static_cast<std::size_t>(kind)];
}

/// True for the kinds a format colours.
constexpr bool IsColoured(Token kind) { return kind != Token::PLAIN && kind != Token::NAME; }

}  // namespace javapage
