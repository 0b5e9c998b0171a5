// Checks shared by the fuzz targets: what every output line must keep of
// its source line.
#pragma once

#include <string>
#include <string_view>

#include "highlight/scanner.h"

namespace javapage::fuzz {

/// Stops the fuzzer with `what` when `ok` is false: a finding.
void Require(bool ok, const char* what);

/// Follows the font tags of a whole run, line after line.
class MarkupCheck {
 public:
  /// Checks one output line: only the five colours' opening tags and the
  /// closing tag, only the four entities, no bare & < > " and no LF; a tag
  /// never closes more fonts than are open. Returns the line with every tag
  /// removed and every entity decoded, which must be the source line.
  std::string Strip(std::string_view outLine);

  /// The fonts open after the lines checked so far.
  int openFonts() const { return openFonts_; }

 private:
  int openFonts_ = 0;
};

/// Scans `line` with the keywords and requires of the result: the source line comes back
/// byte for byte from it; it holds one line; the fonts left open match the
/// state's flags; and it does not depend on what `outLine` held before.
void ScanAndCheck(ScanState& state, std::string_view line, MarkupCheck& markup);

}  // namespace javapage::fuzz
