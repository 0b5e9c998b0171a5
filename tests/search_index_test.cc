// The search box's index: names of any bytes come out as script strings
// that hold them (valid UTF-8, nothing that ends a string or a script),
// an index cut into parts holds every entry once, each part whole, and
// members come in their groups' parts with their kind, type and line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/search.h"

namespace javapage {
namespace {

Declarations OneType(std::string package, std::string name) {
  Declarations d;
  d.package = std::move(package);
  TypeDeclaration type;
  type.name = std::move(name);
  type.line = 7;
  d.types.push_back(type);
  return d;
}

// The rows of a part, from its second '[' on.
std::string Rows(const std::string& part) { return part.substr(part.find("[[")); }

TEST(SearchIndexTest, NamesOfAnyBytesAreScriptStrings) {
  struct Case {
    std::string name;    // a file's name, as stored
    std::string quoted;  // as the index's row gives it
  };
  const Case cases[] = {
      {"A.java", "\"A.java\""},
      {"q\"uote.java", "\"q\\\"uote.java\""},
      {"back\\slash.java", "\"back\\\\slash.java\""},
      {"</script>.java", "\"\\u003c/script\\u003e.java\""},
      {"a&b.java", "\"a\\u0026b.java\""},
      {"tab\t.java", "\"tab\\u0009.java\""},
      {"Caf\xE9.java", "\"Caf\xC3\xA9.java\""},  // not UTF-8: read as windows-1252
  };
  for (const Case& c : cases) {
    const std::string pagePath = c.name + ".html";  // a page holds views of its path
    const std::vector<IndexedPage> pages = {{pagePath, c.name, 1, 1}};
    const std::vector<SearchPart> parts = SearchIndexParts(TypeList{}, {}, pages);
    ASSERT_EQ(parts.size(), 1u) << c.name;
    EXPECT_NE(Rows(parts[0].text).find("[\"file\"," + c.quoted + ",0,0,0]"), std::string::npos)
        << parts[0].text;
  }
}

// "T<i>", built a piece at a time: gcc 12 sees a false overlap in
// `"T" + std::to_string(i)`.
std::string TypeName(std::size_t i) {
  std::string name = "T";
  name += std::to_string(i);
  return name;
}

TEST(SearchIndexTest, PartsHoldEveryEntryOnceEachWithItsAddresses) {
  std::vector<std::string> paths, names;
  for (int i = 0; i < 40; ++i) {
    names.push_back(TypeName(i) + ".java");
    paths.push_back("p/" + names.back() + ".html");
  }
  const std::vector<std::string_view> pagePaths(paths.begin(), paths.end());
  TypeList types;
  std::vector<IndexedPage> pages;
  for (std::uint32_t i = 0; i < paths.size(); ++i) {
    types.AddTypes(OneType("p", TypeName(i)), i);
    pages.push_back({pagePaths[i], names[i], 1, 1});
  }
  types.Sort(pagePaths);
  std::vector<std::string> one, cut;
  for (SearchPart& part : SearchIndexParts(types, pagePaths, pages)) one.push_back(part.text);
  for (SearchPart& part : SearchIndexParts(types, pagePaths, pages, 200)) cut.push_back(part.text);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_GT(cut.size(), 5u);
  std::string rows;
  for (std::size_t i = 0; i < cut.size(); ++i) {
    const std::string call =
        "javapageSearch(" + std::to_string(i) + "," + std::to_string(cut.size()) + ",\n";
    EXPECT_EQ(cut[i].find("/* javapage "), 0u);
    EXPECT_NE(cut[i].find(call), std::string::npos) << cut[i];
    EXPECT_LT(cut[i].size(), 200u + 200u) << cut[i];  // the bound and one entry past it
    // Each row's address is one of its own part's.
    const std::string addresses = cut[i].substr(0, cut[i].find("[["));
    for (std::size_t at = cut[i].find("[\"class\""); at != std::string::npos;
         at = cut[i].find("[\"class\"", at + 1)) {
      const std::size_t comma = cut[i].rfind(',', cut[i].find(']', at));
      const std::size_t before = cut[i].rfind(',', comma - 1);
      const int index = std::stoi(cut[i].substr(before + 1, comma - before - 1));
      const std::string name = cut[i].substr(at + 10, cut[i].find('"', at + 10) - at - 10);
      std::size_t line = 0;
      for (std::size_t k = 0; k < static_cast<std::size_t>(index); ++k) {
        line = addresses.find(",\n\"", line) + 1;
        ASSERT_NE(line, 0u) << cut[i];
      }
      EXPECT_EQ(addresses.substr(addresses.find('"', line) + 1, 3 + name.size()), "p/" + name + ".")
          << cut[i];
    }
    rows += Rows(cut[i]);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string name = TypeName(i);
    // Built a piece at a time: gcc 12 sees a false overlap in `"..." + name`.
    std::string typeRow = "[\"class\",\"", fileRow = "[\"file\",\"";
    typeRow += name;
    typeRow += "\",";
    fileRow += name;
    fileRow += ".java\",";
    for (const std::string& row : {typeRow, fileRow}) {
      const std::size_t at = rows.find(row);
      EXPECT_NE(at, std::string::npos) << row;
      EXPECT_EQ(rows.find(row, at + 1), std::string::npos) << row;
    }
  }
  EXPECT_EQ(rows.find("[\"package\",\"p\","), rows.rfind("[\"package\",\"p\","));
}

MemberDeclaration Member(std::string name, MemberKind kind, std::int32_t type, std::uint32_t line,
                         std::vector<std::string> parameters = {}) {
  MemberDeclaration m;
  m.name = std::move(name);
  m.kind = kind;
  m.type = type;
  m.line = line;
  m.parameters = std::move(parameters);
  return m;
}

// The text of the part named `file`, or empty.
std::string PartNamed(const std::vector<SearchPart>& parts, std::string_view file) {
  for (const SearchPart& part : parts)
    if (part.file == file) return part.text;
  return {};
}

TEST(SearchIndexTest, MembersComeInTheirGroupsWithTheirTypesAndLines) {
  Declarations d;
  d.package = "p.q";
  TypeDeclaration outer, inner, local;
  outer.name = "Outer";
  outer.line = 3;
  inner.name = "In";
  inner.line = 9;
  inner.enclosing = 0;
  local.name = "Local";
  local.line = 20;
  local.local = true;
  d.types = {outer, inner, local};
  d.members = {
      Member("count", MemberKind::FIELD, 0, 4),
      Member("Outer", MemberKind::CONSTRUCTOR, 0, 5, {"int", "String..."}),
      Member("bar", MemberKind::METHOD, 1, 10, {"Map.Entry[]"}),
      Member("none", MemberKind::METHOD, 1, 11),
      Member("ONE", MemberKind::ENUM_CONSTANT, 1, 12),
      Member("_x", MemberKind::RECORD_COMPONENT, 1, 13),
      Member("Caf\xE9", MemberKind::FIELD, 1, 14),  // not UTF-8: read as windows-1252
      Member("hidden", MemberKind::METHOD, 2, 21),  // of a local type: not listed
  };
  const std::string path = "p/q/Outer.java.html";
  const std::vector<std::string_view> pagePaths = {path};
  TypeList types;
  types.AddTypes(d, 0, SourceCharset::WINDOWS_1252);
  types.Sort(pagePaths);
  const std::vector<IndexedPage> pages = {{pagePaths[0], "Outer.java", 30, 300}};
  const std::vector<SearchPart> parts = SearchIndexParts(types, pagePaths, pages);

  struct Case {
    std::string_view file;  // its group's first part
    std::string row;        // the member's row there
  };
  const Case cases[] = {
      {"c.js", "[0,\"count\",0,0,4]"},
      {"o.js", "[4,\"Outer\",0,0,5,\"int, String...\"]"},
      {"b.js", "[3,\"bar\",0,0,10,\"Map.Entry[]\"]"},
      {"n.js", "[3,\"none\",0,0,11,\"\"]"},
      {"o.js", "[1,\"ONE\",1,0,12]"},
      {"other.js", "[2,\"_x\",0,0,13]"},
      {"c.js", "[0,\"Caf\xC3\xA9\",1,0,14]"},
  };
  for (const Case& c : cases) {
    const std::string text = PartNamed(parts, c.file);
    EXPECT_NE(text.find(c.row), std::string::npos) << c.file << ": " << text;
  }
  // Each group's part gives its group, its tables the page and the types.
  const std::string b = PartNamed(parts, "b.js");
  EXPECT_EQ(b.find("/* javapage "), 0u);
  EXPECT_NE(b.find("javapageMembers(\"b\",0,\n[\"p/q/Outer.java.html\"],\n[\"Outer.In, p.q\"],"),
            std::string::npos)
      << b;
  EXPECT_NE(PartNamed(parts, "c.js").find("[\"Outer, p.q\",\n\"Outer.In, p.q\"]"),
            std::string::npos);
  EXPECT_EQ(PartNamed(parts, "h.js"), "");
  // The first part counts each group's parts.
  EXPECT_NE(PartNamed(parts, "0.js").find(",\n{\"b\":1,\"c\":1,\"n\":1,\"o\":1,\"other\":1});"),
            std::string::npos)
      << PartNamed(parts, "0.js");

  // Cut small, a group has many parts, named in order, and the same rows.
  const std::vector<SearchPart> cut = SearchIndexParts(types, pagePaths, pages, 40);
  EXPECT_NE(PartNamed(cut, "0.js").find("\"o\":2,"), std::string::npos);
  EXPECT_NE(PartNamed(cut, "o.js").find("javapageMembers(\"o\",0,"), std::string::npos);
  EXPECT_NE(PartNamed(cut, "o-2.js").find("javapageMembers(\"o\",1,"), std::string::npos);
  EXPECT_NE(PartNamed(cut, "o-2.js").find("[1,\"ONE\",0,0,12]"), std::string::npos);
}

}  // namespace
}  // namespace javapage
