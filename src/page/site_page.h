// The frame of a site page (HTML5, UTF-8): head with title and breadcrumbs,
// the code block's opening and closing, the foot; the stylesheet and
// script files; the pre-pass that tells how a source is read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/site_text.h"
#include "page/line_writer.h"
#include "page/own_files.h"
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

/// Writes the start of a site file, from the doctype to `<body>`: UTF-8,
/// viewport, the generator mark `javapage X.Y.Z`, `title` (text as NameText
/// gives it, see SiteTitle), and the
/// stylesheet and script: inline when `standalone`, else linked through
/// `up` ("../" once for each folder between the file and the tree's top).
void WriteSiteDocumentStart(LineSink& out, std::string_view title, std::string_view up,
                            bool standalone = false,
                            const OwnFileNames& own = OwnFileNames::Usual());

/// A file or folder name, or a '/'-separated path of names, as the text of
/// a site page: escaped, and valid UTF-8 whatever bytes a name holds (each
/// name read as windows-1252 when it is not UTF-8, as a source would be).
std::string NameText(std::string_view name);

/// Appends a name's `bytes` to `out` as the text a site page shows, as
/// AppendSiteText writes it in `charset`; a name that is not valid UTF-8 in
/// a UTF-8 source is read as windows-1252, so `out` stays valid UTF-8.
void AppendNameText(std::string_view bytes, SourceCharset charset, std::string& out);

/// The title of a tree's file: `what — TREE`, each name as NameText gives it.
std::string SiteTitle(std::string_view what, std::string_view treeName);

/// How many of a heading's folders, those nearest the file, are links.
/// A link k folders up costs 3 k bytes of "../", so a heading's links cost
/// at most its link to the top plus 3 x (1 + 2 + ... + 16) = 408 bytes,
/// however deep the file.
inline constexpr std::size_t CRUMB_LINKS = 16;

/// The heading `<h1>` of a file at `path` below the tree's top ('/'-separated,
/// its last component the file's or folder's own name; empty: the top):
/// the tree's name, a link to the top's index.html through `up` as
/// WriteSiteDocumentStart takes it, then each folder of `path` before the
/// last component, the CRUMB_LINKS nearest the file each a link to its
/// index.html (those above them text), then the last component as text. At
/// the top, the tree's name alone.
std::string SiteBreadcrumbs(std::string_view treeName, std::string_view path, std::string_view up);

/// Writes the page's start up to and with the line that opens the code
/// block (`<pre class=code>`): doctype, the head (UTF-8, viewport, the
/// generator mark `javapage X.Y.Z`, the title `PATH — TREE`, stylesheet and
/// script), and the heading: breadcrumbs, each ancestor folder a link to
/// its index.html, then the file's name, and beside it the list of types;
/// then BIDI_NOTICE when the place says the source holds bidirectional
/// controls, then the place's outline.
void WriteSiteHead(LineSink& out, const SitePlace& place);

/// Writes the page's end after its last line: the code block's close and
/// the foot (size, line count, modification time in UTC, encoding read).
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
