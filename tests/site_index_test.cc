// The site tree's indexes: breadcrumbs, single-entry chains collapsed into
// one link, pages with their lines and bytes, the top's totals.
#include "tree/site_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "util/readable.h"

namespace javapage {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::ScratchDir;

// The rows of an index's table, each "HREF NAME LINES BYTES" (counts
// blank for a folder).
std::vector<std::string> Rows(const std::string& index) {
  std::vector<std::string> rows;
  std::istringstream lines(index);
  for (std::string line; std::getline(lines, line);) {
    // getline splits at the line feed alone, so the carriage return of the page's line end is
    // still there.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A prefix test. The prefix is 17 characters long, which is where the href starts in the two
    // lines that cut it out.
    if (line.rfind("<tr><td><a href=\"", 0) != 0) continue;
    std::string row;
    bool inTag = false;
    std::size_t field = 0;
    const std::size_t hrefEnd = line.find('"', 17);
    row = line.substr(17, hrefEnd - 17) + " ";
    // Starts just past the href's closing quote, with inTag still false. This relies on the tag
    // ending right there: a further attribute would be copied into the row as text.
    for (std::size_t k = hrefEnd + 1; k < line.size(); ++k) {
      const char c = line[k];
      if (c == '<') {
        inTag = true;
        // A blank follows the first and second cells but not the third. A folder's empty count
        // cells therefore leave two blanks at the end, as in "a/index.html a/  ".
        if (line.compare(k, 5, "</td>") == 0) row += field++ < 2 ? " " : "";
      } else if (c == '>') {
        inTag = false;
      } else if (!inTag) {
        row += c;
      }
    }
    rows.push_back(row);
  }
  return rows;
}

// Gives the text from the first place `start` occurs up to the line end, or an empty string when
// it does not occur, so a test can also expect a line to be absent. The match need not be at the
// beginning of a line.
std::string Line(const std::string& text, std::string_view start) {
  const std::size_t at = text.find(start);
  return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n", at) - at);
}

struct Page {
  std::string path;  // below the output folder
  // Given, not measured: the index must show these numbers although each file written holds just
  // the word "page".
  std::uint64_t lines, bytes;
};

// Writes the pages' files and their indexes in the site format; returns
// the output folder.
fs::path Publish(const ScratchDir& scratch, const std::vector<Page>& given) {
  std::vector<IndexedPage> pages;
  for (const Page& page : given) {
    // The page must be on disk, since the chain test checks that each link leads to a file.
    scratch.Write(fs::path("out") / page.path, "page");
    // Views the string in `given`, which outlives the call to WriteIndexes. Looping over copies of
    // the pages would leave this view dangling.
    const std::string_view path = page.path;
    // Without a slash, rfind gives npos, and adding 1 wraps it to 0, so a page at the top keeps
    // its whole path as its name.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    // Cuts the five characters of ".html": "StringUtils.java.html" is listed as
    // "StringUtils.java". Paths given here must end that way.
    pages.push_back({path, name.substr(0, name.size() - 5), page.lines, page.bytes});
  }
  std::vector<std::string> reports;
  const bool written =
      WriteIndexes((scratch.path() / "out").string(), pages, {"tree", "", "", true},
                   [&](const std::string& line) { reports.push_back(line); }, 4);
  // Not fatal, because a fatal assertion cannot stand in a function that returns a value.
  EXPECT_TRUE(written);
  EXPECT_EQ(reports, std::vector<std::string>{});
  return scratch.path() / "out";
}

TEST(SiteIndexTest, ChainsOfSingleEntryFoldersAreOneLinkToTheirLastFolder) {
  struct Case {
    const char* what;
    std::vector<Page> pages;
    std::map<std::string, std::vector<std::string>> rows;  // by folder; "" the top
  };
  const Case cases[] = {
      {"a project's layout",
       {{"main/java/org/apache/lang3/StringUtils.java.html", 10, 100},
        {"main/java/org/apache/lang3/text/WordUtils.java.html", 20, 200},
        {"test/java/org/apache/lang3/StringUtilsTest.java.html", 30, 300}},
       {{"",
         {"main/java/org/apache/lang3/index.html main/java/org/apache/lang3/  ",
          "test/java/org/apache/lang3/index.html test/java/org/apache/lang3/  "}},
        {"main", {"java/org/apache/lang3/index.html java/org/apache/lang3/  "}},
        {"main/java/org/apache", {"lang3/index.html lang3/  "}},
        {"main/java/org/apache/lang3",
         {"text/index.html text/  ", "StringUtils.java.html StringUtils.java 10 100 bytes"}},
        {"main/java/org/apache/lang3/text", {"WordUtils.java.html WordUtils.java 20 200 bytes"}}}},
      {"a chain ends at a folder of two subfolders",
       {{"a/b/c/X.java.html", 1, 1}, {"a/b/d/Y.java.html", 2, 2}},
       {{"", {"a/b/index.html a/b/  "}},
        {"a", {"b/index.html b/  "}},
        {"a/b", {"c/index.html c/  ", "d/index.html d/  "}}}},
      {"a chain ends at a folder with a page",
       {{"a/b/A.java.html", 1, 1}, {"a/b/c/d/B.java.html", 2, 2}, {"Top.java.html", 3, 3}},
       {{"", {"a/b/index.html a/b/  ", "Top.java.html Top.java 3 3 bytes"}},
        {"a/b", {"c/d/index.html c/d/  ", "A.java.html A.java 1 1 byte"}},
        {"a/b/c", {"d/index.html d/  "}}}},
      {"a folder with a page and one subfolder is no chain",
       {{"a/A.java.html", 1, 1}, {"a/b/B.java.html", 2, 2}},
       {{"", {"a/index.html a/  "}}, {"a", {"b/index.html b/  ", "A.java.html A.java 1 1 byte"}}}},
      {"a chain stops after sixteen folders, where the next index goes on",
       {{"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q/r/s/t/T.java.html", 1, 1}},
       {{"", {"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/index.html a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/  "}},
        {"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p", {"q/r/s/t/index.html q/r/s/t/  "}},
        {"a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q", {"r/s/t/index.html r/s/t/  "}}}},
      {"names that need encoding, in byte order",
       {{"x y/z/Z.java.html", 1, 1}, {"B/b.java.html", 1, 1}, {"a/a.java.html", 1, 1}},
       {{"", {"B/index.html B/  ", "a/index.html a/  ", "x%20y/z/index.html x y/z/  "}},
        {"x y", {"z/index.html z/  "}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDir scratch;
    const fs::path out = Publish(scratch, c.pages);
    for (const auto& [folder, rows] : c.rows) {
      const fs::path index = out / folder / "index.html";
      ASSERT_TRUE(fs::exists(index)) << folder;
      const std::string text = ReadFile(index);
      EXPECT_EQ(Rows(text), rows) << folder;
      // Every link resolves to a file written.
      for (const std::string& row : Rows(text)) {
        // The link with each "%20" read as a blank (built anew: g++ 12 warns
        // about replace in place here).
        const std::string link = row.substr(0, row.find(' '));
        std::string href;
        for (std::size_t i = 0; i < link.size(); ++i) {
          if (link.compare(i, 3, "%20") == 0) {
            href += ' ';
            i += 2;
          } else {
            href += link[i];
          }
        }
        EXPECT_TRUE(fs::exists(out / folder / href)) << folder << ": " << href;
      }
    }
  }
}

TEST(SiteIndexTest, EachIndexPlacesItselfInTheTree) {
  const ScratchDir scratch;
  // The counts add up to the totals expected at the top: 3 + 1 + 2 lines and 30 + 10 + 5 bytes.
  const fs::path out = Publish(
      scratch, {{"a/b/c/X.java.html", 3, 30}, {"a/b/d/Y.java.html", 1, 10}, {"Z.java.html", 2, 5}});
  struct Case {
    std::string folder, title, crumbs, up;
  };
  // The last crumb is plain text and each one before it climbs one level less: from a/b/c the top
  // is three levels up, a two and b one. Crumbs are not collapsed, so a has its own although b is
  // all it holds. `up` is the climb to the top, where the style sheet, the script and the list of
  // types are.
  const Case cases[] = {
      {"", "<title>tree</title>", "<h1>tree</h1>", ""},
      {"a", "<title>a/ \u2014 tree</title>", "<h1><a href=\"../index.html\">tree</a> / a</h1>",
       "../"},
      {"a/b/c", "<title>a/b/c/ \u2014 tree</title>",
       "<h1><a href=\"../../../index.html\">tree</a> / <a href=\"../../index.html\">a</a> / "
       "<a href=\"../index.html\">b</a> / c</h1>",
       "../../../"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string text = ReadFile(out / c.folder / "index.html");
    EXPECT_EQ(text.rfind("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n", 0), 0u);
    // Stops after the program's name, leaving what follows it open.
    EXPECT_NE(text.find("<meta name=\"generator\" content=\"javapage "), std::string::npos);
    EXPECT_EQ(Line(text, "<title>"), c.title);
    EXPECT_EQ(Line(text, "<h1>"), c.crumbs);
    EXPECT_EQ(Line(text, "<link "), "<link rel=\"stylesheet\" href=\"" + c.up + "javapage.css\">");
    EXPECT_EQ(Line(text, "<script "), "<script src=\"" + c.up + "javapage.js\" defer></script>");
    EXPECT_EQ(Line(text, "<p><a "), "<p><a href=\"" + c.up + "types.html\">Types</a></p>");
    // Only the top shows the totals.
    EXPECT_EQ(
        Line(text, "<p>3 files"),
        c.folder.empty()
            ? "<p>3 files, 6 lines, 45 bytes; <a href=\"types.html\">the list of types</a></p>"
            : "");
  }
}

TEST(SiteIndexTest, OneOfEachCountIsSingular) {
  const ScratchDir scratch;
  const fs::path out = Publish(scratch, {{"A.java.html", 1, 1}});
  // The search text is also the start of "<p>1 files", so a wrong plural is found and shown in the
  // failure.
  EXPECT_EQ(Line(ReadFile(out / "index.html"), "<p>1 file"),
            "<p>1 file, 1 line, 1 byte; <a href=\"types.html\">the list of types</a></p>");
}

// Counts, sizes and times as a person reads them.
TEST(SiteIndexTest, NumbersReadAsAPersonReadsThem) {
  const std::pair<std::uint64_t, const char*> grouped[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {134900, "134,900"}, {1234567, "1,234,567"}};
  for (const auto& [n, text] : grouped) EXPECT_EQ(GroupedDigits(n), text);
  const std::pair<std::uint64_t, const char*> sizes[] = {{1, "1 byte"},
                                                         {1023, "1,023 bytes"},
                                                         {1024, "1.0 kB"},
                                                         {4959543, "4.7 MB"},
                                                         {std::uint64_t{5} << 30, "5.0 GB"}};
  for (const auto& [n, text] : sizes) EXPECT_EQ(ReadableSize(n), text);
  using std::chrono::milliseconds;
  const std::pair<milliseconds, const char*> times[] = {
      {milliseconds(0), "0 ms"},       {milliseconds(45), "45 ms"},
      {milliseconds(999), "999 ms"},   {milliseconds(1234), "1.2 s"},
      {milliseconds(59940), "59.9 s"}, {milliseconds(125000), "2 min 5 s"}};
  for (const auto& [took, text] : times) EXPECT_EQ(ReadableDuration(took), text);
}

// The top index lists every package with its number of types, a row for
// each folder of its sources, however the folders' chains collapse; the
// pages' counts are grouped and their sizes in units.
TEST(SiteIndexTest, TheTopListsThePackagesAndCountsReadAsAPersonReadsThem) {
  const ScratchDir scratch;
  const RecordedType x[] = {{1, TypeKind::CLASS, "com.x", "", "A"},
                            {2, TypeKind::CLASS, "com.x", "A", "Inner"}};
  const RecordedType y[] = {{1, TypeKind::INTERFACE, "com.x", "", "B"}};
  const RecordedType t[] = {{1, TypeKind::CLASS, "com.x", "", "ATest"}};
  const RecordedType top[] = {{1, TypeKind::ENUM, "", "", "<E>"}};
  ManifestEntry recorded[4];
  recorded[0].types = x;
  recorded[1].types = y;
  recorded[2].types = t;
  recorded[3].types = top;
  const std::vector<IndexedPage> pages = {
      {"main/java/com/x/A.java.html", "A.java", 134900, 4959543, &recorded[0]},
      {"main/java/com/x/B.java.html", "B.java", 1, 1, &recorded[1]},
      {"test/java/com/x/ATest.java.html", "ATest.java", 2, 2, &recorded[2]},
      {"E.java.html", "E.java", 3, 3, &recorded[3]},
  };
  for (const IndexedPage& page : pages) scratch.Write(fs::path("out") / page.pagePath, "page");
  const fs::path out = scratch.path() / "out";
  ASSERT_TRUE(WriteIndexes(out.string(), pages, {"tree", "", "", true},
                           [](const std::string& line) { ADD_FAILURE() << line; }));
  const std::string index = ReadFile(out / "index.html");
  EXPECT_EQ(Line(index, "<p>4 files"),
            "<p>4 files, 134,906 lines, 4.7 MB; <a href=\"types.html\">the list of types</a></p>");
  EXPECT_NE(
      index.find("<caption>Packages</caption>\r\n"
                 "<thead><tr><th scope=col>Package</th><th scope=col>Types</th></tr></thead>\r\n"
                 "<tbody>\r\n"
                 "<tr><td><a href=\"main/java/com/x/index.html\">com.x</a> in main/java/com/x/"
                 "</td><td>3</td></tr>\r\n"
                 "<tr><td><a href=\"test/java/com/x/index.html\">com.x</a> in test/java/com/x/"
                 "</td><td>1</td></tr>\r\n"
                 "</tbody>"),
      std::string::npos)
      << index;
  const std::string folder = ReadFile(out / "main/java/com/x/index.html");
  EXPECT_NE(folder.find("<tr><td><a href=\"A.java.html\">A.java</a></td><td>134,900</td><td>4.7 "
                        "MB</td></tr>"),
            std::string::npos)
      << folder;
  EXPECT_EQ(folder.find("Packages"), std::string::npos);  // the top's only
}

}  // namespace
}  // namespace javapage
