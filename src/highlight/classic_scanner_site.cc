// The classic scan in the site format, in a file of its own (see
// classic_scanner-inl.h).
#include "format/site.h"
#include "highlight/classic_scanner-inl.h"
#include "highlight/classic_scanner.h"

namespace javapage {

template <>
void ScanLineIn<SiteFormat>(ScanState& state, std::string_view line, const KeywordTable& keywords,
                            OutBuffer& outLine) {
  ScanLineWith<SiteFormat>(state, line, keywords, outLine);
}

template <>
void ScanLineByteByByte<SiteFormat>(ScanState& state, std::string_view line,
                                    const KeywordTable& keywords, OutBuffer& outLine) {
  ScanByteByByteWith<SiteFormat>(state, line, keywords, outLine);
}

}  // namespace javapage
