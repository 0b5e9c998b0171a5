#include "page/source_page.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/fault_injection.h"

namespace javapage {
namespace {

constexpr std::size_t PASS_BLOCK = 64 << 10;  // bytes read at a time by the pre-pass

}  // namespace

SourceFailure SourcePage::Open(const std::string& path, bool regularOnly) {
  // Set before the attempt, as later failures and Read use it.
  path_ = path;
  if (source_.Open(path, regularOnly)) return {};
  return {SourceFailure::What::OPEN, path, source_.error()};
}

SourceFailure SourcePage::Write(LineSink& out, std::string_view title, std::string_view background,
                                const PageOptions& options, const KeywordTable& keywords) {
  lines_ = 0;
  bytes_ = 0;
  std::string held;
  bool fromHeld = false;
  PageOptions looked = options;
  // A page that declares UTF-8 shows bidirectional controls as their code
  // points, and says so at its head: the source is looked through first.
  if (DeclaresUtf8(options.charset)) {
    BidiCheck bidi;
    const SourceFailure failure = LookThrough(false, held, fromHeld, [&](std::string_view bytes) {
      bidi.Feed(bytes);
      return !bidi.found();
    });
    if (failure) return failure;
    looked.bidiControls = bidi.found();
  }
  TextReader reader = HeldOrRead(held, fromHeld);
  try {
    lines_ = WritePage(reader, out, title, background, looked, keywords);
  } catch (const ReadError&) {
    return {SourceFailure::What::READ, path_, source_.error()};
  }
  return {};
}

SourceFailure SourcePage::LookThrough(bool hold, std::string& held, bool& fromHeld,
                                      const std::function<bool(std::string_view)>& look) {
  fromHeld = hold || !source_.Rewind();
  if (fromHeld) {
    for (;;) {
      const std::size_t size = held.size();
      held.resize(size + PASS_BLOCK);
      const std::ptrdiff_t got = Read(held.data() + size, PASS_BLOCK, size);
      held.resize(size + static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0)));
      if (got < 0) return {SourceFailure::What::READ, path_, source_.error()};
      if (got == 0) break;
    }
    look(held);
    return {};
  }
  std::string block(PASS_BLOCK, '\0');
  std::uint64_t done = 0;
  for (bool more = true; more;) {
    const std::ptrdiff_t got = Read(block.data(), block.size(), done);
    if (got < 0) return {SourceFailure::What::READ, path_, source_.error()};
    if (got == 0) break;
    done += static_cast<std::uint64_t>(got);
    more = look({block.data(), static_cast<std::size_t>(got)});
  }
  if (!source_.Rewind()) return {SourceFailure::What::READ, path_, source_.error()};
  return {};
}

TextReader SourcePage::HeldOrRead(const std::string& held, bool fromHeld) {
  return TextReader([this, &held, fromHeld, heldAt = std::size_t{0}](
                        char* buffer, std::size_t capacity) mutable -> std::ptrdiff_t {
    std::ptrdiff_t got = 0;
    if (fromHeld) {
      const std::size_t n = std::min(capacity, held.size() - heldAt);
      std::memcpy(buffer, held.data() + heldAt, n);
      heldAt += n;
      got = static_cast<std::ptrdiff_t>(n);
    } else {
      got = Read(buffer, capacity, bytes_);
    }
    if (got > 0) bytes_ += static_cast<std::uint64_t>(got);
    return got;
  });
}

std::ptrdiff_t SourcePage::Read(char* buffer, std::size_t capacity, std::uint64_t done) {
  // A stalled read waits, looking every 10 ms for an interruption, and then ends as a failed read.
  if (platform::FaultInjector::Stalls(path_, done)) {
    while (!platform::Interrupted()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return -1;
  }
  return source_.Read(buffer, capacity);
}

SourceFailure SourcePage::WriteSite(LineSink& out, const SitePlace& place,
                                    const PageOptions& options, const KeywordTable& keywords,
                                    const PageLinking* links) {
  lines_ = 0;
  bytes_ = 0;
  SiteFacts facts;
  facts.timeKnown = source_.ModifiedTime(facts.modified);

  // A source that cannot be read twice is held here whole and read from here.
  std::string held;
  bool fromHeld = false;
  SourceCharset charset = options.sourceCharset.value_or(SourceCharset::UTF8);
  // A source read as UTF-8 is looked through for bidirectional controls
  // too, so that the heading can say so before the lines come.
  const bool givenUtf8 = options.sourceCharset == SourceCharset::UTF8;
  BidiCheck bidi;
  if (!options.sourceCharset || links || givenUtf8) {
    Utf8Check check;
    // Once invalid, the rest cannot make the source valid; read as UTF-8
    // all the same, the whole is looked through.
    const SourceFailure failure =
        LookThrough(links != nullptr, held, fromHeld, [&](std::string_view bytes) {
          if (!options.sourceCharset) check.Feed(bytes);
          bidi.Feed(bytes);
          return !check.failed() || (givenUtf8 && !bidi.found());
        });
    if (failure) return failure;
    charset = CharsetToRead(options.sourceCharset, check.valid());
  }

  TextReader reader = HeldOrRead(held, fromHeld);
  try {
    SitePlace marked = place;
    marked.bidiControls = charset == SourceCharset::UTF8 && bidi.found();
    WriteSiteHead(out, marked);
    if (links) {
      std::size_t firstAt = 0;
      TextReader first([&](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
        const std::size_t n = std::min(capacity, held.size() - firstAt);
        std::memcpy(buffer, held.data() + firstAt, n);
        firstAt += n;
        return static_cast<std::ptrdiff_t>(n);
      });
      lines_ = links->linker.WriteLines(links->source, links->up, first, reader, out, charset,
                                        links->uses);
    } else {
      lines_ = WritePageLines(reader, out, options, keywords, charset);
    }
  } catch (const ReadError&) {
    return {SourceFailure::What::READ, path_, source_.error()};
  }
  facts.bytes = bytes_;
  facts.lines = lines_;
  facts.charset = charset;
  WriteSiteFoot(out, facts);
  return {};
}

}  // namespace javapage
