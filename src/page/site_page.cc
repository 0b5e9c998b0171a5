#include "page/site_page.h"

#include "format/lists.h"
#include "format/script.h"
#include "format/search_script.h"
#include "format/site.h"
#include "format/stylesheet.h"

namespace javapage {
namespace {

// "1 line", "2 lines".
std::string Counted(std::uint64_t count, std::string_view noun) {
  std::string text = std::to_string(count);
  text += ' ';
  text += noun;
  // Zero takes the plural too: "0 lines".
  if (count != 1) text += 's';
  return text;
}

// Two digits of a date or time.
void AppendTwo(std::string& text, unsigned value) {
  // The second remainder keeps the tens to one digit, so 7 gives "07"; the value must be below 100
  // to be shown whole.
  text += static_cast<char>('0' + value / 10 % 10);
  text += static_cast<char>('0' + value % 10);
}

}  // namespace

void WriteSiteHead(LineSink& out, const SitePlace& place) {
  SiteFrame frame;
  frame.treeName = place.treeName;
  frame.path = place.sourcePath;
  frame.what = place.sourcePath;
  frame.up = place.up;
  frame.typesLink = true;
  if (place.bidiControls) frame.notice = BIDI_NOTICE;
  frame.own = place.own;
  frame.outline = place.outline;
  WriteSiteFileStart(out, frame);
  out.WriteLine("<pre class=code>");
}

void WriteSiteFoot(LineSink& out, const SiteFacts& facts) {
  // The last block closed on the line of </pre>: a line end between them
  // would be a line of its own.
  out.WriteLine(facts.lines > 0 ? std::string(SITE_BLOCK_END) + "</pre>" : "</pre>");
  std::string foot = "<p>" + Counted(facts.bytes, "byte") + ", " + Counted(facts.lines, "line");
  if (facts.timeKnown) foot += ", modified " + UtcTime(facts.modified);
  foot += ", read as ";
  foot += CharsetLabel(facts.charset);
  foot += "</p>";
  WriteSiteFileEnd(out, foot);
}

std::string UtcTime(std::int64_t seconds) {
  constexpr std::int64_t DAY = 86400;
  std::int64_t days = seconds / DAY;
  std::int64_t inDay = seconds % DAY;
  // Division rounds towards zero, so a time before 1970 leaves a negative rest. For -1 the day
  // becomes -1 and the rest 86399, which is 1969-12-31 23:59:59.
  if (inDay < 0) {
    inDay += DAY;
    --days;
  }
  // The civil date of a day count (proleptic Gregorian, eras of 400 years).
  const std::int64_t z = days + 719468;
  // Days now count from 0000-03-01, so a leap day ends its year. Subtracting 146096 first makes
  // the division round down for negative counts too. For 1970-01-01, z is 719468, the era 4 and
  // the day of the era 135080.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t dayOfEra = z - era * 146097;
  // Takes out the leap days gone by, so that dividing by 365 gives the year: 135080 - 92 + 3 - 0
  // is 134991, which gives year 369. The last term keeps the era's final day in year 399 instead
  // of 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  // For the same day: 135080 - (134685 + 92 - 3) is 306, counted from 1 March as 0.
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Maps the day to a month by the 153 days of each five months from March: 1532 / 153 gives 10,
  // and the next line gives day 306 - 306 + 1, so 1.
  const std::int64_t shifted = (5 * dayOfYear + 2) / 153;  // months from March
  const auto day = static_cast<unsigned>(dayOfYear - (153 * shifted + 2) / 5 + 1);
  // Values 0 to 9 are March to December, 10 and 11 January and February. Those two belong to the
  // next civil year, hence the 1 added below: 369 + 1600 + 1 is 1970.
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
      // Leaves the switch for the return below, so a value outside the enumeration is named UTF-8
      // too.
      break;
  }
  return "UTF-8";
}

}  // namespace javapage
