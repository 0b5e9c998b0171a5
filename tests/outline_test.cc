// The outline of a site page, from a source's declarations: what it lists,
// in what order and nesting, and how each entry reads.
#include "page/outline.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace javapage {
namespace {

using Kind = MemberKind;

// Declarations filled by hand, as the reader fills them.
struct Filled {
  Declarations d;

  std::int32_t Type(TypeKind kind, std::string name, std::uint32_t line,
                    std::int32_t enclosing = TypeDeclaration::NONE, bool local = false) {
    TypeDeclaration type;
    type.kind = kind;
    type.name = std::move(name);
    type.line = line;
    type.enclosing = enclosing;
    type.local = local || (enclosing >= 0 && d.types[enclosing].local);
    d.types.push_back(std::move(type));
    return static_cast<std::int32_t>(d.types.size() - 1);
  }

  void Member(Kind kind, std::string name, std::int32_t owner, std::uint32_t line,
              std::vector<std::string> parameters = {}) {
    MemberDeclaration member;
    member.kind = kind;
    member.name = std::move(name);
    member.type = owner;
    member.line = line;
    member.parameters = std::move(parameters);
    d.members.push_back(std::move(member));
  }
};

// The outline read back, one line an entry: two spaces a level of nesting,
// then the kind its run of entries names, its text and "@" its link's line.
// Fails on markup it cannot read.
std::vector<std::string> ReadBack(const std::string& markup) {
  std::vector<std::string> lines;
  std::vector<std::string> runs;  // the kinds of the lists open
  for (std::size_t at = 0; at < markup.size();) {
    if (markup.compare(at, 10, "<ul class=") == 0) {
      const std::size_t end = markup.find('>', at);
      runs.push_back(markup.substr(at + 10, end - at - 10));
      at = end + 1;
    } else if (markup.compare(at, 5, "</ul>") == 0) {
      EXPECT_FALSE(runs.empty()) << markup;
      if (!runs.empty()) runs.pop_back();
      at += 5;
    } else if (markup.compare(at, 14, "<li><a href=#L") == 0) {
      const std::size_t close = markup.find('>', at + 14);
      const std::size_t end = markup.find("</a>", close);
      EXPECT_FALSE(runs.empty()) << markup;
      lines.push_back(std::string(2 * (runs.size() - 1), ' ') + runs.back() + " " +
                      markup.substr(close + 1, end - close - 1) + " @" +
                      markup.substr(at + 14, close - at - 14));
      at = end + 4;
    } else {
      ++at;
    }
  }
  EXPECT_TRUE(runs.empty()) << markup;
  return lines;
}

struct Case {
  const char* what;
  std::function<void(Filled&)> fill;
  std::vector<std::string> outline;
};

TEST(OutlineTest, ListsTypesAndMembersInSourceOrder) {
  const std::vector<Case> cases = {
      {"nested types under their owner, between its members",
       [](Filled& f) {
         const auto a = f.Type(TypeKind::CLASS, "A", 1);
         f.Member(Kind::FIELD, "count", a, 2);
         const auto b = f.Type(TypeKind::INTERFACE, "B", 3, a);
         f.Member(Kind::METHOD, "run", b, 4);
         const auto c = f.Type(TypeKind::CLASS, "C", 5, b);
         f.Member(Kind::FIELD, "deep", c, 6);
         f.Member(Kind::METHOD, "after", a, 9, {"int"});
         f.Type(TypeKind::ANNOTATION, "Top", 12);
       },
       {"class A @1", "  field count @2", "  interface B @3", "    method run() @4",
        "    class C @5", "      field deep @6", "  method after(int) @9", "annotation Top @12"}},
      {"overloads each apart, constructors too",
       [](Filled& f) {
         const auto p = f.Type(TypeKind::CLASS, "P", 1);
         f.Member(Kind::CONSTRUCTOR, "P", p, 2);
         f.Member(Kind::CONSTRUCTOR, "P", p, 3, {"String"});
         f.Member(Kind::METHOD, "put", p, 4, {"int"});
         f.Member(Kind::METHOD, "put", p, 5, {"Map.Entry[]", "long"});
       },
       {"class P @1", "  constructor P() @2", "  constructor P(String) @3", "  method put(int) @4",
        "  method put(Map.Entry[], long) @5"}},
      {"a generic method's parameter types as written, varargs kept",
       [](Filled& f) {
         const auto g = f.Type(TypeKind::INTERFACE, "G", 1);
         f.Member(Kind::METHOD, "of", g, 2, {"T..."});
         f.Member(Kind::METHOD, "map", g, 3, {"Function", "T"});
       },
       {"interface G @1", "  method of(T...) @2", "  method map(Function, T) @3"}},
      {"enum constants, on the enum's own line and after",
       [](Filled& f) {
         const auto e = f.Type(TypeKind::ENUM, "E", 1);
         f.Member(Kind::ENUM_CONSTANT, "A", e, 1);
         f.Member(Kind::ENUM_CONSTANT, "B", e, 1);
         f.Member(Kind::ENUM_CONSTANT, "C", e, 2);
         f.Member(Kind::CONSTRUCTOR, "E", e, 3);
       },
       {"enum E @1", "  constant A @1", "  constant B @1", "  constant C @2",
        "  constructor E() @3"}},
      {"a record's components, then its body",
       [](Filled& f) {
         const auto r = f.Type(TypeKind::RECORD, "R", 1);
         f.Member(Kind::RECORD_COMPONENT, "x", r, 1);
         f.Member(Kind::RECORD_COMPONENT, "names", r, 1);
         f.Member(Kind::METHOD, "sum", r, 2);
         f.Type(TypeKind::RECORD, "Inner", 3, r);
       },
       {"record R @1", "  component x @1", "  component names @1", "  method sum() @2",
        "  record Inner @3"}},
      {"local types and what they declare left out",
       [](Filled& f) {
         const auto a = f.Type(TypeKind::CLASS, "A", 1);
         f.Member(Kind::METHOD, "f", a, 2);
         const auto local = f.Type(TypeKind::CLASS, "Local", 3, a, true);
         f.Member(Kind::FIELD, "hidden", local, 4);
         f.Type(TypeKind::CLASS, "InLocal", 5, local);
         f.Member(Kind::METHOD, "g", a, 8);
       },
       {"class A @1", "  method f() @2", "  method g() @8"}},
      {"a source with no types", [](Filled&) {}, {}},
      {"only local types", [](Filled& f) { f.Type(TypeKind::CLASS, "L", 2, -1, true); }, {}},
  };
  for (const Case& c : cases) {
    Filled f;
    c.fill(f);
    std::string markup;
    AppendOutline(f.d, SourceCharset::UTF8, markup);
    EXPECT_EQ(ReadBack(markup), c.outline) << c.what << "\n" << markup;
    if (c.outline.empty()) {
      EXPECT_EQ(markup, "") << c.what;
    }
  }
}

// Entries of one kind one after another share a list, whose class names
// their kind; a type's entries are lists in its item.
TEST(OutlineTest, IsClosedDetailsOfListsByKind) {
  Filled f;
  const auto a = f.Type(TypeKind::CLASS, "A", 1);
  f.Member(Kind::METHOD, "f", a, 2, {"int", "String..."});
  f.Member(Kind::METHOD, "g", a, 3);
  f.Type(TypeKind::CLASS, "B", 4, a);
  f.Member(Kind::FIELD, "x", a, 6);
  f.Type(TypeKind::ENUM, "E", 8);
  std::string markup;
  AppendOutline(f.d, SourceCharset::UTF8, markup);
  EXPECT_EQ(markup,
            "<details class=outline><summary>Outline</summary><nav aria-label=Outline>\n"
            "<ul class=class><li><a href=#L1>A</a>"
            "<ul class=method><li><a href=#L2>f(int, String...)</a>\n"
            "<li><a href=#L3>g()</a>\n"
            "</ul><ul class=class><li><a href=#L4>B</a>\n"
            "</ul><ul class=field><li><a href=#L6>x</a>\n"
            "</ul></ul><ul class=enum><li><a href=#L8>E</a>\n"
            "</ul></nav></details>\n");
}

// A name that is not UTF-8 reads as its source is read; markup in a name
// (no Java name holds any, but the bytes are the source's) is escaped.
TEST(OutlineTest, NamesReadAsTheSourceAndEscaped) {
  Filled f;
  const auto a = f.Type(TypeKind::CLASS, "Caf\xE9", 1);
  f.Member(Kind::METHOD, "m<b>", a, 2, {"X&Y"});
  for (const auto& [charset, name] : {std::pair{SourceCharset::WINDOWS_1252, "Caf\xC3\xA9"},
                                      {SourceCharset::UTF8, "Caf\xC3\xA9"}}) {
    std::string markup;
    AppendOutline(f.d, charset, markup);
    EXPECT_NE(markup.find(std::string(">") + name + "</a>"), std::string::npos) << markup;
    EXPECT_NE(markup.find(">m&lt;b&gt;(X&amp;Y)</a>"), std::string::npos) << markup;
  }
}

// Types nested far deeper than a worker's stack could recurse.
TEST(OutlineTest, DeepNestingCostsNoStack) {
  constexpr int DEPTH = 200000;
  Filled f;
  std::int32_t owner = TypeDeclaration::NONE;
  for (int i = 0; i < DEPTH; ++i)
    owner = f.Type(TypeKind::CLASS, "N", static_cast<std::uint32_t>(i + 1), owner);
  f.Member(Kind::FIELD, "last", owner, DEPTH + 1);
  std::string markup;
  AppendOutline(f.d, SourceCharset::UTF8, markup);
  std::size_t opens = 0, closes = 0;
  for (std::size_t at = markup.find("<ul "); at != std::string::npos;
       at = markup.find("<ul ", at + 1))
    ++opens;
  for (std::size_t at = markup.find("</ul>"); at != std::string::npos;
       at = markup.find("</ul>", at + 1))
    ++closes;
  EXPECT_EQ(opens, static_cast<std::size_t>(DEPTH + 1));
  EXPECT_EQ(closes, opens);
  EXPECT_NE(markup.find("<ul class=field><li><a href=#L" + std::to_string(DEPTH + 1) +
                        ">last</a>\n</ul>"),
            std::string::npos);
}

}  // namespace
}  // namespace javapage
