// The declarations pass on small sources: what it must take for a
// declaration, what it must not, and what it records of each.
#include "highlight/declarations.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "read_declarations.h"

namespace javapage {
namespace {

Declarations Read(std::string_view source) { return testing::ReadDeclarations(source); }

// An empty list becomes "-" so that the fields after it keep their place in the line; {"K", "V"}
// gives "K,V".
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

// name becomes part of the test's name, so it must be letters and digits and unique within its
// table. types holds the lines of Describe in the order the types are recorded.
struct TypesCase {
  const char* name;
  const char* source;
  std::vector<std::string> types;
};

class DeclaredTypesTest : public ::testing::TestWithParam<TypesCase> {};

// Compares the whole list, so a type found in excess fails as surely as one missed, and order
// counts.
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

/// One line per member: "<owner>.<name> <kind> <line>:<column> [static]
/// [private] <type or -> (<parameters>)", the parameters for a method or
/// constructor only.
std::vector<std::string> DescribeMembers(const Declarations& d) {
  std::vector<std::string> lines;
  for (const MemberDeclaration& m : d.members) {
    std::string line =
        d.types[m.type].name + "." + m.name + " " + std::string(MemberKindName(m.kind)) + " " +
        std::to_string(m.line) + ":" + std::to_string(m.column) + (m.isStatic ? " static" : "") +
        (m.isPrivate ? " private" : "") + " " + (m.valueType.empty() ? "-" : m.valueType);
    if (m.kind == MemberKind::METHOD || m.kind == MemberKind::CONSTRUCTOR) {
      line += " (" + (m.parameters.empty() ? "" : Joined(m.parameters)) + ")";
    }
    lines.push_back(line);
  }
  return lines;
}

struct MembersCase {
  const char* name;
  const char* source;
  std::vector<std::string> members;
};

class DeclaredMembersTest : public ::testing::TestWithParam<MembersCase> {};

TEST_P(DeclaredMembersTest, FindsExactlyTheseMembers) {
  EXPECT_EQ(DescribeMembers(Read(GetParam().source)), GetParam().members) << GetParam().source;
}

const MembersCase MEMBERS[] = {
    {"FieldsOfOneDeclaration",
     "class A {\n  private static final int a = f(1, 2), b[] = {1, 2}, c;\n"
     "  int[] d[], e;\n  java.util.Map.Entry<K, ?>[] f;\n}",
     {"A.a field 2:27 static private int", "A.b field 2:40 static private int[]",
      "A.c field 2:54 static private int", "A.d field 3:8 int[][]", "A.e field 3:13 int[]",
      "A.f field 4:30 java.util.Map.Entry[]"}},
    // A ',' in an initializer separates fields only where a name and '=',
    // ',' or ';' follow it.
    {"CommasInInitializers",
     "class A {\n  Map<A, B> m = new HashMap<A, B, C>(), n = Foo.<A, B, C>of(x, y), o;\n"
     "  boolean p = 1 < 2, q = 3 > 4;\n  Object r = new Object() { int s; }, t;\n"
     "  Runnable u = () -> { int v, w; }, x = () -> {};\n  int[] y = {1, 2}, z;\n"
     "  int k = switch (j) { case 1, 2 -> 3; default -> 4; }, l;\n}",
     {"A.m field 2:12 Map", "A.n field 2:40 Map", "A.o field 2:67 Map", "A.p field 3:10 boolean",
      "A.q field 3:21 boolean", "A.r field 4:9 Object", "A.t field 4:38 Object",
      "A.u field 5:11 Runnable", "A.x field 5:36 Runnable", "A.y field 6:8 int[]",
      "A.z field 6:20 int[]", "A.k field 7:6 int", "A.l field 7:56 int"}},
    {"MethodsAndConstructors",
     "abstract class A<K> {\n  A() { this(1); }\n  @Deprecated protected A(int x, String @X ... "
     "rest) {}\n"
     "  public <T extends Comparable<? super T>> T max(List<? extends T> l, final int @X [] a, "
     "int o[]) throws E, F {}\n  int legacy()[] { return null; }\n"
     "  void receiver(A<K> this, int x) {}\n  void inner(Outer.this) {}\n"
     "  private static native java.util.Map.Entry<K, V> e(Map<K, V>.Entry x);\n"
     "  @SuppressWarnings({\"a\", \"b\"}) @A(b = @B(1)) abstract void m();\n}",
     {"A.A constructor 2:2 - ()", "A.A constructor 3:24 - (int,String...)",
      "A.max method 4:45 T (List,int[],int[])", "A.legacy method 5:6 int[] ()",
      "A.receiver method 6:7 void (int)", "A.inner method 7:7 void ()",
      "A.e method 8:50 static private java.util.Map.Entry (Map.Entry)", "A.m method 9:60 void ()"}},
    {"InitializersAndBodiesDeclareNothing",
     "class A {\n  static { int a; }\n  { int b; }\n  void m() { int c; class L { int d; } }\n"
     "  Object o = new Object() { int e; void f() {} };\n}",
     {"A.m method 4:7 void ()", "A.o field 5:9 Object"}},
    // Nested types' members are their own, and static only as written.
    {"InterfacesAndNestedTypes",
     "class A {\n  interface I { int C = 1, D = 2; default void d() {} static void s() {} void "
     "p(); }\n  static class B { int f; }\n  sealed interface S permits T {}\n  int g;\n}",
     {"I.C field 2:20 static int", "I.D field 2:27 static int", "I.d method 2:47 void ()",
      "I.s method 2:66 static void ()", "I.p method 2:78 void ()", "B.f field 3:23 int",
      "A.g field 5:6 int"}},
    {"EnumConstants",
     "enum E {\n  @Deprecated X(1, f(2)) { void body() {} }, Y, @A(Z) Z { int n; },\n  W;\n"
     "  E() {}\n  private int value;\n  enum F { G, H }\n  enum Empty { ; int k; }\n}",
     {"E.X enum_constant 2:14 static -", "E.Y enum_constant 2:45 static -",
      "E.Z enum_constant 2:54 static -", "E.W enum_constant 3:2 static -",
      "E.E constructor 4:2 - ()", "E.value field 5:14 private int",
      "F.G enum_constant 6:11 static -", "F.H enum_constant 6:14 static -",
      "Empty.k field 7:21 int"}},
    // Components come from the header; a compact constructor takes them.
    {"Records",
     "record R<T>(@A({1}) int x, List<T> ys, String... rest) implements C<R<T>> {\n"
     "  static int count;\n  public R { count++; }\n  R(int x) { this(x, null); }\n"
     "  record Q() { Q {} }\n  int record() { return 0; }\n}\n"
     "class L { void m() { record Local(int a) {} } }",
     {"R.x record_component 1:24 int", "R.ys record_component 1:35 List",
      "R.rest record_component 1:49 String...", "R.count field 2:13 static int",
      "R.R constructor 3:9 - (int,List,String...)", "R.R constructor 4:2 - (int)",
      "Q.Q constructor 5:15 - ()", "R.record method 6:6 int ()", "L.m method 8:15 void ()"}},
    {"AnnotationElements",
     "@interface Ann {\n  int value() default 1;\n  String[] names() default {\"a\", \"b\"};\n"
     "  Class<?> type();\n  int LIMIT = 2;\n}",
     {"Ann.value method 2:6 int ()", "Ann.names method 3:11 String[] ()",
      "Ann.type method 4:11 Class ()", "Ann.LIMIT field 5:6 static int"}},
    // Sources javac rejects declare no member it would not: no dotted
    // name, no constructor with dimensions, no component after a header
    // cut short.
    {"WhatJavacRejects",
     "class A {\n  int a.b = 1, c;\n  void d.e() {}\n  A() throws E[] {}\n  int f() x [] {}\n}\n"
     "record R(int a.b, int c) {}\nrecord S(int x; int y, z) { int g; }",
     {"A.A constructor 4:2 - ()", "A.f method 5:6 int ()", "R.c record_component 7:22 int",
      "S.g field 8:32 int"}},
    // Names, and columns, as written: an escape is read as javac reads it.
    {"EscapesAndLayout",
     "class A {\n  /* \\u0041 */ int \\u0061bc, d;\n  int\n    e\n    [] = {}\n    ,\n"
     "    f;\n  void\n  g(int\n    x) {}\n}",
     {"A.abc field 2:19 int", "A.d field 2:29 int", "A.e field 4:4 int[]", "A.f field 7:4 int",
      "A.g method 9:2 void (int)"}},
};
INSTANTIATE_TEST_SUITE_P(Members, DeclaredMembersTest, ::testing::ValuesIn(MEMBERS),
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
    // An on-demand import keeps its name without the star: java.util.* gives java.util.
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
  // Types are numbered in the order they open: A is 0, B 1, C 2 and D 3.
  for (const char* line :
       {"package p;", "class A { interface B { enum C {} } }", "class D {", "/* open"}) {
    reader.AddLine(line);
  }
  // Bodies end at their closing brace; one still open at the end has none.
  EXPECT_EQ(d.types[0].endLine, 2u);
  EXPECT_EQ(d.types[3].endLine, 0u);
  std::string name;
  // The name runs from the package through the enclosing types A and B to C. The call replaces
  // what name held, or the next one would give more than p.D.
  d.QualifiedName(2, name);
  EXPECT_EQ(name, "p.A.B.C");
  d.QualifiedName(3, name);
  EXPECT_EQ(name, "p.D");

  // A second source starts afresh: the first's open comment and brace are
  // left behind with it.
  reader.Start(d);
  for (const char* line : {"class E {", "  class F {} }"}) reader.AddLine(line);
  // Start has to empty the result as well as the reader: with the four types of the first source
  // kept, there would be six.
  ASSERT_EQ(d.types.size(), 2u);
  EXPECT_TRUE(d.package.empty());
  EXPECT_EQ(d.types[0].enclosing, TypeDeclaration::NONE);
  // With no package there is no leading dot.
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
