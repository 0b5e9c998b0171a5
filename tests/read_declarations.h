// A source's declarations read from its text, as the declarations pass
// reads them, for the tests of what reads or uses them.
#pragma once

#include <string_view>

#include "highlight/declarations.h"

namespace javapage::testing {

/// Feeds `source`'s lines (split at '\n') to one reader.
inline Declarations ReadDeclarations(std::string_view source) {
  Declarations out;
  DeclarationReader reader;
  reader.Start(out);
  for (std::size_t at = 0;;) {
    const std::size_t end = source.find('\n', at);
    reader.AddLine(source.substr(at, end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return out;
}

}  // namespace javapage::testing
