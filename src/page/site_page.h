// A source's site page around its lines: its frame's head and foot, the
// code block's opening and closing; the stylesheet and script files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/site_text.h"
#include "page/line_writer.h"
#include "page/own_files.h"
#include "page/site_file.h"
#include "page/text_reader.h"

namespace javapage {

/// Where a site page stands. A tree's page links its stylesheet, script,
/// folders and list of types relatively; a standalone page (no tree name)
/// holds its stylesheet and script and has no links.
struct SitePlace {
  /// The source's path below the tree's root, '/'-separated
  /// (`main/java/org/x/A.java`); for a standalone page its file's name.
  std::string_view sourcePath;
  std::string_view treeName;  ///< the tree's name; empty: a standalone page
  /// A tree's page: the link from its folder up to the tree's top ("../"
  /// once for each folder above it).
  std::string_view up{};
  /// The source holds bidirectional controls: the heading says so.
  bool bidiControls = false;
  const OwnFileNames* own = nullptr;  ///< the tree's own files; null: their usual names
  /// A tree's page: its outline's markup (AppendOutline), LF-ended lines;
  /// empty: none.
  std::string_view outline{};
};

/// The notice beside a page's heading when its source holds bidirectional
/// controls.
inline constexpr std::string_view BIDI_NOTICE =
    "<p class=notice>This source holds bidirectional control characters, which can make "
    "code look other than it reads to the compiler; each is shown as its code point, "
    "\xE2\x9F\xA8U+202E\xE2\x9F\xA9, and not applied.</p>";

/// What the foot of a site page says about its source.
struct SiteFacts {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  bool timeKnown = false;
  std::int64_t modified = 0;                    ///< seconds since 1970-01-01 00:00 UTC
  SourceCharset charset = SourceCharset::UTF8;  ///< as the source was read
};

/// Writes the page's start up to and with the line that opens the code
/// block (`<pre class=code>`): the frame's start (WriteSiteFileStart), the
/// title `PATH — TREE`, the breadcrumbs of the source's path and beside
/// them the list of types; then BIDI_NOTICE when the place says the source
/// holds bidirectional controls, then the place's outline.
void WriteSiteHead(LineSink& out, const SitePlace& place);

/// Writes the page's end after its last line: the code block's close and
/// the frame's end, its foot the source's size, line count, modification
/// time in UTC and encoding read.
void WriteSiteFoot(LineSink& out, const SiteFacts& facts);

/// `2001-02-03 04:05:06 UTC` for `seconds` since 1970-01-01 00:00 UTC.
std::string UtcTime(std::int64_t seconds);

/// The files DIR/javapage.css and DIR/javapage.js of a tree, each with its
/// first line marking it as javapage's.
std::string SiteStylesheet();
std::string SiteScript();

/// The name by which a site page's foot names `charset`: "UTF-8",
/// "windows-1252" or "ISO-8859-1".
std::string_view CharsetLabel(SourceCharset charset);

}  // namespace javapage
