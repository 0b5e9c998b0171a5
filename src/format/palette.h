// The colour constants and the only two producers of font tags.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace javapage {

// A colour constant holds an HTML colour value with its double quotes, so
// the tag builder adds none. The sixteen named colours of HTML 3.2.
inline constexpr std::string_view BLACK = "\"#000000\"";
inline constexpr std::string_view BLUE = "\"#0000FF\"";
inline constexpr std::string_view AQUA = "\"#00FFFF\"";
inline constexpr std::string_view LIME = "\"#00FF00\"";
inline constexpr std::string_view FUCHSIA = "\"#FF00FF\"";
inline constexpr std::string_view RED = "\"#FF0000\"";
inline constexpr std::string_view YELLOW = "\"#FFFF00\"";
inline constexpr std::string_view WHITE = "\"#FFFFFF\"";
inline constexpr std::string_view NAVY = "\"#000080\"";
inline constexpr std::string_view TEAL = "\"#008080\"";
inline constexpr std::string_view GREEN = "\"#008000\"";
inline constexpr std::string_view PURPLE = "\"#800080\"";
inline constexpr std::string_view MAROON = "\"#800000\"";
inline constexpr std::string_view OLIVE = "\"#808000\"";
inline constexpr std::string_view GRAY = "\"#808080\"";
inline constexpr std::string_view SILVER = "\"#C0C0C0\"";

inline constexpr std::array<std::string_view, 16> Palette = {
    BLACK, BLUE, AQUA,  LIME,   FUCHSIA, RED,   YELLOW, WHITE,
    NAVY,  TEAL, GREEN, PURPLE, MAROON,  OLIVE, GRAY,   SILVER};

/// An opening font tag held by value: a fresh string that needs no
/// allocation, so tags can be computed once at compile time.
class FontTag {
 public:
  static constexpr std::string_view PREFIX = "<FONT COLOR=";
  static constexpr std::size_t COLOUR_SIZE = 9;
  static constexpr std::size_t SIZE = PREFIX.size() + COLOUR_SIZE + 1;

  explicit constexpr FontTag(std::string_view colour) {
    std::size_t n = 0;
    for (char c : PREFIX) text_[n++] = c;
    for (std::size_t i = 0; i < COLOUR_SIZE && i < colour.size(); ++i) text_[n++] = colour[i];
    text_[n++] = '>';
    size_ = n;
  }
  constexpr std::string_view view() const { return {text_.data(), size_}; }
  constexpr operator std::string_view() const { return view(); }

 private:
  std::array<char, SIZE> text_{};
  std::size_t size_ = 0;
};

/// Returns "<FONT COLOR=" + colour + ">"; with BLUE, `<FONT COLOR="#0000FF">`.
constexpr FontTag FontOpen(std::string_view colour) { return FontTag(colour); }

/// Returns "</FONT>".
constexpr std::string_view FontClose() { return "</FONT>"; }

}  // namespace javapage
