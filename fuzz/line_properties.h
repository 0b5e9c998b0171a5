// Checks shared by the fuzz targets: what every output line must keep of
// its source line.
#pragma once

#include <string>
#include <string_view>

#include "highlight/modern_scanner.h"
#include "highlight/classic_scanner.h"
#include "util/out_buffer.h"

namespace javapage::fuzz {

/// Stops the fuzzer with `what` when `ok` is false: a finding.
void Require(bool ok, const char* what);

/// Which scanner's output a check reads.
enum class Rules { CLASSIC, MODERN };

/// Follows the font tags of a whole run, line after line.
class MarkupCheck {
 public:
  explicit MarkupCheck(Rules rules = Rules::CLASSIC) : rules_(rules) {}

  /// Checks one output line: only the scanner's opening tags (the five
  /// colours, and OLIVE for the Java rules) and the closing tag, only the
  /// four entities, no bare & < > " and no LF; a tag never closes more
  /// fonts than are open; under the Java rules no font opens inside
  /// another and none is empty. Returns the line with every tag removed
  /// and every entity decoded, which must be the source line.
  std::string Strip(std::string_view outLine);

  /// The fonts open after the lines checked so far.
  int openFonts() const { return openFonts_; }

 private:
  Rules rules_;
  int openFonts_ = 0;
  std::size_t openedAt_ = 0;  // the source bytes decoded when the last font opened
};

/// Scans lines in order as a run does (one state, one buffer kept for all
/// lines) and requires of each result: it is the per-byte scan's, in
/// output and state; the source line comes back byte for byte from it; it
/// holds one line; the fonts left open match the state's flags; and every
/// form of ScanLine gives the same, whatever its buffer held before.
class RunCheck {
 public:
  void Line(std::string_view line);

 private:
  ScanState state_;
  OutBuffer outLine_;
  OutBuffer referenceLine_;
  MarkupCheck markup_;
};

/// The same for the Java-rules scanner, whose lines each stand alone: no
/// font is left open at a line end, and the plain per-byte form writes
/// what the fast one does.
class ModernRunCheck {
 public:
  void Line(std::string_view line);

 private:
  ModernScanState state_;
  ModernScanState fresh_;  // the state before the line being checked
  OutBuffer outLine_;
  MarkupCheck markup_{Rules::MODERN};
};

/// Feeds `input`, split at LF, line by line to one fresh `Check`.
template <class Check>
void CheckLines(std::string_view input) {
  Check run;
  for (;;) {
    const std::size_t lf = input.find('\n');
    run.Line(input.substr(0, lf));
    if (lf == std::string_view::npos) break;
    input.remove_prefix(lf + 1);
  }
}

}  // namespace javapage::fuzz
