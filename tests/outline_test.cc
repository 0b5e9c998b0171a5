// The outline of a site page, from a source's declarations: what it lists,
// in what order and nesting, and how each entry reads.
#include "page/outline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read_declarations.h"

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

TEST(OutlineTest, ListsTypesAndMembersInSourceOrder) {
  const struct {
    const char* what;
    const char* source;
    std::vector<std::string> outline;
  } cases[] = {
      {"nested types under their owner, between its members",
       "class A {\n"
       "  int count, total;\n"
       "  interface B {\n"
       "    void run();\n"
       "    class C { long deep; }\n"
       "  }\n"
       "  A after(int n) { return this; }\n"
       "}\n"
       "@interface Top { String value(); }\n",
       {"class A @1", "  field count @2", "  field total @2", "  interface B @3",
        "    method run() @4", "    class C @5", "      field deep @5", "  method after(int) @7",
        "annotation Top @9", "  method value() @9"}},
      {"overloads each apart, constructors too",
       "class P {\n"
       "  P() {}\n"
       "  P(String s) {}\n"
       "  void put(int i) {}\n"
       "  void put(java.util.Map.Entry<K, V>[] es, long n) {}\n"
       "}\n",
       {"class P @1", "  constructor P() @2", "  constructor P(String) @3", "  method put(int) @4",
        "  method put(java.util.Map.Entry[], long) @5"}},
      {"a generic method's parameter types as written, varargs kept",
       "interface G<T> {\n"
       "  <U> G<U> map(java.util.function.Function<? super T, U> f, T t);\n"
       "  static <T> G<T> of(T... items) { return null; }\n"
       "}\n",
       {"interface G @1", "  method map(java.util.function.Function, T) @2",
        "  method of(T...) @3"}},
      {"enum constants, their bodies' members left out",
       "enum E { A, B,\n"
       "  C { void f() {} };\n"
       "  E() {}\n"
       "}\n",
       {"enum E @1", "  enum_constant A @1", "  enum_constant B @1", "  enum_constant C @2",
        "  constructor E() @3"}},
      {"a record's components, then its body",
       "record R(int x, String... names) {\n"
       "  int sum() { return x; }\n"
       "  record Inner() {}\n"
       "}\n",
       {"record R @1", "  record_component x @1", "  record_component names @1",
        "  method sum() @2", "  record Inner @3"}},
      {"local and anonymous classes and what they declare left out",
       "class A {\n"
       "  void f() {\n"
       "    class Local { int hidden; class InLocal {} }\n"
       "    Runnable r = new Runnable() { public void run() {} };\n"
       "  }\n"
       "  void g() {}\n"
       "}\n",
       {"class A @1", "  method f() @2", "  method g() @6"}},
      {"a source with no types", "package a.b;\nimport java.util.List;\n", {}},
      {"a module declaration", "module m {\n  requires java.base;\n}\n", {}},
  };
  for (const auto& c : cases) {
    const Declarations declarations = testing::ReadDeclarations(c.source);
    std::string markup;
    AppendOutline(declarations, SourceCharset::UTF8, markup);
    EXPECT_EQ(ReadBack(markup), c.outline) << c.what << "\n" << markup;
    // A linked tree's page writes it from the types table, after another
    // source: the same.
    TypesTable table;
    table.AddSource(testing::ReadDeclarations("class Before { int a; void b(int c) {} }\n"));
    table.AddSource(declarations);
    table.Finish();
    std::string fromTable;
    AppendOutline(table, 1, SourceCharset::UTF8, fromTable);
    EXPECT_EQ(fromTable, markup) << c.what;
    if (c.outline.empty()) {
      EXPECT_EQ(markup, "") << c.what;
    }
  }
}

// A local type, of those the reader finds, and what it holds stay out
// however they come.
TEST(OutlineTest, LeavesOutLocalTypesFilledByHand) {
  Filled f;
  const auto a = f.Type(TypeKind::CLASS, "A", 1);
  f.Member(Kind::METHOD, "f", a, 2);
  const auto local = f.Type(TypeKind::CLASS, "Local", 3, a, true);
  f.Member(Kind::FIELD, "hidden", local, 4);
  f.Type(TypeKind::CLASS, "InLocal", 5, local);
  f.Member(Kind::METHOD, "g", a, 8);
  f.Type(TypeKind::CLASS, "L", 9, TypeDeclaration::NONE, true);
  std::string markup;
  AppendOutline(f.d, SourceCharset::UTF8, markup);
  EXPECT_EQ(ReadBack(markup),
            (std::vector<std::string>{"class A @1", "  method f() @2", "  method g() @8"}));
}

// Entries of one kind one after another share a list, whose class names
// their kind; a type's entries are lists in its item.
TEST(OutlineTest, EntriesOfOneKindShareAList) {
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
            "<ul class=class><li><a href=#L1>A</a>"
            "<ul class=method><li><a href=#L2>f(int, String...)</a>\n"
            "<li><a href=#L3>g()</a>\n"
            "</ul><ul class=class><li><a href=#L4>B</a>\n"
            "</ul><ul class=field><li><a href=#L6>x</a>\n"
            "</ul></ul><ul class=enum><li><a href=#L8>E</a>\n"
            "</ul>\n");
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
