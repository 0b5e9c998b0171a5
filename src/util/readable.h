// Numbers as a person reads them: digits in groups, sizes and times in units.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace javapage {

/// `n` in decimal with a comma between groups of three digits: "134,900".
inline std::string GroupedDigits(std::uint64_t n) {
  const std::string digits = std::to_string(n);
  std::string grouped;
  grouped.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

/// `count` grouped, then `one` or `many`: "1 line", "134,900 lines".
inline std::string CountOf(std::uint64_t count, std::string_view one, std::string_view many) {
  return GroupedDigits(count) + ' ' + std::string(count == 1 ? one : many);
}

/// A size in bytes: "22 bytes" below a kilobyte, else with one decimal in
/// units of 1024: "4.7 MB" (4,959,543 bytes), "1.0 kB", "2.3 GB".
inline std::string ReadableSize(std::uint64_t bytes) {
  static constexpr struct {
    double size;
    const char* unit;
  } UNITS[] = {{1024.0 * 1024 * 1024, "GB"}, {1024.0 * 1024, "MB"}, {1024.0, "kB"}};
  for (const auto& unit : UNITS) {
    if (static_cast<double>(bytes) >= unit.size) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / unit.size,
                    unit.unit);
      return text;
    }
  }
  return CountOf(bytes, "byte", "bytes");
}

/// A time taken: whole milliseconds below a second ("45 ms"), seconds with
/// one decimal below a minute ("1.2 s"), then minutes and seconds ("2 min 5 s").
inline std::string ReadableDuration(std::chrono::nanoseconds took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  char text[48];
  if (ms < 1000) {
    std::snprintf(text, sizeof text, "%lld ms", static_cast<long long>(ms));
  } else if (ms < 59950) {
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ms) / 1000);
  } else {
    const long long s = (ms + 500) / 1000;
    std::snprintf(text, sizeof text, "%lld min %lld s", s / 60, s % 60);
  }
  return text;
}

}  // namespace javapage
