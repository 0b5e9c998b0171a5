#include "page/source_page.h"

#include <chrono>
#include <thread>

#include "platform/fault_injection.h"

namespace javapage {

SourceFailure SourcePage::Open(const std::string& path, bool regularOnly) {
  path_ = path;
  if (source_.Open(path, regularOnly)) return {};
  return {SourceFailure::What::OPEN, path, source_.error()};
}

SourceFailure SourcePage::Write(LineSink& out, std::string_view title, std::string_view background,
                                const PageOptions& options, const KeywordTable& keywords) {
  lines_ = 0;
  bytes_ = 0;
  TextReader reader([this](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
    if (platform::FaultInjector::Stalls(path_, bytes_)) {
      while (!platform::Interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return -1;
    }
    const std::ptrdiff_t got = source_.Read(buffer, capacity);
    if (got > 0) bytes_ += static_cast<std::uint64_t>(got);
    return got;
  });
  try {
    lines_ = WritePage(reader, out, title, background, options, keywords);
  } catch (const ReadError&) {
    return {SourceFailure::What::READ, path_, source_.error()};
  }
  return {};
}

}  // namespace javapage
