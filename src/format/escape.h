// The one escaping of text into markup, for element text and attribute
// values alike.
#pragma once

#include <string_view>

namespace javapage {

/// The text a byte stands for in a page: its entity for & < > ", empty for
/// a byte that is copied as it is.
constexpr std::string_view Entity(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    default:
      return {};
  }
}

}  // namespace javapage
