// The declarations pass on small sources: what it must take for a
// declaration, what it must not, and what it records of each.
#include "highlight/declarations.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace javapage {
namespace {

/// Feeds `source`'s lines (split at '\n') to one reader.
Declarations Read(std::string_view source) {
  Declarations out;
  DeclarationReader reader;
  reader.Start(out);
  for (std::size_t at = 0;;) {
    const std::size_t end = source.find('\n', at);
    reader.AddLine(source.substr(at, end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return out;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : ",") + word;
  return out.empty() ? "-" : out;
}

/// One line per type: "<line> <name> <kind> <enclosing or -> <local|member>
/// <type parameters> <supertypes> <permitted>".
std::vector<std::string> Describe(const Declarations& d) {
  std::vector<std::string> lines;
  for (const TypeDeclaration& t : d.types) {
    lines.push_back(std::to_string(t.line) + " " + t.name + " " +
                    std::string(TypeKindName(t.kind)) + " " +
                    (t.enclosing == TypeDeclaration::NONE ? "-" : d.types[t.enclosing].name) +
                    (t.local ? " local " : " member ") + Joined(t.typeParameters) + " " +
                    Joined(t.supertypes) + " " + Joined(t.permitted));
  }
  return lines;
}

struct TypesCase {
  const char* name;
  const char* source;
  std::vector<std::string> types;
};

class DeclaredTypesTest : public ::testing::TestWithParam<TypesCase> {};

TEST_P(DeclaredTypesTest, FindsExactlyTheseTypes) {
  EXPECT_EQ(Describe(Read(GetParam().source)), GetParam().types) << GetParam().source;
}

// Words that look like declarations and are not.
const TypesCase NOT_DECLARATIONS[] = {
    {"ClassLiterals",
     "class A { Object[] o = {A.class, int[].class, A\n  .\n  class, A. /* x */ class};\n"
     "  boolean b = A.class instanceof Object; }",
     {"1 A class - member - - -"}},
    {"InLiteralsAndComments",
     "class A {\n  String s = \"class B {\"; // class C\n  /* class D\n  interface E */ char c = "
     "'{';\n  String t = \"\"\"\n    enum F { }\n    \"\"\";\n}",
     {"1 A class - member - - -"}},
    {"RecordAsAName",
     "class A {\n  int record = 1;\n  void record(int x) { record(record); this.record(2); }\n"
     "  Object r = record; }",
     {"1 A class - member - - -"}},
};
INSTANTIATE_TEST_SUITE_P(NotDeclarations, DeclaredTypesTest, ::testing::ValuesIn(NOT_DECLARATIONS),
                         [](const auto& info) { return std::string(info.param.name); });

// Types in bodies are local, and so is every type inside a local one.
const TypesCase LOCAL_TYPES[] = {
    {"AnonymousBodies",
     "class A {\n  Object o = new Object() { class B { class C {} } };\n  class D {}\n}",
     {"1 A class - member - - -", "2 B class A local - - -", "2 C class B local - - -",
      "3 D class A member - - -"}},
    {"EnumConstantBodies",
     "enum E {\n  X { class B {} }, Y(new int[] {1}) { },\n  Z;\n  interface I {}\n}",
     {"1 E enum - member - - -", "2 B class E local - - -", "4 I interface E member - - -"}},
    {"MethodLambdaAndInitializer",
     "class A {\n  static { class B {} }\n  void m() { Runnable r = () -> { record R(int x) {} }; "
     "}\n  enum F { G }\n  default void n() { enum H { I } interface J extends K {} }\n}",
     {"1 A class - member - - -", "2 B class A local - - -", "3 R record A local - - -",
      "4 F enum A member - - -", "5 H enum A local - - -", "5 J interface A local - K -"}},
    {"AnnotationValuesAreNoBodies",
     "@A({1, 2}) @B(x = {\"a\"}) public class A {\n  @C({}) class B {}\n"
     "  @interface D { int[] v() default {}; }\n}",
     {"1 A class - member - - -", "2 B class A member - - -", "3 D annotation A member - - -"}},
};
INSTANTIATE_TEST_SUITE_P(LocalTypes, DeclaredTypesTest, ::testing::ValuesIn(LOCAL_TYPES),
                         [](const auto& info) { return std::string(info.param.name); });

// What the header between a name and its body holds.
const TypesCase HEADERS[] = {
    {"NestedGenerics",
     "class A<K extends Comparable<? super K>, @N({1}) V extends java.util.List<java.util.Map<K, "
     "V>>>\n    extends java.util.AbstractMap<K, java.util.List<java.util.Set<V>>>\n"
     "    implements Cloneable, java.io.Serializable {}",
     {"1 A class - member K,V java.util.AbstractMap,Cloneable,java.io.Serializable -"}},
    {"QualifiedThroughTypeArguments",
     "class A extends Outer<String>.Inner<int[]> implements @T Map . Entry<K, V> {}",
     {"1 A class - member - Outer.Inner,Map.Entry -"}},
    {"SealedAndNonSealed",
     "sealed interface S<T> permits S.A, B {\n  non-sealed class A implements S<String> {}\n}\n"
     "final class B implements S<Integer> {}",
     {"1 S interface - member T - S.A,B", "2 A class S member - S -", "4 B class - member - S -"}},
    {"RecordsWithComponents",
     "record P<T>(@A({1}) T x, java.util.List<T> y) implements Comparable<P<T>> {\n"
     "  record Q() {}\n  P { record R(int z) {} }\n}",
     {"1 P record - member T Comparable -", "2 Q record P member - - -",
      "3 R record P local - - -"}},
    {"NameOnALaterLine",
     "public\nclass\n  /* the name */\n  A\n  extends\n  B {\n  record\n    C(int x) {}\n}",
     {"4 A class - member - B -", "8 C record A member - - -"}},
    {"AnnotationTypes",
     "@interface A {}\n@ interface B {}\n@ /* c */\ninterface C {}\ninterface D {}",
     {"1 A annotation - member - - -", "2 B annotation - member - - -",
      "4 C annotation - member - - -", "5 D interface - member - - -"}},
};
INSTANTIATE_TEST_SUITE_P(Headers, DeclaredTypesTest, ::testing::ValuesIn(HEADERS),
                         [](const auto& info) { return std::string(info.param.name); });

// Sources pasted one after another repeat the package: the last one
// counts, and the names do not pile up (they once grew with every one).
TEST(DeclarationsTest, ARepeatedPackageIsTheLastOne) {
  EXPECT_EQ(Read("package a.b;\nclass A {}\npackage c;\nclass C {}\n").package, "c");
  // A '*' in a package declaration (an error) is no import on demand.
  EXPECT_EQ(Describe(Read("package a.b.*; class G {}\n")),
            std::vector<std::string>{"1 G class - member - - -"});
}

// Declarations no compiler takes: a '*' in the package declaration (it once
// marked an import that was not there), `non-sealed` in a name (no name's
// part), and imports that name nothing, which are no imports (a table of
// either once could not be read back).
TEST(DeclarationsTest, PackageAndImportsThatNameNothing) {
  const Declarations d = Read(
      "package a.*;\nimport ;\nimport static;\nimport .*;\nimport\nstatic b.C;\n"
      "import non-sealed class;\nclass A {}");
  EXPECT_EQ(d.package, "a");
  ASSERT_EQ(d.imports.size(), 2u);
  EXPECT_EQ(d.imports[0].name, "b.C");
  EXPECT_EQ(d.imports[0].line, 5u);
  EXPECT_TRUE(d.imports[0].isStatic);
  EXPECT_EQ(d.imports[1].name, "class");
  EXPECT_EQ(Describe(d), std::vector<std::string>{"8 A class - member - - -"});
  EXPECT_EQ(Read("package p.non-sealed interface;").package, "p.interface");
  EXPECT_EQ(Describe(Read("class non-sealed static {}\nnon-sealed class B extends A {}")),
            std::vector<std::string>{"2 B class - member - A -"});
}

TEST(DeclarationsTest, PackageAndImportsAsWritten) {
  const Declarations d = Read(
      "/* header */ @Deprecated package a.b /* x */ . c;\n"
      "import java.util.List;\n"
      "import java.util.*;\n"
      "import static java.lang.Math.max;\n"
      "import static java.util.Map . Entry.*;\n"
      "import\n  java.io.File;\n"
      "class A { void m() { import1(); } }");
  EXPECT_EQ(d.package, "a.b.c");
  struct Expected {
    const char* name;
    std::uint32_t line;
    bool isStatic, onDemand;
  };
  const Expected expected[] = {{"java.util.List", 2, false, false},
                               {"java.util", 3, false, true},
                               {"java.lang.Math.max", 4, true, false},
                               {"java.util.Map.Entry", 5, true, true},
                               {"java.io.File", 6, false, false}};
  ASSERT_EQ(d.imports.size(), std::size(expected));
  for (std::size_t k = 0; k < d.imports.size(); ++k) {
    EXPECT_EQ(d.imports[k].name, expected[k].name) << k;
    EXPECT_EQ(d.imports[k].line, expected[k].line) << k;
    EXPECT_EQ(d.imports[k].isStatic, expected[k].isStatic) << k;
    EXPECT_EQ(d.imports[k].onDemand, expected[k].onDemand) << k;
  }
}

TEST(DeclarationsTest, QualifiedNamesAndReuse) {
  Declarations d;
  DeclarationReader reader;
  reader.Start(d);
  for (const char* line :
       {"package p;", "class A { interface B { enum C {} } }", "class D {", "/* open"}) {
    reader.AddLine(line);
  }
  // Bodies end at their closing brace; one still open at the end has none.
  EXPECT_EQ(d.types[0].endLine, 2u);
  EXPECT_EQ(d.types[3].endLine, 0u);
  std::string name;
  d.QualifiedName(2, name);
  EXPECT_EQ(name, "p.A.B.C");
  d.QualifiedName(3, name);
  EXPECT_EQ(name, "p.D");

  // A second source starts afresh: the first's open comment and brace are
  // left behind with it.
  reader.Start(d);
  for (const char* line : {"class E {", "  class F {} }"}) reader.AddLine(line);
  ASSERT_EQ(d.types.size(), 2u);
  EXPECT_TRUE(d.package.empty());
  EXPECT_EQ(d.types[0].enclosing, TypeDeclaration::NONE);
  d.QualifiedName(1, name);
  EXPECT_EQ(name, "E.F");
}

// The access words before a type's keyword, and only those: a member's
// words end at its ';' or body.
TEST(DeclarationsTest, AccessOfEachType) {
  const Declarations d = Read(
      "public class A {\n"
      "  private static class B {}\n"
      "  protected @Deprecated interface C {}\n"
      "  private int x; class D {}\n"
      "  public void m() {} enum E {}\n"
      "}");
  std::vector<std::string> access;
  for (const TypeDeclaration& t : d.types) {
    access.push_back(t.name + (t.isPublic ? " public" : "") + (t.isProtected ? " protected" : "") +
                     (t.isPrivate ? " private" : ""));
  }
  EXPECT_EQ(access, (std::vector<std::string>{"A public", "B private", "C protected", "D", "E"}));
}

}  // namespace
}  // namespace javapage

namespace javapage {
namespace {

// javadoc's first sentence of a doc comment, case by case.
TEST(DeclarationsTest, FirstSentenceOfADocComment) {
  const std::pair<const char*, const char*> cases[] = {
      {"/** Maps keys to values. More text. */", "Maps keys to values."},
      {"/**\n * Maps keys\n * to values.\n */", "Maps keys to values."},
      {"/** Version 1.2 of e.g. the thing. Next. */", "Version 1.2 of e.g. the thing."},
      {"/** No period at all */", "No period at all"},
      {"/** Ends at the end.*/", "Ends at the end."},
      {"/**\n * A {@code List} of {@link Map.Entry entries} and {@link #get(int)}.\n */",
       "A List of entries and get(int)."},
      {"/** See {@link java.util.Map#put}. */", "See java.util.Map.put."},
      {"/** Braces {@code {a} b} kept. */", "Braces {a} b kept."},
      {"/** <b>Bold</b> &lt;T&gt; &amp; more. */", "Bold <T> & more."},
      {"/** Before a paragraph<p>After it. */", "Before a paragraph"},
      {"/** <p>A leading paragraph tag. */", "A leading paragraph tag."},
      {"/**\n * Text before a tag\n * @param x not this. */", "Text before a tag"},
      {"/**\n * @deprecated only a tag. */", ""},
      {"/** {@inheritDoc} */", ""},
      {"/***/", ""},
  };
  for (const auto& [comment, sentence] : cases)
    EXPECT_EQ(FirstSentence(comment), sentence) << comment;
  const std::string longComment = "/** " + std::string(400, 'x') + " */";
  EXPECT_EQ(FirstSentence(longComment), std::string(MAX_SENTENCE, 'x') + "...");
}

// The summary is the first top-level type's doc comment, where the source
// has a type, else its package declaration's; a comment a statement
// separates from the declaration is not its own.
TEST(DeclarationsTest, TheSummaryIsTheDocCommentOfTheFirstTopLevelType) {
  const std::pair<const char*, const char*> cases[] = {
      {"/** The license. */\npackage p;\nimport q.R;\n/**\n * The type.\n */\n@Deprecated(since = "
       "\"9\")\npublic final class A {\n  /** A member. */\n  class B {}\n}\n",
       "The type."},
      {"/** Of a package. */\npackage p;\n", "Of a package."},
      {"/**\n * Of a package\n * over lines.\n */\n@Ann\npackage p;\n", "Of a package over lines."},
      {"package p;\n/** Not an import's. */\nimport q.R;\nclass A {}\n", ""},
      {"package p;\nclass A {\n  /** A member's. */\n  void f() {}\n}\n", ""},
      {"/** The package's, not the type's. */\npackage p;\nclass A {}\n", ""},
      {"/* Plain. */\n/** Doc, then a plain comment. */\n// plain\nrecord R(int x) {}\n",
       "Doc, then a plain comment."},
      {"/**\n * A URL http://x/y in it.\n */\nenum E { ONE }\n", "A URL http://x/y in it."},
  };
  for (const auto& [source, summary] : cases) EXPECT_EQ(Read(source).summary, summary) << source;
}

}  // namespace
}  // namespace javapage
