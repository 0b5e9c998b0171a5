// The site page's frame, its stylesheet's colours and the UTF-8 pre-pass.
#include "page/site_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "format/site.h"
#include "format/stylesheet.h"
#include "format/palette.h"
#include "tree/paths.h"

namespace javapage {
namespace {

// WCAG 2 relative luminance of "#RRGGBB".
double Luminance(const std::string& colour) {
  double sum = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = std::stoi(colour.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
    sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

double Contrast(const std::string& a, const std::string& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The custom properties of one theme: name -> "#RRGGBB".
std::map<std::string, std::string> Colours(const std::string& rules) {
  std::map<std::string, std::string> colours;
  // Each "--name: #RRGGBB;" in order.
  for (std::size_t at = rules.find("--"); at != std::string::npos; at = rules.find("--", at + 2)) {
    std::size_t name = at + 2, end = name;
    while (end < rules.size() && rules[end] >= 'a' && rules[end] <= 'z') ++end;
    if (end == name || rules.compare(end, 3, ": #") != 0 || end + 10 > rules.size() ||
        rules[end + 9] != ';')
      continue;
    const std::string value = rules.substr(end + 2, 7);
    if (value.find_first_not_of("#0123456789abcdefABCDEF") != std::string::npos) continue;
    colours[rules.substr(name, end - name)] = value;
  }
  return colours;
}

// Every text colour keeps 4.5:1 against the page and the marked line, in
// both themes; the light theme's token colours are the palette's hues,
// darkened only.
TEST(StylesheetTest, ColoursKeepTheirContrast) {
  const std::string css(STYLESHEET);
  const std::size_t dark = css.find("@media (prefers-color-scheme: dark)");
  ASSERT_NE(dark, std::string::npos);
  const std::size_t darkEnd = css.find("\n}\n", dark);
  ASSERT_NE(darkEnd, std::string::npos);
  const auto light = Colours(css.substr(0, dark));
  const auto night = Colours(css.substr(dark, darkEnd - dark));
  const char* const texts[] = {"fg", "num", "link", "k", "s", "c", "n", "o", "a"};
  const char* const grounds[] = {"bg", "mark"};
  for (const auto* theme : {&light, &night}) {
    SCOPED_TRACE(theme == &light ? "light" : "dark");
    EXPECT_EQ(theme->size(), std::size(texts) + std::size(grounds));
    for (const char* ground : grounds) {
      ASSERT_TRUE(theme->count(ground)) << ground;
      for (const char* text : texts) {
        ASSERT_TRUE(theme->count(text)) << text;
        EXPECT_GE(Contrast(theme->at(text), theme->at(ground)), 4.5)
            << text << " " << theme->at(text) << " on " << ground << " " << theme->at(ground);
      }
    }
  }
  // Same hue: each channel the palette's times one factor (to a step of
  // rounding), the factor at most 1.
  const std::pair<const char*, std::string_view> hues[] = {
      {"k", BLUE}, {"s", RED}, {"c", GREEN}, {"n", PURPLE}, {"o", MAROON}, {"a", OLIVE}};
  for (const auto& [name, quoted] : hues) {
    const std::string palette(quoted.substr(1, 7));
    const std::string ours = light.at(name);
    double factor = -1;
    for (int i = 0; i < 3; ++i) {
      const int p = std::stoi(palette.substr(1 + 2 * i, 2), nullptr, 16);
      const int o = std::stoi(ours.substr(1 + 2 * i, 2), nullptr, 16);
      if (p == 0) {
        EXPECT_EQ(o, 0) << name;
        continue;
      }
      const double f = static_cast<double>(o) / p;
      if (factor < 0) factor = f;
      EXPECT_NEAR(f, factor, 1.0 / p) << name << " " << ours << " against " << palette;
    }
    EXPECT_LE(factor, 1.0) << name;
  }
}

TEST(SitePageTest, UtcTime) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "1970-01-01 00:00:00 UTC"},         {981173106, "2001-02-03 04:05:06 UTC"},
      {951782400, "2000-02-29 00:00:00 UTC"}, {4107542399, "2100-02-28 23:59:59 UTC"},
      {-1, "1969-12-31 23:59:59 UTC"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(UtcTime(seconds), text) << seconds;
}

// The head of a tree's page: title, relative links up to the top, each
// folder its own crumb; names escaped.
TEST(SitePageTest, TreeHeadLinksUpward) {
  struct Case {
    std::string sourcePath;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"A.java",
       {"<title>A.java \u2014 src</title>", "href=\"javapage.css\"", "src=\"javapage.js\" defer",
        "<h1><a href=\"index.html\">src</a> / A.java</h1>",
        "<p><a href=\"types.html\">Types</a></p>"}},
      {"main/j&v/A<1>.java",
       {"<title>main/j&amp;v/A&lt;1&gt;.java \u2014 src</title>", "href=\"../../javapage.css\"",
        "<h1><a href=\"../../index.html\">src</a> / <a href=\"../index.html\">main</a> / "
        "<a href=\"index.html\">j&amp;v</a> / A&lt;1&gt;.java</h1>",
        "<p><a href=\"../../types.html\">Types</a></p>"}},
      // Names that are not UTF-8 are read as windows-1252; control bytes shown.
      {"\xE9t\xE9/\x80\x01.java",
       {"<title>\xC3\xA9t\xC3\xA9/\xE2\x82\xAC\xE2\x90\x81.java \u2014 src</title>",
        "<a href=\"index.html\">\xC3\xA9t\xC3\xA9</a> / \xE2\x82\xAC\xE2\x90\x81.java</h1>"}},
      // Each name read on its own: a UTF-8 folder stays as it is beside a
      // windows-1252 file's name.
      {"caf\xC3\xA9/\xE9.java",
       {"<title>caf\xC3\xA9/\xC3\xA9.java \u2014 src</title>",
        "<a href=\"index.html\">caf\xC3\xA9</a> / \xC3\xA9.java</h1>"}},
  };
  for (const Case& c : cases) {
    std::string page;
    BlockWriter out([&](std::string_view data) {
      page += data;
      return true;
    });
    const std::string up = UpToTop(c.sourcePath);
    WriteSiteHead(out, {c.sourcePath, "src", up});
    out.Flush();
    for (const std::string& part : c.parts) EXPECT_NE(page.find(part), std::string::npos) << part;
    EXPECT_EQ(page.find("<style>"), std::string::npos);
    EXPECT_EQ(page.substr(page.size() - 18), "<pre class=code>\r\n");
  }
}

// The pre-pass gets a source in blocks cut anywhere: fed byte by byte, the
// answer is the same as fed whole.
TEST(Utf8CheckTest, PiecesCutAnywhere) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ascii, longer than eight bytes", true},
      {"\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80\xEF\xBB\xBF", true},
      {"\xC2", false},
      {"\x80", false},
      {"\xC1\xBF", false},
      {"\xE0\x9F\xBF", false},
      {"\xED\xBF\xBF", false},
      {"\xF0\x8F\xBF\xBF", false},
      {"\xF4\x90\x80\x80", false},
      {"\xF5\x80\x80\x80", false},
      {"abcdefgh\xE9ijklmnop", false},
  };
  for (const auto& [bytes, valid] : cases) {
    Utf8Check whole, pieces;
    whole.Feed(bytes);
    for (const char c : bytes) pieces.Feed({&c, 1});
    EXPECT_EQ(whole.valid(), valid) << bytes;
    EXPECT_EQ(pieces.valid(), valid) << bytes;
  }
}

// Operators side by side become one element; anything else between them,
// or an element closed that is not an operator's, keeps them apart. What
// comes before `from` is left alone.
TEST(SitePageTest, JoinOperatorRunsJoinsOnlyAdjacentOperators) {
  const struct {
    std::string line, joined;
  } cases[] = {
      {"<span class=o>(</span><span class=o>)</span>", "<span class=o>()</span>"},
      {"f<span class=o>(</span><span class=o>(</span><span class=o>&lt;</span>x",
       "f<span class=o>((&lt;</span>x"},
      {"<span class=o>)</span> <span class=o>{</span>",
       "<span class=o>)</span> <span class=o>{</span>"},
      {"<span class=k>int</span><span class=o>[</span>",
       "<span class=k>int</span><span class=o>[</span>"},
      // An operator inside a number (the classic rules) ends with it.
      {"<span class=n>c<span class=o>;</span></span><span class=o>)</span>",
       "<span class=n>c<span class=o>;</span></span><span class=o>)</span>"},
      {"<span class=n>c<span class=o>;</span><span class=o>)</span></span>",
       "<span class=n>c<span class=o>;)</span></span>"},
      {"<a id=L1></a><a href=#L2>A</a><span class=o>.</span><span class=o>.</span>",
       "<a id=L1></a><a href=#L2>A</a><span class=o>..</span>"},
      {"", ""},
  };
  for (const auto& c : cases) {
    for (const std::string before : {"", "<span class=o>;</span>"}) {
      OutBuffer out;
      out.Append(before + "</span><span class=o>" + c.line);
      JoinOperatorRuns(out, before.size() + 21);
      EXPECT_EQ(out.view(), before + "</span><span class=o>" + c.joined) << c.line;
    }
  }
}

}  // namespace
}  // namespace javapage
