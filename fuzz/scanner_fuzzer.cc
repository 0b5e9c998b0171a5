// The scanner over a sequence of lines (the input split at LF), its state
// carried from line to line as in a run.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "line_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  javapage::fuzz::CheckLines<javapage::fuzz::RunCheck>(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
