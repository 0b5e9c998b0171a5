// The frame of every site file (HTML5, UTF-8), whatever it shows: the head,
// the search box, the heading with its breadcrumbs, the foot, the close; and
// the names and titles as a site file writes them. Each kind of file writes
// only what stands between WriteSiteFileStart and WriteSiteFileEnd.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "format/site_text.h"
#include "page/line_writer.h"
#include "page/own_files.h"

namespace javapage {

/// What frames a site file. A tree's file links its stylesheet, script,
/// folders and list of types relatively and holds the search box; a
/// standalone page (no tree name) holds its stylesheet and script and has
/// no links.
struct SiteFrame {
  std::string_view treeName;  ///< the tree's name; empty: a standalone page
  /// The file's path below the tree's top as its heading shows it
  /// ('/'-separated, its last component the file's or folder's own name;
  /// empty: the top); for a standalone page its file's name.
  std::string_view path;
  /// What the title names before the tree's name (`what — TREE`); empty:
  /// the tree's name alone. A standalone page's title is its path.
  std::string_view what;
  /// The link from the file's folder up to the tree's top ("../" once for
  /// each folder above it).
  std::string_view up{};
  /// A heading of the file's own, a whole `<h1>` line, in place of the
  /// breadcrumbs of `path`.
  std::string_view heading{};
  bool typesLink = false;             ///< the heading is followed by the link to the list of types
  std::string_view notice{};          ///< a line the header ends with (a notice, a nav), if any
  std::string_view outline{};         ///< a page's outline (AppendOutline), after the notice
  std::string_view mainClass{};       ///< the class of `<main>`, if any
  const OwnFileNames* own = nullptr;  ///< the tree's own files; null: their usual names
};

/// Writes a site file's start, from the doctype to and with `<main>`: the
/// head (UTF-8, viewport, the generator mark `javapage X.Y.Z`, the title,
/// the stylesheet and script: inline on a standalone page, else linked
/// through `up`), the search box of a tree's file, then the header: the
/// heading (the breadcrumbs of `path`, see SiteBreadcrumbs; a standalone
/// page's the last component of its path), the link to the list of types,
/// the notice, the outline.
void WriteSiteFileStart(LineSink& out, const SiteFrame& frame);

/// Writes a site file's end after its body: `</main>`, the `<footer>` with
/// its one line `foot` when there is one, and the close of the document.
void WriteSiteFileEnd(LineSink& out, std::string_view foot = {});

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
/// the tree's name, a link to the top's index.html through `up`, then each
/// folder of `path` before the last component, the CRUMB_LINKS nearest the
/// file each a link to its index.html (those above them text), then the
/// last component as text. At the top, the tree's name alone.
std::string SiteBreadcrumbs(std::string_view treeName, std::string_view path, std::string_view up);

}  // namespace javapage
