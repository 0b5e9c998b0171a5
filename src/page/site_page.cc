#include "page/site_page.h"

#include <algorithm>
#include <cstring>

#include "format/lists.h"
#include "format/script.h"
#include "format/search_script.h"
#include "format/site.h"
#include "format/stylesheet.h"
#include "page/page.h"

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

// "1 line", "2 lines".
std::string Counted(std::uint64_t count, std::string_view noun) {
  std::string text = std::to_string(count);
  text += ' ';
  text += noun;
  if (count != 1) text += 's';
  return text;
}

// Two digits of a date or time.
void AppendTwo(std::string& text, unsigned value) {
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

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

void WriteSiteDocumentStart(LineSink& out, std::string_view title, std::string_view up,
                            bool standalone, const OwnFileNames& own) {
  out.WriteLine("<!DOCTYPE html>");
  out.WriteLine("<html lang=\"en\">");
  out.WriteLine("<head>");
  out.WriteLine("<meta charset=\"utf-8\">");
  out.WriteLine("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  out.WriteLine("<meta name=\"generator\" content=\"javapage " JAVAPAGE_VERSION "\">");
  out.WriteLine("<title>" + std::string(title) + "</title>");
  if (standalone) {
    out.WriteLine("<style>");
    WriteEachLine(out, STYLESHEET);
    out.WriteLine("</style>");
    out.WriteLine("<script>");
    WriteEachLine(out, SCRIPT);
    out.WriteLine("</script>");
  } else {
    out.WriteLine("<link rel=\"stylesheet\" href=\"" + std::string(up) + own[OwnFile::STYLESHEET] +
                  "\">");
    out.WriteLine("<script src=\"" + std::string(up) + own[OwnFile::SCRIPT] + "\" defer></script>");
  }
  out.WriteLine("</head>");
  out.WriteLine("<body>");
  if (!standalone) {
    const std::string& index = own[OwnFile::SEARCH_FOLDER];
    const bool usual = index == OWN_FILE_NAMES[static_cast<std::size_t>(OwnFile::SEARCH_FOLDER)];
    out.WriteLine(SearchBoxMarkup(up, usual ? std::string_view{} : index));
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

void WriteSiteHead(LineSink& out, const SitePlace& place) {
  const bool standalone = place.treeName.empty();
  const std::string up(place.up);
  const OwnFileNames& own = place.own ? *place.own : OwnFileNames::Usual();
  WriteSiteDocumentStart(
      out, standalone ? NameText(place.sourcePath) : SiteTitle(place.sourcePath, place.treeName),
      up, standalone, own);
  out.WriteLine("<header>");
  if (standalone) {
    const std::size_t lastSlash = place.sourcePath.rfind('/');
    const std::string_view name = lastSlash == std::string_view::npos
                                      ? place.sourcePath
                                      : place.sourcePath.substr(lastSlash + 1);
    out.WriteLine("<h1>" + NameText(name) + "</h1>");
  } else {
    out.WriteLine(SiteBreadcrumbs(place.treeName, place.sourcePath, up));
    out.WriteLine("<p><a href=\"" + up + own[OwnFile::TYPES] + "\">Types</a></p>");
  }
  if (place.bidiControls) out.WriteLine(BIDI_NOTICE);
  WriteEachLine(out, place.outline);
  out.WriteLine("</header>");
  out.WriteLine("<main>");
  out.WriteLine("<pre class=code>");
}

void WriteSiteFoot(LineSink& out, const SiteFacts& facts) {
  // The last block closed on the line of </pre>: a line end between them
  // would be a line of its own.
  out.WriteLine(facts.lines > 0 ? std::string(SITE_BLOCK_END) + "</pre>" : "</pre>");
  out.WriteLine("</main>");
  out.WriteLine("<footer>");
  std::string foot = "<p>" + Counted(facts.bytes, "byte") + ", " + Counted(facts.lines, "line");
  if (facts.timeKnown) foot += ", modified " + UtcTime(facts.modified);
  foot += ", read as ";
  foot += CharsetLabel(facts.charset);
  foot += "</p>";
  out.WriteLine(foot);
  out.WriteLine("</footer>");
  out.WriteLine("</body>");
  out.WriteLine("</html>");
}

std::string UtcTime(std::int64_t seconds) {
  constexpr std::int64_t DAY = 86400;
  std::int64_t days = seconds / DAY;
  std::int64_t inDay = seconds % DAY;
  if (inDay < 0) {
    inDay += DAY;
    --days;
  }
  // The civil date of a day count (proleptic Gregorian, eras of 400 years).
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;  // months from March
  const auto day = static_cast<unsigned>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(shifted < 10 ? shifted + 3 : shifted - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

  std::string text = std::to_string(year);
  text += '-';
  AppendTwo(text, month);
  text += '-';
  AppendTwo(text, day);
  text += ' ';
  AppendTwo(text, static_cast<unsigned>(inDay / 3600));
  text += ':';
  AppendTwo(text, static_cast<unsigned>(inDay / 60 % 60));
  text += ':';
  AppendTwo(text, static_cast<unsigned>(inDay % 60));
  text += " UTC";
  return text;
}

std::string SiteStylesheet() {
  return "/* javapage " JAVAPAGE_VERSION " stylesheet */\n" + std::string(STYLESHEET) +
         std::string(LISTS_STYLESHEET) + std::string(SEARCH_STYLESHEET);
}

std::string SiteScript() {
  return "/* javapage " JAVAPAGE_VERSION " script */\n" + std::string(SCRIPT) +
         std::string(LISTS_SCRIPT) + std::string(SEARCH_SCRIPT);
}

std::string_view CharsetLabel(SourceCharset charset) {
  switch (charset) {
    case SourceCharset::WINDOWS_1252:
      return "windows-1252";
    case SourceCharset::ISO_8859_1:
      return "ISO-8859-1";
    case SourceCharset::UTF8:
      break;
  }
  return "UTF-8";
}

}  // namespace javapage
