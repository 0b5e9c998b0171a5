// The list of types: names in UTF-8 whatever a source's bytes, and
// types.html of a small tree through the real binary: kinds, enclosing
// types, packages, the order and each link's line.
#include "tree/types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace javapage {
namespace {

namespace fs = std::filesystem;
using testing::ChildResult;
using testing::Lines;
using testing::ReadFile;
using testing::RunChild;
using testing::ScratchDir;

std::string WithoutTags(std::string_view line) {
  std::string text;
  bool inTag = false;
  for (const char c : line) {
    if (c == '<') inTag = true;
    if (!inTag) text += c;
    if (c == '>') inTag = false;
  }
  return text;
}

TEST(AppendNameTextTest, NamesComeOutAsValidUtf8) {
  struct Case {
    std::string bytes;
    SourceCharset charset;
    std::string text;
  };
  constexpr SourceCharset UTF8 = SourceCharset::UTF8, W1252 = SourceCharset::WINDOWS_1252,
                          LATIN1 = SourceCharset::ISO_8859_1;
  const Case cases[] = {
      {"Plain", UTF8, "Plain"},
      {"Plain", LATIN1, "Plain"},
      {"Caf\xC3\xA9", UTF8, "Caf\xC3\xA9"},          // valid UTF-8 stays
      {"Caf\xE9", UTF8, "Caf\xC3\xA9"},              // never invalid: else windows-1252
      {"\x80\x9F", W1252, "\xE2\x82\xAC\xC5\xB8"},   // the euro sign, Y diaeresis
      {"\x81", W1252, "\xEF\xBF\xBD"},               // undefined: the replacement
      {"\x80\xFF", LATIN1, "\xE2\x82\xAC\xC3\xBF"},  // as browsers read the label
      {"\xC3\xA9", W1252, "\xC3\x83\xC2\xA9"},       // as the page reads it
  };
  for (const Case& c : cases) {
    std::string out = "x";
    AppendNameText(c.bytes, c.charset, out);
    EXPECT_EQ(out, "x" + c.text) << c.bytes;
  }
}

TEST(TypeListTest, QualifiedNamesCompareAsTheStringsTheyJoinInto) {
  // Simple names tie; the qualified names decide against the paths' order.
  const auto declared = [](std::string package, std::vector<std::string> chain) {
    Declarations d;
    d.package = std::move(package);
    for (std::size_t k = 0; k < chain.size(); ++k) {
      TypeDeclaration type;
      type.name = chain[k];
      type.line = static_cast<std::uint32_t>(k + 1);
      type.enclosing = k == 0 ? TypeDeclaration::NONE : static_cast<std::int32_t>(k - 1);
      d.types.push_back(type);
    }
    return d;
  };
  std::vector<std::string_view> pages;
  TypeList types;
  const std::pair<Declarations, std::string> cases[] = {
      {declared("p.q", {"X"}), "y/X.java.html"},      // p.q.X
      {declared("p", {"q_", "X"}), "x/X.java.html"},  // p.q_.X
      {declared("", {"p", "X"}), "z/X.java.html"},    // p.X
      {declared("p.q", {"X"}), "w/X.java.html"},      // p.q.X again: the path decides
  };
  for (const auto& [declarations, page] : cases) {
    pages.push_back(page);
    types.AddTypes(declarations, static_cast<std::uint32_t>(pages.size() - 1));
  }
  types.Sort(pages);
  std::vector<std::string> order;
  for (const TypeList::Entry& e : types.entries()) {
    order.push_back(std::string(types.package(e)) + "|" + std::string(types.enclosing(e)) + "|" +
                    std::string(types.name(e)) + "|" + std::string(pages[e.page]));
  }
  // The enclosing types are listed too: p and q_ sort after X.
  const std::vector<std::string> expected = {
      "|p|X|z/X.java.html",   "p.q||X|w/X.java.html", "p.q||X|y/X.java.html",
      "p|q_|X|x/X.java.html", "||p|z/X.java.html",    "p||q_|x/X.java.html",
  };
  EXPECT_EQ(order, expected);
}

// The fixture's sources, each a type list's worth of cases.
struct Source {
  std::string path, bytes;
};

const Source SOURCES[] = {
    {"java/util/Map.java",
     "package java.util;\n"
     "\n"
     "public interface Map<K, V> {\n"
     "    interface Entry<K, V> {\n"
     "        K getKey();\n"
     "    }\n"
     "    default void f() {\n"
     "        class Local { class InLocal {} }\n"
     "        Runnable r = new Runnable() { public void run() {} };\n"
     "    }\n"
     "}\n"},
    {"p/Kinds.java",
     "package p;\n"
     "@interface Note {}\n"
     "enum Colour { RED { void f() {} } }\n"
     "record Point(int x, int y) {\n"
     "  static class Nested { interface Deeper {} }\n"
     "}\n"
     "public class Kinds {}\n"},
    {"q/Entry.java", "package q;\nclass Entry {}\n"},
    {"b/X.java", "package same;\nclass X {}\n"},
    {"a/X.java", "package same;\n\nclass X {}\n"},
    {"Default.java", "class Default {\n  class Inner {}\n}\n"},
    {"latin/L.java", "package latin;\nclass Caf\xE9 {}\n"},
    {"latin/U.java",
     "package latin;\r\nclass \xC3\x9C"
     "ber {}\r\n"},
};

// A published tree of the fixture.
class TypesPage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const Source& source : SOURCES) scratch.Write(fs::path("src") / source.path, source.bytes);
    // A run as nobody (see ChildOptions::dropPrivileges) writes the tree.
    for (const auto& entry : fs::recursive_directory_iterator(scratch.path()))
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms::all);
    fs::permissions(scratch.path(), fs::perms::all);
  }

  ChildResult Publish(const std::vector<std::string>& options = {}) const {
    // Without links: the counts of uses have their own test (site_links_test).
    std::vector<std::string> argv{JAVAPAGE_BINARY, "--out-dir=site", "--no-xref"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back("src");
    return RunChild(argv, {.workDir = scratch.path().string(), .dropPrivileges = true});
  }

  // Each row of types.html: "HREF TEXT", TEXT without tags.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (const std::string& line : Lines(ReadFile(scratch.path() / "site" / "types.html"))) {
      if (line.rfind("<li><a href=\"", 0) != 0) continue;
      const std::size_t end = line.find('"', 13);
      rows.push_back(line.substr(13, end - 13) + " " + WithoutTags(line));
    }
    return rows;
  }

  ScratchDir scratch{"javapage-types"};
};

TEST_F(TypesPage, ListsTopLevelAndMemberTypesByNameThenQualifiedNameThenPath) {
  const ChildResult r = Publish();
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> expected = {
      "latin/L.java.html#L2 Caf\xC3\xA9 class, latin",
      "p/Kinds.java.html#L3 Colour enum, p",
      "p/Kinds.java.html#L5 Deeper interface in Point.Nested, p",
      "Default.java.html#L1 Default class",
      "java/util/Map.java.html#L4 Entry interface in Map, java.util",
      "q/Entry.java.html#L2 Entry class, q",
      "Default.java.html#L2 Inner class in Default",
      "p/Kinds.java.html#L7 Kinds class, p",
      "java/util/Map.java.html#L3 Map interface, java.util",
      "p/Kinds.java.html#L5 Nested class in Point, p",
      "p/Kinds.java.html#L2 Note annotation, p",
      "p/Kinds.java.html#L4 Point record, p",
      "a/X.java.html#L3 X class, same",
      "b/X.java.html#L2 X class, same",
      "latin/U.java.html#L2 \xC3\x9C"
      "ber class, latin",
  };
  EXPECT_EQ(Rows(), expected);
  // The pages take the pass's reading of their bytes.
  EXPECT_NE(ReadFile(scratch.path() / "site/latin/L.java.html").find("read as windows-1252"),
            std::string::npos);
  EXPECT_NE(ReadFile(scratch.path() / "site/latin/U.java.html").find("read as UTF-8"),
            std::string::npos);
  // Each link names a line of its page, and that line of the source
  // declares the type.
  for (const std::string& row : expected) {
    const std::string page = row.substr(0, row.find('#'));
    const std::size_t number = std::stoul(row.substr(row.find("#L") + 2));
    const std::string text = ReadFile(scratch.path() / "site" / page);
    const std::string id = " id=L" + std::to_string(number);
    EXPECT_TRUE(text.find(id + ' ') != std::string::npos ||
                text.find(id + '>') != std::string::npos)
        << row;
    const std::string sourcePath = page.substr(0, page.size() - 5);
    for (const Source& source : SOURCES) {
      if (source.path != sourcePath) continue;
      const std::vector<std::string> lines = Lines(source.bytes);
      ASSERT_LE(number, lines.size()) << row;
      const std::string name =
          row.substr(row.find(' ') + 1, row.find(' ', row.find(' ') + 1) - row.find(' ') - 1);
      if (name.find('\xC3') == std::string::npos) {
        EXPECT_NE(lines[number - 1].find(name), std::string::npos) << row;
      }
    }
  }
}

// A row names at most four enclosing types, the innermost: a type nested
// thousands deep still takes a row of its own size.
TEST_F(TypesPage, ADeeplyNestedTypeNamesItsInnermostEnclosingTypes) {
  scratch.Write(
      "src/n/N.java",
      "package n;\nclass A { class B { class C { class D { class E { class F {} } } } } }\n");
  const ChildResult r = Publish();
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> nested;
  for (const std::string& row : Rows())
    if (row.starts_with("n/")) nested.push_back(row);
  const std::vector<std::string> expected = {
      "n/N.java.html#L2 A class, n",
      "n/N.java.html#L2 B class in A, n",
      "n/N.java.html#L2 C class in A.B, n",
      "n/N.java.html#L2 D class in A.B.C, n",
      "n/N.java.html#L2 E class in A.B.C.D, n",
      "n/N.java.html#L2 F class in \u2026B.C.D.E, n",
  };
  EXPECT_EQ(nested, expected);
  // Its uses page names it so too.
  const ChildResult linked = RunChild({JAVAPAGE_BINARY, "--out-dir=linked", "src"},
                                      {.workDir = scratch.path().string(), .dropPrivileges = true});
  ASSERT_EQ(linked.status, 0) << linked.err;
  for (const auto& [file, title] :
       {std::pair<std::string, std::string>{"n.A.B.C.D.E", "n.A.B.C.D.E"},
        {"n.A.B.C.D.E.F", "n.\u2026B.C.D.E.F"}}) {
    const std::string page = ReadFile(scratch.path() / "linked" / "uses" / (file + ".html"));
    EXPECT_NE(page.find("<title>Uses of " + title + " \u2014 src</title>"), std::string::npos)
        << file;
  }
  // The record holds what the list shows, and a run again reads it back.
  const std::string record = ReadFile(scratch.path() / "linked" / ".javapage" / "manifest");
  EXPECT_NE(record.find("\tclass\tn\t\u2026B.C.D.E\tF\n"), std::string::npos);
  EXPECT_EQ(record.find("A.B.C.D.E\tF"), std::string::npos);
  const ChildResult again = RunChild({JAVAPAGE_BINARY, "--out-dir=linked", "src"},
                                     {.workDir = scratch.path().string(), .dropPrivileges = true});
  EXPECT_EQ(again.status, 0) << again.err;
}

TEST_F(TypesPage, SourcesReadAsTheCharsetSays) {
  // Read as ISO-8859-1 (the label browsers read as windows-1252) the UTF-8
  // source's two bytes are two characters.
  const ChildResult r = Publish({"--charset=iso-8859-1"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(),
            "latin/U.java.html#L2 \xC3\x83\xC5\x93"
            "ber class, latin");
  EXPECT_EQ(rows.front(), "latin/L.java.html#L2 Caf\xC3\xA9 class, latin");
}

TEST_F(TypesPage, TheFrameTheFilterAndTheScript) {
  ASSERT_EQ(Publish().status, 0);
  const std::vector<std::string> lines = Lines(ReadFile(scratch.path() / "site" / "types.html"));
  const auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_EQ(lines.front(), "<!DOCTYPE html>");
  EXPECT_TRUE(has("<title>Types \u2014 src</title>"));
  EXPECT_TRUE(has("<h1><a href=\"index.html\">src</a> / Types</h1>"));
  EXPECT_TRUE(has("<link rel=\"stylesheet\" href=\"javapage.css\">"));
  EXPECT_TRUE(has("<script src=\"javapage.js\" defer></script>"));
  EXPECT_TRUE(has("<p id=type-count>15 types</p>"));
  // The box is the script's to show: without it the whole list shows, and
  // no box that does nothing.
  EXPECT_TRUE(
      has("<p id=type-filter-box hidden><label for=type-filter>Filter by name</label> "
          "<input id=type-filter type=search autocomplete=off spellcheck=false></p>"));
  const std::string script = ReadFile(scratch.path() / "site" / "javapage.js");
  EXPECT_EQ(script.rfind("/* javapage ", 0), 0u);
  EXPECT_NE(script.find("getElementById('type-filter')"), std::string::npos);
  // The top index and every page link to the list.
  EXPECT_NE(ReadFile(scratch.path() / "site" / "index.html").find("href=\"types.html\""),
            std::string::npos);
  EXPECT_NE(ReadFile(scratch.path() / "site" / "java/util/Map.java.html")
                .find("href=\"../../types.html\""),
            std::string::npos);
}

TEST_F(TypesPage, ASourceWithoutPageIsNotListed) {
  // A file where the page's folder must go: the source reads, its page fails.
  scratch.Write("site/q", "in the way\n");
  fs::permissions(scratch.path() / "site", fs::perms::all);
  const ChildResult r = Publish();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("'site/q': cannot make the folder"), std::string::npos) << r.err;
  EXPECT_EQ(Rows().size(), 14u);
  for (const std::string& row : Rows()) EXPECT_EQ(row.find("q/Entry"), std::string::npos) << row;
}

TEST_F(TypesPage, BytesAfterTheEndOfInputStillDecideTheCharset) {
  // The lines end at 0x1A; the page's reading is of the whole file, past
  // the first read's bytes too.
  scratch.Write("src/z/Z.java",
                "package z;\nclass Z {}\n\x1A" + std::string(300 << 10, 'a') + "\xE9\n");
  ASSERT_EQ(Publish().status, 0);
  EXPECT_NE(ReadFile(scratch.path() / "site/z/Z.java.html").find("read as windows-1252"),
            std::string::npos);
  const std::vector<std::string> rows = Rows();
  EXPECT_NE(std::find(rows.begin(), rows.end(), "z/Z.java.html#L2 Z class, z"), rows.end());
}

TEST_F(TypesPage, APageOrAFolderInTheWayOfTheListStays) {
  // A source named on the command line as "types" has the page types.html.
  scratch.Write("types", "class Named {}\n");
  ChildResult r = Publish({"types"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "javapage: 'site/types.html' is in the way of the list of types\n");
  EXPECT_NE(ReadFile(scratch.path() / "site" / "types.html").find("<pre class=code>"),
            std::string::npos);
  fs::remove(scratch.path() / "types");
  fs::remove(scratch.path() / "site" / "types.html");
  fs::create_directories(scratch.path() / "site" / "types.html");
  r = Publish();
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "javapage: 'site/types.html' is in the way of the list of types\n");
}

}  // namespace
}  // namespace javapage
