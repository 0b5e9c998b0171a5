#include "page/site_file.h"

#include <algorithm>

#include "format/escape.h"
#include "format/script.h"
#include "format/search_script.h"
#include "format/stylesheet.h"
#include "page/outline.h"

namespace javapage {
namespace {

constexpr std::string_view TITLE_SEPARATOR = " \u2014 ";  // an em dash between spaces

// Writes each LF-ended line of `text` as a page line (CR LF).
void WriteEachLine(LineSink& out, std::string_view text) {
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    out.WriteLine(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
}

}  // namespace

void WriteSiteFileStart(LineSink& out, const SiteFrame& frame) {
  const bool standalone = frame.treeName.empty();
  const OwnFileNames& own = frame.own ? *frame.own : OwnFileNames::Usual();
  const std::string up(frame.up);
  out.WriteLine("<!DOCTYPE html>");
  out.WriteLine("<html lang=\"en\">");
  out.WriteLine("<head>");
  out.WriteLine("<meta charset=\"utf-8\">");
  out.WriteLine("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  out.WriteLine("<meta name=\"generator\" content=\"javapage " JAVAPAGE_VERSION "\">");
  out.WriteLine("<title>" +
                (standalone           ? NameText(frame.path)
                 : frame.what.empty() ? NameText(frame.treeName)
                                      : SiteTitle(frame.what, frame.treeName)) +
                "</title>");
  if (standalone) {
    out.WriteLine("<style>");
    WriteEachLine(out, STYLESHEET);
    out.WriteLine("</style>");
    out.WriteLine("<script>");
    WriteEachLine(out, SCRIPT);
    out.WriteLine("</script>");
  } else {
    out.WriteLine("<link rel=\"stylesheet\" href=\"" + up + own[OwnFile::STYLESHEET] + "\">");
    out.WriteLine("<script src=\"" + up + own[OwnFile::SCRIPT] + "\" defer></script>");
  }
  out.WriteLine("</head>");
  out.WriteLine("<body>");
  if (!standalone) {
    const std::string& index = own[OwnFile::SEARCH_FOLDER];
    const bool usual = index == OWN_FILE_NAMES[static_cast<std::size_t>(OwnFile::SEARCH_FOLDER)];
    out.WriteLine(SearchBoxMarkup(up, usual ? std::string_view{} : index));
  }
  out.WriteLine("<header>");
  if (standalone) {
    const std::size_t lastSlash = frame.path.rfind('/');
    out.WriteLine("<h1>" +
                  NameText(lastSlash == std::string_view::npos ? frame.path
                                                               : frame.path.substr(lastSlash + 1)) +
                  "</h1>");
  } else if (!frame.heading.empty()) {
    out.WriteLine(frame.heading);
  } else {
    out.WriteLine(SiteBreadcrumbs(frame.treeName, frame.path, up));
  }
  if (frame.typesLink && !standalone)
    out.WriteLine("<p><a href=\"" + up + own[OwnFile::TYPES] + "\">Types</a></p>");
  if (!frame.notice.empty()) out.WriteLine(frame.notice);
  if (!frame.outline.empty()) {
    out.WriteLine(OUTLINE_START);
    WriteEachLine(out, frame.outline);
    out.WriteLine(OUTLINE_END);
  }
  out.WriteLine("</header>");
  out.WriteLine(frame.mainClass.empty() ? std::string("<main>")
                                        : "<main class=" + std::string(frame.mainClass) + ">");
}

void WriteSiteFileEnd(LineSink& out, std::string_view foot) {
  out.WriteLine("</main>");
  if (!foot.empty()) {
    out.WriteLine("<footer>");
    out.WriteLine(foot);
    out.WriteLine("</footer>");
  }
  out.WriteLine("</body>");
  out.WriteLine("</html>");
}

void AppendNameText(std::string_view bytes, SourceCharset charset, std::string& out) {
  if (charset == SourceCharset::UTF8) charset = CharsetToRead(std::nullopt, IsValidUtf8(bytes));
  if (!NeedsSiteText(bytes, charset)) {
    out += bytes;
    return;
  }
  OutBuffer text;
  AppendSiteText(bytes, charset, text);
  out += text.view();
}

std::string NameText(std::string_view name) {
  std::string text;
  for (std::size_t from = 0;;) {
    const std::size_t slash = name.find('/', from);
    // Each name of a path read on its own: one that is not UTF-8 leaves
    // the others as they are.
    AppendNameText(EscapeMarkup(name.substr(from, slash - from)), SourceCharset::UTF8, text);
    if (slash == std::string_view::npos) return text;
    text += '/';
    from = slash + 1;
  }
}

std::string SiteTitle(std::string_view what, std::string_view treeName) {
  std::string title = NameText(what);
  title += TITLE_SEPARATOR;
  title += NameText(treeName);
  return title;
}

std::string SiteBreadcrumbs(std::string_view treeName, std::string_view path, std::string_view up) {
  if (path.empty()) return "<h1>" + NameText(treeName) + "</h1>";
  // The top, then each folder down to the last component's own: its index
  // is one "../" less up for each step down.
  std::string crumbs =
      "<h1><a href=\"" + std::string(up) + "index.html\">" + NameText(treeName) + "</a> / ";
  // Only the folders nearest the file are links: the link of one k levels
  // up costs 3 k bytes, so linking every folder of a deep path would cost
  // the square of its depth.
  std::size_t folders = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
  std::size_t from = 0;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       from = slash + 1, slash = path.find('/', from), --folders) {
    up.remove_prefix(std::min<std::size_t>(3, up.size()));
    const std::string name = NameText(path.substr(from, slash - from));
    if (folders <= CRUMB_LINKS) {
      crumbs += "<a href=\"" + std::string(up) + "index.html\">" + name + "</a> / ";
    } else {
      crumbs += name + " / ";
    }
  }
  crumbs += NameText(path.substr(from));
  crumbs += "</h1>";
  return crumbs;
}

}  // namespace javapage
