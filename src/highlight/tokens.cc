/*
 * Runs the modern line scan template with a token sink as its output.
 */
#include "highlight/tokens.h"

#include "highlight/modern_scanner-inl.h"

namespace javapage {

void ScanTokensModern(ModernScanState& state, std::string_view line, TokenSink& sink) {
  LineScan<false, TokenOutput>(state, line, nullptr, &sink).Run();
}

}  // namespace javapage
