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
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("<tr><td><a href=\"", 0) != 0) continue;
    std::string row;
    bool inTag = false;
    std::size_t field = 0;
    const std::size_t hrefEnd = line.find('"', 17);
    row = line.substr(17, hrefEnd - 17) + " ";
    for (std::size_t k = hrefEnd + 1; k < line.size(); ++k) {
      const char c = line[k];
      if (c == '<') {
        inTag = true;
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

std::string Line(const std::string& text, std::string_view start) {
  const std::size_t at = text.find(start);
  return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n", at) - at);
}

struct Page {
  std::string path;  // below the output folder
  std::uint64_t lines, bytes;
};

// Writes the pages' files and their indexes in the site format; returns
// the output folder.
fs::path Publish(const ScratchDir& scratch, const std::vector<Page>& given) {
  std::vector<IndexedPage> pages;
  for (const Page& page : given) {
    scratch.Write(fs::path("out") / page.path, "page");
    const std::string_view path = page.path;
    const std::string_view name = path.substr(path.rfind('/') + 1);
    pages.push_back({path, name.substr(0, name.size() - 5), page.lines, page.bytes});
  }
  std::vector<std::string> reports;
  const bool written =
      WriteIndexes((scratch.path() / "out").string(), pages, {"tree", "", "", true},
                   [&](const std::string& line) { reports.push_back(line); }, 4);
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
         {"text/index.html text/  ", "StringUtils.java.html StringUtils.java 10 100"}},
        {"main/java/org/apache/lang3/text", {"WordUtils.java.html WordUtils.java 20 200"}}}},
      {"a chain ends at a folder of two subfolders",
       {{"a/b/c/X.java.html", 1, 1}, {"a/b/d/Y.java.html", 2, 2}},
       {{"", {"a/b/index.html a/b/  "}},
        {"a", {"b/index.html b/  "}},
        {"a/b", {"c/index.html c/  ", "d/index.html d/  "}}}},
      {"a chain ends at a folder with a page",
       {{"a/b/A.java.html", 1, 1}, {"a/b/c/d/B.java.html", 2, 2}, {"Top.java.html", 3, 3}},
       {{"", {"a/b/index.html a/b/  ", "Top.java.html Top.java 3 3"}},
        {"a/b", {"c/d/index.html c/d/  ", "A.java.html A.java 1 1"}},
        {"a/b/c", {"d/index.html d/  "}}}},
      {"a folder with a page and one subfolder is no chain",
       {{"a/A.java.html", 1, 1}, {"a/b/B.java.html", 2, 2}},
       {{"", {"a/index.html a/  "}}, {"a", {"b/index.html b/  ", "A.java.html A.java 1 1"}}}},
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
  const fs::path out = Publish(
      scratch, {{"a/b/c/X.java.html", 3, 30}, {"a/b/d/Y.java.html", 1, 10}, {"Z.java.html", 2, 5}});
  struct Case {
    std::string folder, title, crumbs, up;
  };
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
  EXPECT_EQ(Line(ReadFile(out / "index.html"), "<p>1 file"),
            "<p>1 file, 1 line, 1 byte; <a href=\"types.html\">the list of types</a></p>");
}

}  // namespace
}  // namespace javapage
