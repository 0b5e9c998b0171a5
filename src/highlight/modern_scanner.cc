/*
 * Runs a short-lived `LineScan` per source line, so only the caller's `state` links one line to
 * the next: pass lines in source order with the same `state`.
 */
#include "highlight/modern_scanner.h"

#include "format/classic.h"
#include "highlight/modern_scanner-inl.h"

namespace javapage {

template <>
void ScanLineModernIn<ClassicFormat>(ModernScanState& state, std::string_view line,
                                     OutBuffer& outLine) {
  LineScan<true, ClassicFormat>(state, line, &outLine, nullptr).Run();
}

void ScanLineModern(ModernScanState& state, std::string_view line, OutBuffer& outLine) {
  LineScan<true, ClassicFormat>(state, line, &outLine, nullptr).Run();
}

void ScanLineModernPlain(ModernScanState& state, std::string_view line, OutBuffer& outLine) {
  // `false` is the sole difference from `ScanLineModern`, so both share one scanner template.
  LineScan<false, ClassicFormat>(state, line, &outLine, nullptr).Run();
}

std::string ScanLineModern(ModernScanState& state, std::string_view line) {
  OutBuffer out;
  ScanLineModern(state, line, out);
  // The view points into the local `out`, so its bytes are copied before `out` is destroyed.
  return std::string(out.view());
}

}  // namespace javapage
