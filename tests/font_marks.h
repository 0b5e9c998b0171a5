// Expected scanner output written with short marks for the font tags.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "format/palette.h"

namespace javapage {

/// `text` with each mark replaced by its tag in `marks`.
inline std::string Replaced(std::string text,
                            const std::pair<std::string_view, std::string> (&marks)[7]) {
  for (const auto& [mark, tag] : marks) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
      text.replace(at, mark.size(), tag);
      at += tag.size();
    }
  }
  return text;
}

/// `text` with each mark replaced by its classic tag: {B} keyword or hash,
/// {R} literal, {G} comment, {P} number, {M} operator, {O} annotation, {/}
/// close.
inline std::string Tags(std::string text) {
  return Replaced(std::move(text), {
                                       {"{B}", std::string(FontOpen(BLUE))},
                                       {"{R}", std::string(FontOpen(RED))},
                                       {"{G}", std::string(FontOpen(GREEN))},
                                       {"{P}", std::string(FontOpen(PURPLE))},
                                       {"{M}", std::string(FontOpen(MAROON))},
                                       {"{O}", std::string(FontOpen(OLIVE))},
                                       {"{/}", std::string(FontClose())},
                                   });
}

/// The same marks replaced by the site format's spans.
inline std::string Spans(std::string text) {
  return Replaced(std::move(text), {
                                       {"{B}", "<span class=k>"},
                                       {"{R}", "<span class=s>"},
                                       {"{G}", "<span class=c>"},
                                       {"{P}", "<span class=n>"},
                                       {"{M}", "<span class=o>"},
                                       {"{O}", "<span class=a>"},
                                       {"{/}", "</span>"},
                                   });
}

}  // namespace javapage
