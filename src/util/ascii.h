// ASCII letter case, by byte value and without a locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace javapage {

/// `c` with an ASCII capital turned into its small letter; any other byte
/// unchanged.
constexpr unsigned char FoldAsciiCase(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

/// True when `a` and `b` are equal with ASCII letter case ignored; every
/// other byte must match exactly.
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiCase(static_cast<unsigned char>(a[i])) !=
        FoldAsciiCase(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

/// `text` with each ASCII capital turned into its small letter.
inline std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = static_cast<char>(FoldAsciiCase(static_cast<unsigned char>(c)));
  return lowered;
}

}  // namespace javapage
