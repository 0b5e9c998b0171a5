// A linked site tree, end to end: the fixture of resolution cases published
// as a tree has every expected link with its href and every link leads to
// a declaration of its name; the uses pages list exactly the links that
// point at each type; --no-xref gives none; names that differ only in
// letter case get uses pages of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using javapage::testing::ChildResult;
using javapage::testing::Files;
using javapage::testing::Lines;
using javapage::testing::RunChild;
using javapage::testing::ScratchDir;

// A name as javac reads it: each Unicode escape (the fixture's stand for
// ASCII letters) the character it stands for.
std::string Unescaped(std::string text) {
  for (std::size_t at; (at = text.find("\\u")) != std::string::npos;) {
    std::size_t digits = at + 1;
    while (text[digits] == 'u') ++digits;
    const auto c = static_cast<char>(std::stoi(text.substr(digits, 4), nullptr, 16));
    text.replace(at, digits + 4 - at, 1, c);
  }
  return text;
}

// A link of a page's code: its name (as javac reads it) and its href.
struct CodeLink {
  std::string text, href;
  bool operator==(const CodeLink&) const = default;
};

// The code lines of a site page by number, each with its links (the line's
// own anchor left out).
std::map<int, std::vector<CodeLink>> CodeLinks(const std::string& page) {
  std::map<int, std::vector<CodeLink>> out;
  for (const std::string& line : Lines(page)) {
    // A code line holds its id, on its first token or an anchor of its own.
    const std::size_t id = line.find(" id=L");
    if (id == std::string::npos) continue;
    const int number = std::stoi(line.substr(id + 5));
    std::vector<CodeLink>& links = out[number];
    for (std::size_t at = line.find("<a href=\""); at != std::string::npos;
         at = line.find("<a href=\"", at + 1)) {
      const std::size_t hrefEnd = line.find('"', at + 9);
      const std::size_t textEnd = line.find("</a>", hrefEnd);
      links.push_back({Unescaped(line.substr(hrefEnd + 2, textEnd - hrefEnd - 2)),
                       line.substr(at + 9, hrefEnd - at - 9)});
    }
  }
  return out;
}

// `href` from the folder of `page` as a path from the tree's top, the anchor
// apart; a bare anchor is a line of `page`.
std::string FromTop(const std::string& page, const std::string& href, std::string& anchor) {
  const std::size_t hash = href.find('#');
  anchor = hash == std::string::npos ? "" : href.substr(hash + 1);
  if (hash == 0) return page;  // a line of the page itself
  return (fs::path(page).parent_path() / href.substr(0, hash)).lexically_normal().generic_string();
}

ChildResult Publish(const fs::path& sources, const fs::path& site,
                    std::vector<std::string> options = {}) {
  std::vector<std::string> argv{JAVAPAGE_BINARY, "--out-dir=" + site.string()};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(sources.string());
  return RunChild(argv);
}

// The part a uses page's file name numbers ("uses/X.2.html": "2"), or empty.
std::string PartOf(const std::string& page) {
  const std::string stem = page.substr(0, page.size() - 5);  // ".html" left out
  const std::size_t dot = stem.rfind('.');
  const std::string last = stem.substr(dot + 1);
  return !last.empty() && std::all_of(last.begin(), last.end(), ::isdigit) ? last : "";
}

// The part of a uses page that lists the uses of the type itself (no
// anchor: before its first member's section) or of the member of `anchor`.
std::string SectionOf(const std::string& page, const std::string& anchor) {
  const std::size_t first = page.find("<section>");
  if (anchor.empty()) return page.substr(0, first);
  const std::size_t at = page.find("<section>\r\n<h2 id=\"" + anchor + "\">");
  if (at == std::string::npos) return "";
  return page.substr(at, page.find("</section>", at) - at);
}

// How often the name of `declaration` ("page#Ln name") stands as a word on
// that line of its page.
int NameCountOnLine(const std::map<std::string, std::string>& files,
                    const std::string& declaration) {
  const std::size_t hash = declaration.find("#L"), space = declaration.find(' ');
  const std::string& page = files.at(declaration.substr(0, hash));
  const std::string name = declaration.substr(space + 1);
  const std::string id = " id=L" + declaration.substr(hash + 2, space - hash - 2);
  for (const std::string& line : Lines(page)) {
    const std::size_t at = line.find(id);
    if (at == std::string::npos || std::isdigit(static_cast<unsigned char>(line[at + id.size()])))
      continue;
    std::string text;
    for (std::size_t k = 0, inTag = 0; k < line.size(); ++k) {
      if (line[k] == '<') inTag = 1;
      if (!inTag) text += line[k];
      if (line[k] == '>') inTag = 0;
    }
    int count = 0;
    const auto word = [](char c) {
      return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
    };
    for (std::size_t k = text.find(name); k != std::string::npos; k = text.find(name, k + 1)) {
      if ((k == 0 || !word(text[k - 1])) &&
          (k + name.size() == text.size() || !word(text[k + name.size()])))
        ++count;
    }
    return count;
  }
  return 0;
}

// The uses of a type, and of each member of it, are exactly the links that
// point at it: its section's count is theirs, its lines theirs, each once.
// A constructor's links are its `this`, `super` and `new` too.
void ExpectUsesPagesListTheLinks(const std::map<std::string, std::string>& files) {
  std::map<std::string, std::set<std::string>> linkedLines;  // declaration -> page#Ln
  std::map<std::string, int> linkCount;
  // Declaration page#Ln and name -> its uses page and its section's anchor.
  std::map<std::string, std::pair<std::string, std::string>> usesOf;
  for (const auto& [page, text] : files) {
    if (!page.ends_with(".java.html")) continue;
    for (const auto& [n, links] : CodeLinks(text)) {
      for (const CodeLink& link : links) {
        std::string anchor;
        const std::string target = FromTop(page, link.href, anchor);
        if (target.starts_with("uses/")) {
          usesOf[page + "#L" + std::to_string(n) + " " + link.text] = {target, anchor};
          continue;
        }
        const std::string key = target + "#" + anchor + " " + link.text;
        linkedLines[key].insert(page + "#L" + std::to_string(n));
        ++linkCount[key];
      }
    }
  }
  ASSERT_FALSE(usesOf.empty());
  std::set<std::string> usesPages;
  for (const auto& [page, text] : files) {
    if (page.starts_with("uses/") && PartOf(page).empty()) usesPages.insert(page);
  }
  std::set<std::string> linkedTo;
  for (const auto& [declaration, uses] : usesOf) linkedTo.insert(uses.first);
  EXPECT_EQ(linkedTo, usesPages);  // one for each declared type, each declaration to its own
  for (const auto& [declaration, uses] : usesOf) {
    const auto& [usesPage, anchor] = uses;
    SCOPED_TRACE(usesPage + "#" + anchor);
    const std::string section = SectionOf(files.at(usesPage), anchor);
    ASSERT_NE(section, "") << declaration;
    std::set<std::string> listed;
    int rows = 0;
    // The section's lines, or those of its parts, each part bounded.
    const auto listRows = [&](const std::string& text, const std::string& page) {
      int held = 0;
      for (const std::string& line : Lines(text)) {
        if (!line.starts_with("<li><a href=\"../")) continue;
        ++rows;
        ++held;
        listed.insert(line.substr(16, line.find('"', 16) - 16));
      }
      EXPECT_LE(held, 1000) << page;
    };
    listRows(section, usesPage);
    // Each file the section lists leads to its heading on a part.
    std::set<std::string> parts;
    for (const std::string& line : Lines(section)) {
      if (!line.starts_with("<li><a href=\"") || line.starts_with("<li><a href=\"../")) continue;
      const std::string href = line.substr(13, line.find('"', 13) - 13);
      const std::size_t hash = href.find('#');
      const auto part = files.find("uses/" + href.substr(0, hash));
      ASSERT_NE(part, files.end()) << href;
      EXPECT_NE(part->second.find("<h2 id=" + href.substr(hash + 1) + "><a href="),
                std::string::npos);
      parts.insert(part->first);
    }
    if (!parts.empty()) {
      EXPECT_EQ(rows, 0) << "a section with parts shows no lines";
    }
    // The parts of this section: those whose "All files" leads back to it,
    // the files it lists among them.
    const std::string stem = usesPage.substr(0, usesPage.size() - 5);
    const std::string back = "<a href=\"" + usesPage.substr(5) +
                             (anchor.empty() ? "" : "#" + anchor) + "\">All files</a>";
    std::set<std::string> own;
    for (int n = 1; files.count(stem + "." + std::to_string(n) + ".html"); ++n) {
      const std::string part = stem + "." + std::to_string(n) + ".html";
      if (files.at(part).find(back) != std::string::npos) own.insert(part);
    }
    EXPECT_TRUE(std::includes(own.begin(), own.end(), parts.begin(), parts.end()));
    for (const std::string& part : own) listRows(files.at(part), part);
    EXPECT_EQ(rows, static_cast<int>(listed.size()));  // each line once
    std::set<std::string> expected = linkedLines[declaration];
    int count = linkCount[declaration];
    if (section.find("\">constructor <code>") != std::string::npos) {
      const std::string at = declaration.substr(0, declaration.find(' ') + 1);
      for (const char* word : {"this", "super", "new"}) {
        expected.insert(linkedLines[at + word].begin(), linkedLines[at + word].end());
        count += linkCount[at + word];
      }
    }
    // A member whose name stands twice on its line (a method `format` with
    // a parameter `format`) shares that line's links with the other: its
    // own are among them.
    if (!anchor.empty() && NameCountOnLine(files, declaration) > 1) {
      EXPECT_TRUE(std::includes(expected.begin(), expected.end(), listed.begin(), listed.end()));
      continue;
    }
    EXPECT_EQ(listed, expected);
    if (!anchor.empty()) {
      // A member's count stands in its heading.
      const std::size_t at = section.find("<span class=use-n>");
      ASSERT_NE(at, std::string::npos);
      std::string shown = section.substr(at + 18, section.find(' ', at + 18) - at - 18);
      std::erase(shown, ',');
      EXPECT_EQ(shown, count == 0 ? "no" : std::to_string(count));
    } else if (count == 0) {
      EXPECT_NE(section.find("<p id=use-count>No uses in the tree</p>"), std::string::npos);
    } else {
      const std::size_t at = section.find("<p id=use-count>");
      ASSERT_NE(at, std::string::npos);
      std::string shown = section.substr(at + 16, section.find(' ', at + 16) - at - 16);
      std::erase(shown, ',');  // digits in groups of three
      EXPECT_EQ(shown, std::to_string(count));
      EXPECT_NE(section.find(count == 1 ? " use on " : " uses on ", at), std::string::npos);
    }
  }
}

const fs::path FIXTURE = fs::path(JAVAPAGE_SOURCE_DIR) / "tests/fixtures/xref";

class SiteLinks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir("javapage-site-links");
    // The type links alone: the member links have their own test.
    const ChildResult r = Publish(FIXTURE, scratch_->path() / "site", {"--no-member-links"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.err, "");
    files_ = new std::map<std::string, std::string>(Files(scratch_->path() / "site"));
  }
  static void TearDownTestSuite() {
    delete files_;
    delete scratch_;
  }
  static ScratchDir* scratch_;
  static std::map<std::string, std::string>* files_;
};
ScratchDir* SiteLinks::scratch_ = nullptr;
std::map<std::string, std::string>* SiteLinks::files_ = nullptr;

// Each case line ("//= Name:path:line ..." or "none") has exactly the links
// it names besides declarations; every link of every page leads to a line
// that declares its name (and links it to its uses page).
TEST_F(SiteLinks, EveryCaseLinksAsExpectedAndEveryLinkFindsItsDeclaration) {
  int cases = 0;
  for (const auto& entry : fs::recursive_directory_iterator(FIXTURE)) {
    if (entry.path().extension() != ".java") continue;
    const std::string source = fs::relative(entry.path(), FIXTURE).generic_string();
    const std::string page = source + ".html";
    ASSERT_TRUE(files_->count(page)) << page;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    const std::vector<std::string> lines = Lines(text.str());
    std::map<int, std::vector<CodeLink>> links = CodeLinks(files_->at(page));
    for (std::size_t n = 1; n <= lines.size(); ++n) {
      const std::size_t mark = lines[n - 1].find("//=");
      if (mark == std::string::npos) continue;
      ++cases;
      std::vector<CodeLink> expected, found;
      std::istringstream words(lines[n - 1].substr(mark + 3));
      for (std::string word; words >> word;) {
        if (word == "none") continue;
        const std::size_t colon = word.find(':'), last = word.rfind(':');
        std::string back;
        for (std::size_t k = 0; k < page.size(); ++k) {
          if (page[k] == '/') back += "../";
        }
        const std::string target = word.substr(colon + 1, last - colon - 1) + ".html";
        // A type of the page itself: its line alone.
        expected.push_back({word.substr(0, colon),
                            (target == page ? "" : back + target) + "#L" + word.substr(last + 1)});
      }
      for (const CodeLink& link : links[static_cast<int>(n)]) {
        if (link.href.find("uses/") == std::string::npos) found.push_back(link);
      }
      EXPECT_EQ(found.size(), expected.size()) << page << ":" << n;
      for (std::size_t k = 0; k < std::min(found.size(), expected.size()); ++k) {
        EXPECT_EQ(found[k].text, expected[k].text) << page << ":" << n;
        EXPECT_EQ(found[k].href, expected[k].href) << page << ":" << n;
      }
    }
    for (const auto& [n, onLine] : links) {
      for (const CodeLink& link : onLine) {
        std::string anchor;
        const std::string target = FromTop(page, link.href, anchor);
        ASSERT_TRUE(files_->count(target)) << page << ":" << n << " " << link.href;
        if (target.starts_with("uses/")) {
          EXPECT_EQ(anchor, "");
          continue;
        }
        ASSERT_TRUE(anchor.starts_with("L")) << link.href;
        // The line declares the name: linked to its uses page, or for a
        // local type plain after its keyword.
        const int line = std::stoi(anchor.substr(1));
        const std::vector<CodeLink> there = CodeLinks(files_->at(target))[line];
        const std::string& targetText = files_->at(target);
        std::size_t at = targetText.find(" id=L" + std::to_string(line) + ' ');
        if (at == std::string::npos) at = targetText.find(" id=L" + std::to_string(line) + '>');
        if (at != std::string::npos) at = targetText.rfind('\n', at) + 1;
        const std::string code =
            at == std::string::npos ? "" : targetText.substr(at, targetText.find('\n', at) - at);
        const std::size_t plain = code.find("</span> " + link.text);
        const std::size_t after = plain + 8 + link.text.size();
        const bool declares =
            std::any_of(there.begin(), there.end(),
                        [&](const CodeLink& d) {
                          return d.text == link.text && d.href.find("uses/") != std::string::npos;
                        }) ||
            (plain != std::string::npos && after < code.size() &&
             std::string(" (<{").find(code[after]) != std::string::npos);
        EXPECT_TRUE(declares) << page << ":" << n << " " << link.text << " -> " << link.href;
      }
    }
  }
  EXPECT_GT(cases, 20);
}

// Over the fixture, and one uses page in full.
TEST_F(SiteLinks, UsesPagesListExactlyTheLinksToEachType) {
  ExpectUsesPagesListTheLinks(*files_);
  // One page in full measure: a member type used from two files.
  const std::string& node = files_->at("uses/p.Base.Node.html");
  EXPECT_NE(node.find("<title>Uses of p.Base.Node \u2014 xref</title>"), std::string::npos);
  EXPECT_NE(node.find("<p id=use-count>5 uses on 5 lines in 2 files</p>"), std::string::npos);
  EXPECT_NE(node.find("<h2 id=f2><a href=\"../p/Cases.java.html\">p/Cases.java</a> "
                      "<span class=use-n>4 uses</span></h2>"),
            std::string::npos);
  // Coloured as on its page, the used name marked (not its word in a comment).
  EXPECT_NE(node.find("<li><a href=\"../p/Cases.java.html#L18\">18</a> <code>Base.<mark "
                      "class=use>Node</mark> qualifiedMember<span class=o>;</span> <span "
                      "class=c>//= Base:p/Base.java:3 "
                      "Node:p/Base.java:4</span></code>"),
            std::string::npos);
  EXPECT_NE(node.find("<link rel=\"stylesheet\" href=\"../javapage.css\">"), std::string::npos);
  // The list of types counts each type's uses, linked to its page.
  const std::string& types = files_->at("types.html");
  EXPECT_NE(types.find(" in Base, p, <a href=\"uses/p.Base.Node.html\">5 uses</a>"),
            std::string::npos);
  EXPECT_NE(types.find(", <a href=\"uses/p.Later.html\">0 uses</a>"), std::string::npos);
}

// The same over the JDK's java.util, when its sources are at hand.
TEST(SiteLinksJdk, UsesPagesListExactlyTheLinksOverJavaUtil) {
  const fs::path zip = "/usr/lib/jvm/openjdk-17/lib/src.zip";
  if (!fs::exists(zip)) GTEST_SKIP() << "no " << zip << " (Debian package openjdk-17-source)";
  ScratchDir scratch("javapage-links-jdk");
  const ChildResult unzip = RunChild({"/usr/bin/unzip", "-q", zip.string(), "java.base/java/util/*",
                                      "-d", (scratch.path() / "src").string()});
  ASSERT_EQ(unzip.status, 0) << unzip.err;
  const ChildResult r = Publish(scratch.path() / "src", scratch.path() / "site");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> files = Files(scratch.path() / "site");
  ASSERT_TRUE(files.count("uses/java.util.Map.Entry.html"));
  ExpectUsesPagesListTheLinks(files);
}

// A type used on more lines than a page shows: its page lists the files
// with their counts, and their lines come on parts of at most 1,000 lines,
// a file longer than that over several.
TEST(SiteLinksParts, ATypeUsedOnManyLinesHasItsLinesOnBoundedParts) {
  ScratchDir scratch("javapage-links-parts");
  const fs::path src = scratch.path() / "src";
  fs::create_directories(src);
  std::ofstream(src / "T.java", std::ios::binary) << "class T {}\n";
  for (const auto& [name, lines] : {std::pair{"A", 600}, {"B", 1500}, {"C", 10}}) {
    std::string text = std::string("class ") + name + " {\n";
    for (int i = 0; i < lines; ++i) text += "  T t" + std::to_string(i) + ";\n";
    std::ofstream(src / (std::string(name) + ".java"), std::ios::binary) << text << "}\n";
  }
  const ChildResult r = Publish(src, scratch.path() / "site");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> files = Files(scratch.path() / "site");
  ExpectUsesPagesListTheLinks(files);
  const std::string& page = files.at("uses/T.html");
  EXPECT_NE(page.find("<p id=use-count>2,110 uses on 2,110 lines in 3 files</p>"),
            std::string::npos);
  // A on part 1, B's first 1,000 lines on part 2, its rest and C on part 3.
  EXPECT_NE(
      page.find("<ul class=files>\r\n"
                "<li><a href=\"T.1.html#f1\">A.java</a> <span class=use-n>600 uses</span>\r\n"
                "<li><a href=\"T.2.html#f2\">B.java</a> <span class=use-n>1,500 uses</span>\r\n"
                "<li><a href=\"T.3.html#f3\">C.java</a> <span class=use-n>10 uses</span>\r\n"
                "</ul>"),
      std::string::npos)
      << page;
  ASSERT_TRUE(files.count("uses/T.3.html"));
  EXPECT_FALSE(files.count("uses/T.4.html"));
  const std::string& last = files.at("uses/T.3.html");
  EXPECT_NE(last.find("<title>Uses of T, part 3 of 3 \u2014 src</title>"), std::string::npos);
  EXPECT_NE(last.find("<span class=use-n>1,500 uses, continued</span>"), std::string::npos);
  EXPECT_NE(last.find("<a href=\"T.html\">All files</a> \u00B7 <a href=\"T.2.html\">Part 2</a>"),
            std::string::npos);
}

// A member used on more lines than a page shows: its section lists its
// files, its lines on parts of their own after the type's.
TEST(SiteLinksParts, AMemberUsedOnManyLinesHasItsLinesOnPartsAfterItsTypes) {
  ScratchDir scratch("javapage-member-parts");
  const fs::path src = scratch.path() / "src";
  fs::create_directories(src);
  std::string t = "class T {\n  int n;\n  void f() {\n";
  for (int i = 0; i < 1200; ++i) t += "    n = " + std::to_string(i) + ";\n";
  std::ofstream(src / "T.java", std::ios::binary) << t << "  }\n}\n";
  std::string u = "class U {\n";
  for (int i = 0; i < 1100; ++i) u += "  T t" + std::to_string(i) + ";\n";
  std::ofstream(src / "U.java", std::ios::binary) << u << "}\n";
  const ChildResult r = Publish(src, scratch.path() / "site");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> files = Files(scratch.path() / "site");
  ExpectUsesPagesListTheLinks(files);
  const std::string& page = files.at("uses/T.html");
  // The type's lines on parts 1 and 2, the field's on 3 and 4.
  EXPECT_NE(page.find("<li><a href=\"T.1.html#f1\">U.java</a> <span class=use-n>1,100 uses</span>"),
            std::string::npos);
  EXPECT_NE(page.find("<h2 id=\"m-n\">field <code>n</code> <span class=use-n>1,200 uses on 1,200 "
                      "lines</span></h2>"),
            std::string::npos);
  EXPECT_NE(page.find("<li><a href=\"T.3.html#f1\">T.java</a> <span class=use-n>1,200 uses</span>"),
            std::string::npos);
  ASSERT_TRUE(files.count("uses/T.4.html"));
  EXPECT_FALSE(files.count("uses/T.5.html"));
  const std::string& last = files.at("uses/T.4.html");
  EXPECT_NE(last.find("<title>Uses of T.n, part 4 of 4 \u2014 src</title>"), std::string::npos);
  EXPECT_NE(last.find("<a href=\"T.html#m-n\">All files</a> \u00B7 <a href=\"T.3.html\">Part 3</a>"),
            std::string::npos);
}

TEST(SiteLinksOff, NoXrefGivesPagesWithoutLinks) {
  ScratchDir scratch("javapage-no-xref");
  const ChildResult r = Publish(FIXTURE, scratch.path() / "site", {"--no-xref"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> files = Files(scratch.path() / "site");
  for (const auto& [page, text] : files) {
    EXPECT_FALSE(page.starts_with("uses/")) << page;
    if (!page.ends_with(".java.html")) continue;
    for (const auto& [n, links] : CodeLinks(text)) EXPECT_TRUE(links.empty()) << page << ":" << n;
  }
  EXPECT_TRUE(files.count("p/Cases.java.html"));
}

// Names of fields, parameters, methods and constructors link to the line
// that declares them, on the page itself; --no-member-links leaves them
// plain and the type links as they are.
TEST(SiteMemberLinks, NamesLinkToTheLineThatDeclaresThem) {
  const fs::path members = fs::path(JAVAPAGE_SOURCE_DIR) / "tests/fixtures/members";
  const struct {
    int line;
    std::vector<CodeLink> links;
  } cases[] = {
      {23, {{"count", "#L12"}, {"count", "#L22"}}},     // this.count = count;
      {27, {{"this", "#L22"}}},                         // this(0);
      {31, {{"count", "#L30"}, {"count", "#L12"}}},     // a parameter shadows the field
      {40, {{"Integer", "#L13"}, {"String", "#L39"}}},  // variables obscure types
      {48, {{"one", "#L63"}, {"plain", "#L43"}, {"count", "#L12"}}},
  };
  for (const bool on : {true, false}) {
    ScratchDir scratch("javapage-member-links");
    std::vector<std::string> options;
    if (!on) options.push_back("--no-member-links");
    const ChildResult r = Publish(members, scratch.path() / "site", options);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> files = Files(scratch.path() / "site");
    std::map<int, std::vector<CodeLink>> links = CodeLinks(files.at("m/Cases.java.html"));
    for (const auto& c : cases) {
      EXPECT_EQ(links[c.line], on ? c.links : std::vector<CodeLink>()) << c.line << " " << on;
    }
    // Members' sections, and their declarations' links to them, only with member links.
    EXPECT_EQ(files.at("uses/m.Cases.html").find("<section>") != std::string::npos, on);
    EXPECT_EQ(files.at("m/Cases.java.html").find("html#m-count\">count</a>") != std::string::npos,
              on);
  }
}

// Doc comments' references link inside the comment, which keeps its
// colour and its text escaped; their member parts only with member links,
// and the uses pages list the comment lines as they list the code's.
TEST(SiteDocLinks, ReferencesLinkInsideTheirComments) {
  const fs::path fixture = fs::path(JAVAPAGE_SOURCE_DIR) / "tests/fixtures/doclinks";
  for (const bool on : {true, false}) {
    ScratchDir scratch("javapage-doc-links");
    std::vector<std::string> options;
    if (!on) options.push_back("--no-member-links");
    const ChildResult r = Publish(fixture, scratch.path() / "site", options);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::map<std::string, std::string> files = Files(scratch.path() / "site");
    const std::string& page = files.at("p/Shape.java.html");
    EXPECT_NE(page.find("<span id=L9 class=c> * {@link List} and {@link String} are the "
                        "library's; {@linkplain <a href=\"../p/Circle.java.html#L6\">Circle</a> "
                        "&lt;i&gt;a&lt;/i&gt; &amp; b} is ours.</span>"),
              std::string::npos);
    std::map<int, std::vector<CodeLink>> links = CodeLinks(page);
    // @see q.Util#twice(int): the type, and the member of another source's page.
    std::vector<CodeLink> see{{"Util", "../q/Util.java.html#L4"}};
    if (on) see.push_back({"twice", "../q/Util.java.html#L9"});
    EXPECT_EQ(links[12], see) << on;
    // Overloads: #scale(Shape), #scale(Circle), #scale.
    std::vector<CodeLink> overloads;
    if (on) overloads = {{"scale", "#L35"}, {"scale", "#L35"}, {"scale", "#L31"}};
    EXPECT_EQ(links[25], overloads) << on;
    ExpectUsesPagesListTheLinks(files);
  }
}

// Names that differ only in letter case (and the same name twice) get a
// page each, numbered in byte order of the names, then of the page paths.
TEST(SiteLinksCase, NamesThatDifferInCaseOnlyGetNumberedUsesPages) {
  ScratchDir scratch("javapage-links-case");
  const fs::path src = scratch.path() / "src";
  const std::map<std::string, std::string> sources = {
      {"a/Foo.java", "package a;\nclass Foo { FOO f; }\n"},
      {"a/FOO.java", "package a;\nclass FOO { Foo f; }\n"},
      {"b/x/Foo.java", "package a;\nclass foo {}\n"},
      {"c/Foo.java", "package a;\nclass foo {}\n"},
  };
  for (const auto& [path, text] : sources) {
    fs::create_directories((src / path).parent_path());
    std::ofstream(src / path, std::ios::binary) << text;
  }
  const ChildResult r = Publish(src, scratch.path() / "site");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> files = Files(scratch.path() / "site");
  const auto declaresWith = [&](const std::string& page, const std::string& href) {
    return files.at(page).find("class=k>class</span> <a href=\"" + href + "\">") !=
           std::string::npos;
  };
  EXPECT_TRUE(declaresWith("a/FOO.java.html", "../uses/a.FOO.html"));
  // Pages too: the second of two alike in any case takes "~2".
  EXPECT_TRUE(declaresWith("a/Foo.java~2.html", "../uses/a.Foo~2.html"));
  EXPECT_TRUE(declaresWith("b/x/Foo.java.html", "../../uses/a.foo~3.html"));
  EXPECT_TRUE(declaresWith("c/Foo.java.html", "../uses/a.foo~4.html"));
  for (const char* page :
       {"uses/a.FOO.html", "uses/a.Foo~2.html", "uses/a.foo~3.html", "uses/a.foo~4.html"})
    EXPECT_TRUE(files.count(page)) << page;
  EXPECT_NE(files.at("uses/a.Foo~2.html").find("1 use on 1 line in 1 file"), std::string::npos);
  // A tree this small keeps its types' names in a short string: still linked.
  EXPECT_NE(files.at("uses/a.FOO.html").find("1 use on 1 line in 1 file"), std::string::npos);
  EXPECT_NE(files.at("uses/a.foo~3.html").find("No uses in the tree"), std::string::npos);
}

}  // namespace
