// A source file read into its page: the step both modes share.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "highlight/keywords.h"
#include "page/line_writer.h"
#include "page/page.h"
#include "page/site_links.h"
#include "page/site_page.h"
#include "platform/platform.h"

namespace javapage {

/// Why a source gave no (complete) page: which step failed, on which path,
/// and the system's reason (a code that platform::ErrorText turns into text).
struct SourceFailure {
  enum class What { NONE, OPEN, READ };
  What what = What::NONE;
  std::string path;
  int error = 0;

  explicit operator bool() const { return what != What::NONE; }
};

/// How a tree's site page links its names: which source of the table it
/// is, the way up from its folder to the tree's top, where its uses go.
struct PageLinking {
  SiteLinker& linker;
  std::uint32_t source = 0;
  std::string_view up;
  SourceUses& uses;
};

/// One source file, opened and held exclusively until destroyed, and
/// written as a page.
class SourcePage {
 public:
  /// Opens the source at `path`; with `regularOnly`, only a regular file
  /// (see platform::Source::Open).
  SourceFailure Open(const std::string& path, bool regularOnly = false);

  /// Writes the whole page of the open source into `out`; when the page
  /// declares UTF-8 (see DeclaresUtf8), a pass over the source first tells
  /// whether it holds bidirectional controls, as WriteSite's does. A read error
  /// comes back as a failure, the lines before it written; running out of
  /// memory throws bad_alloc.
  SourceFailure Write(LineSink& out, std::string_view title, std::string_view background,
                      const PageOptions& options, const KeywordTable& keywords);

  /// Writes the whole site page of the open source into `out`, as Write
  /// does. Unless `options.sourceCharset` names how to read it, a pass over
  /// the source first tells whether it is valid UTF-8 (else it is read as
  /// windows-1252): a file on disk is read twice, a pipe or a device is held
  /// in memory whole and read from there. With `links` the source is held
  /// whole and read once, its names linked (see SiteLinker).
  SourceFailure WriteSite(LineSink& out, const SitePlace& place, const PageOptions& options,
                          const KeywordTable& keywords, const PageLinking* links = nullptr);

  /// The source lines and bytes the last Write read.
  std::uint64_t lines() const { return lines_; }
  std::uint64_t bytes() const { return bytes_; }

 private:
  // Reads from the source, `done` bytes of it read so far; where a fault
  // is injected, the read stalls until an interrupt.
  std::ptrdiff_t Read(char* buffer, std::size_t capacity, std::uint64_t done);

  // Reads the source through `look` before its page is written, while
  // `look` asks for more: a file is then read again from its start, any
  // other source (or every one, with `hold`) held whole in `held`
  // (`fromHeld`) and looked through at once.
  SourceFailure LookThrough(bool hold, std::string& held, bool& fromHeld,
                            const std::function<bool(std::string_view)>& look);

  // The page's reader of the source: from `held` when `fromHeld`, else
  // from the source; it counts the bytes read.
  TextReader HeldOrRead(const std::string& held, bool fromHeld);

  platform::Source source_;
  std::string path_;
  std::uint64_t lines_ = 0;
  std::uint64_t bytes_ = 0;
};

}  // namespace javapage
