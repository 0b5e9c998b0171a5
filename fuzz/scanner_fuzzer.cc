// The scanner over a sequence of lines (the input split at LF), its state
// carried from line to line as in a run.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "highlight/scanner.h"
#include "line_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace javapage;

  std::string_view rest(reinterpret_cast<const char*>(data), size);
  fuzz::RunCheck run;
  for (;;) {
    const std::size_t lf = rest.find('\n');
    run.Line(rest.substr(0, lf));
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  return 0;
}
