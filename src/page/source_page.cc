#include "page/source_page.h"

namespace javapage {

SourceFailure SourcePage::Open(const std::string& path) {
  path_ = path;
  if (source_.Open(path)) return {};
  return {SourceFailure::What::OPEN, path, source_.error()};
}

SourceFailure SourcePage::Write(LineSink& out, std::string_view title, std::string_view background,
                                const PageOptions& options, const KeywordTable& keywords) {
  lines_ = 0;
  bytes_ = 0;
  TextReader reader([this](char* buffer, std::size_t capacity) {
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
