// The modern scan in the site format, in a file of its own (see
// modern_scanner-inl.h).
#include "format/site.h"
#include "highlight/modern_scanner-inl.h"

namespace javapage {

template <>
void ScanLineModernIn<SiteFormat>(ModernScanState& state, std::string_view line,
                                  OutBuffer& outLine) {
  LineScan<true, SiteFormat>(state, line, &outLine, nullptr).Run();
}

}  // namespace javapage
