// Checks shared by the fuzz targets: what every output line must keep of
// its source line.
#pragma once

#include <string>
#include <string_view>

#include "highlight/scanner.h"
#include "util/out_buffer.h"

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

/// Scans lines in order as a run does (one state, one buffer kept for all
/// lines) and requires of each result: the source line comes back byte for
/// byte from it; it holds one line; the fonts left open match the state's
/// flags; and every form of ScanLine gives the same, whatever its buffer
/// held before.
class RunCheck {
 public:
  void Line(std::string_view line);

 private:
  ScanState state_;
  OutBuffer outLine_;
  MarkupCheck markup_;
};

}  // namespace javapage::fuzz
