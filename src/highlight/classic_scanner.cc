#include "highlight/classic_scanner.h"

#include "format/classic.h"
#include "highlight/classic_scanner-inl.h"

namespace javapage {

template <>
void ScanLineIn<ClassicFormat>(ScanState& state, std::string_view line,
                               const KeywordTable& keywords, OutBuffer& outLine) {
  ScanLineWith<ClassicFormat>(state, line, keywords, outLine);
}

template <>
void ScanLineByteByByte<ClassicFormat>(ScanState& state, std::string_view line,
                                       const KeywordTable& keywords, OutBuffer& outLine) {
  ScanByteByByteWith<ClassicFormat>(state, line, keywords, outLine);
}

void ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords,
              std::string& outLine) {
  OutBuffer out;
  ScanLine(state, line, keywords, out);
  outLine += out.view();
}

std::string ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords) {
  std::string outLine;
  ScanLine(state, line, keywords, outLine);
  return outLine;
}

}  // namespace javapage
