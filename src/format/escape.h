// The one escaping of text into markup, for element text and attribute
// values alike.
#pragma once

#include <string>
#include <string_view>

#include "util/out_buffer.h"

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

/// Appends `text` with & < > " written as their entities.
inline void AppendHtmlEscaped(OutBuffer& out, std::string_view text) {
  for (char c : text) {
    const std::string_view entity = Entity(c);
    if (entity.empty()) {
      out.Append(c);
    } else {
      out.Append(entity);
    }
  }
}

/// Returns `text` with & < > " written as &amp; &lt; &gt; &quot;, so a file
/// name or a background cannot change the page's markup; every other byte
/// stays as it is.
inline std::string EscapeMarkup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const std::string_view entity = Entity(c);
    if (entity.empty()) {
      escaped += c;
    } else {
      escaped += entity;
    }
  }
  return escaped;
}

}  // namespace javapage
