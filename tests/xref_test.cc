// The links of a source: the fixture's table of resolution cases (each case
// line ends in "//=" and the links it must have, or "none"; the javac check
// holds javac to the same table), a page writer's way through the links,
// and sources javac would reject.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/declarations.h"
#include "xref/resolver.h"
#include "xref/types_table.h"

namespace javapage {
namespace {

// Parses small Java sources into a table of types, resolves the links of one source at a time and
// compares them with expected targets. A source is held as a path and its lines; its position in
// the vector is the source number that the table, the resolver and the tests share. The tree reads
// every source into the table and finishes it before anything is resolved, since a link may point
// into a source that comes later. Lines count from 1 in links and expectations, columns from 0.
struct Source {
  std::string path;
  std::vector<std::string> lines;
};

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  // The bound is <= so that text after the last newline counts as a line even when empty: "a\n"
  // gives "a" and "", and empty text gives one empty line. When no newline is left, end becomes
  // text.size(), so at moves one past it and the loop stops.
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    // Files are read in binary, so a CRLF ending leaves its '\r' here; without this it would stay
    // in the line given to the reader and the resolver.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

/// A tree of sources, its table built, and one resolver over it.
class Tree {
 public:
  explicit Tree(std::vector<Source> sources) : sources_(std::move(sources)) {
    DeclarationReader reader;
    Declarations declarations;
    // Sources must be added in vector order: Resolve() takes an index into sources_, and Targets()
    // uses the source number of a type to look up its path there.
    for (const Source& s : sources_) {
      reader.Start(declarations);
      for (const std::string& line : s.lines) reader.AddLine(line);
      table_.AddSource(declarations);
    }
    table_.Finish();
  }

  const std::vector<Link>& Resolve(std::uint32_t source) {
    resolver_.Start(source);
    for (const std::string& line : sources_[source].lines) resolver_.AddLine(line);
    return resolver_.Resolve();
  }

  /// "Name:path:line" of the target of each link that is no declaration on `line`.
  std::vector<std::string> Targets(const std::vector<Link>& links, std::uint32_t line) const {
    // Link order and repeats are kept, so a line that uses G twice must expect G twice.
    std::vector<std::string> out;
    for (const Link& link : links) {
      if (link.line != line || link.declaration) continue;
      const TypesTable::Type& t = table_.TypeOf(link.target);
      out.push_back(std::string(table_.Name(link.target)) + ":" + sources_[t.source].path + ":" +
                    std::to_string(t.line));
    }
    return out;
  }

  const std::vector<Source>& Sources() const { return sources_; }
  const TypesTable& Table() const { return table_; }
  LinkResolver& Resolver() { return resolver_; }

 private:
  std::vector<Source> sources_;
  TypesTable table_;
  // Must stay declared after table_, because members are initialized in declaration order. The
  // table is still empty at that point; the constructor body fills it afterwards.
  LinkResolver resolver_{table_};
};

TEST(Links, FixtureCases) {
  const std::filesystem::path root =
      std::filesystem::path(JAVAPAGE_SOURCE_DIR) / "tests/fixtures/xref";
  std::vector<Source> sources;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".java") continue;
    std::ifstream file(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    sources.push_back({entry.path().lexically_relative(root).generic_string(), Lines(text)});
  }
  // Directory iteration has no fixed order; sorting by path gives each source the same number on
  // every run.
  std::sort(sources.begin(), sources.end(),
            [](const Source& a, const Source& b) { return a.path < b.path; });
  ASSERT_FALSE(sources.empty()) << root;
  Tree tree(std::move(sources));
  int cases = 0;
  for (std::uint32_t s = 0; s < tree.Sources().size(); ++s) {
    const std::vector<Link> links = tree.Resolve(s);
    const std::vector<std::string>& lines = tree.Sources()[s].lines;
    for (std::uint32_t n = 1; n <= lines.size(); ++n) {
      const std::size_t mark = lines[n - 1].find("//=");
      if (mark == std::string::npos) continue;
      ++cases;
      std::vector<std::string> expected;
      // Skips the three characters of "//=" and splits the rest at whitespace. For "//= none" the
      // expected list stays empty, so the line passes only if it has no link other than
      // declarations.
      std::istringstream words(lines[n - 1].substr(mark + 3));
      for (std::string word; words >> word;) {
        if (word != "none") expected.push_back(word);
      }
      EXPECT_EQ(tree.Targets(links, n), expected)
          << tree.Sources()[s].path << ":" << n << ": " << lines[n - 1];
    }
  }
  // Without this, fixtures that had lost their "//=" marks would pass with nothing compared.
  EXPECT_GT(cases, 0);
}

TEST(Links, LineByLineForAPageWriter) {
  Tree tree({{"a/A.java",
              Lines("package a;\nclass A {\n  A next; B other;\n\n  B[] more;\n}\nclass B {}")}});
  LinkResolver& resolver = tree.Resolver();
  resolver.Start(0);
  for (const std::string& line : tree.Sources()[0].lines) resolver.AddLine(line);
  resolver.Resolve();
  EXPECT_TRUE(resolver.LinksOnLine(1).empty());
  const std::span<const Link> declaration = resolver.LinksOnLine(2);
  ASSERT_EQ(declaration.size(), 1u);
  EXPECT_TRUE(declaration[0].declaration);
  EXPECT_EQ(declaration[0].column, 6u);
  const std::span<const Link> uses = resolver.LinksOnLine(3);
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(uses[0].column, 2u);
  EXPECT_EQ(uses[0].size, 1u);
  EXPECT_EQ(tree.Table().Name(uses[0].target), "A");
  // In "  A next; B other;" the A stands at column 2 and the B at column 10.
  EXPECT_EQ(uses[1].column, 10u);
  EXPECT_EQ(tree.Table().Name(uses[1].target), "B");
  EXPECT_FALSE(uses[0].declaration);
  EXPECT_TRUE(resolver.LinksOnLine(4).empty());
  ASSERT_EQ(resolver.LinksOnLine(5).size(), 1u);
  EXPECT_EQ(resolver.LinksOnLine(7).size(), 1u);  // B's own declaration
  // The source has seven lines, so this asks for one past the end and expects an empty span.
  EXPECT_TRUE(resolver.LinksOnLine(8).empty());
}

// Code javac rejects still gets an answer, and the lookups end. (Bxq has
// the bit of Inner in the filter of member names, so the cycle is walked.)
TEST(Links, CyclesAndBrokenSources) {
  Tree tree({{"c/C.java", Lines("package c;\n"
                                "class A extends B { Inner x; }\n"
                                "class B extends A { class Bxq {} }\n"
                                "class D extends D.E { static class E {} }\n"
                                "class F { void m() { G g = new G(; } } }\n"
                                "class Inner {}\n"
                                "class G {")}});
  const std::vector<Link> links = tree.Resolve(0);
  EXPECT_EQ(tree.Targets(links, 2), (std::vector<std::string>{"B:c/C.java:3", "Inner:c/C.java:6"}));
  EXPECT_EQ(tree.Targets(links, 5), (std::vector<std::string>{"G:c/C.java:7", "G:c/C.java:7"}));
}

// Supertypes that meet again and again (each of three interfaces extends
// the other two, and so do three local classes): a name no type has, whose
// bit is in the filter (Ixxxr, like Inner; a type of another package, so
// that it is looked up), is looked up in a time linear in the types, where
// each way round was once walked to the depth limit.
TEST(Links, SupertypesThatMeetAgain) {
  Tree tree({{"c/C.java", Lines("package c;\n"
                                "interface I extends J, K { class Inner {} }\n"
                                "interface J extends K, I {}\n"
                                "interface K extends I, J {}\n"
                                "class U implements K { Ixxxr a; Inner b; }\n"
                                "class V { void m() {\n"
                                "  class L extends M, N { class Inner {} }\n"
                                "  class M extends N, L {}\n"
                                "  class N extends L, M { Ixxxr a; Inner b; }\n"
                                "} }")},
             {"d/Ixxxr.java", Lines("package d;\nclass Ixxxr {}")}});
  const std::vector<Link> links = tree.Resolve(0);
  EXPECT_EQ(tree.Targets(links, 5), (std::vector<std::string>{"K:c/C.java:4", "Inner:c/C.java:2"}));
  EXPECT_EQ(tree.Targets(links, 9),
            (std::vector<std::string>{"L:c/C.java:7", "M:c/C.java:8", "Inner:c/C.java:7"}));
}

// Imports javac rejects: a member type its type does not declare, one it
// only inherits (an import needs the canonical name), and a class of the
// unnamed package named like the package of the importing source. Such a
// name links to nothing, and the rest of the table stands.
TEST(Links, ImportsOfNoCanonicalName) {
  Tree tree(
      {{"a.java", Lines("class a {}")},
       {"a/R.java", Lines("package a;\n"
                          "import static a.R.*;\n"
                          "public class R { static class Inner {} }\n"
                          "class Uses { Inner i; a.R r; }")},
       {"p/Outer.java", Lines("package p;\npublic class Outer { public static class In {} }")},
       {"p/Sub.java", Lines("package p;\npublic class Sub extends Outer {}")},
       {"q/U.java", Lines("package q;\n"
                          "import p.Outer.Missing;\n"
                          "import p.Sub.In;\n"
                          "class U extends In { Missing m; In i; p.Sub.In qualified; }")}});
  struct Case {
    std::uint32_t source, line;
    std::vector<std::string> targets;
  };
  const Case cases[] = {
      {1, 2, {"R:a/R.java:3"}},
      {1, 4, {"Inner:a/R.java:3", "R:a/R.java:3"}},
      {4, 2, {"Outer:p/Outer.java:2"}},
      {4, 3, {"Sub:p/Sub.java:2"}},
      {4, 4, {"Sub:p/Sub.java:2", "In:p/Outer.java:2"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tree.Targets(tree.Resolve(c.source), c.line), c.targets)
        << tree.Sources()[c.source].path << ":" << c.line;
  }
  // In is not in scope of U: its import names nothing.
  EXPECT_TRUE(tree.Table().Supertypes(tree.Table().FirstType(4)).empty());
}

// The members the table keeps: each type's in the order of its source, the
// sources' one after another, looked up by name (overloads together) and
// by the line of a name, with their types as written.
TEST(TypesTableMembers, ByTypeByNameAndByLine) {
  Tree tree({{"a/A.java", Lines("package a;\n"
                                "class A {\n"
                                "  int f; void m(int x) {}\n"
                                "  static class In { String m; }\n"
                                "  private static void m(String... s, java.util.List<A>[] l) {}\n"
                                "  A() {} Object o = new Object() { int notMine; };\n"
                                "}")},
             {"b/B.java", Lines("package b;\n"
                                "enum B { X, Y; B() {} }\n"
                                "record R(int a, long[] b) { R {} }")},
             {"c/Empty.java", Lines("package c;\nclass Empty {}")}});
  const TypesTable& table = tree.Table();
  // "<owner>.<name> <kind> <line>:<column> <type> (<parameters>)"
  const auto describe = [&table, &tree](MemberId id) {
    const TypesTable::MemberEntry& m = table.MemberOf(id);
    std::string out = table.QualifiedName(m.owner) + "." + std::string(table.MemberName(id)) + " " +
                      std::string(MemberKindName(m.kind)) + " " + std::to_string(m.line) + ":" +
                      std::to_string(m.column) + (m.isStatic ? " static" : "") +
                      (m.isPrivate ? " private" : "") + " " + std::string(table.ValueType(id)) +
                      " (";
    for (std::uint32_t k = 0; k < m.parameterCount; ++k) {
      if (k > 0) out += ',';
      out += table.ParameterType(id, k);
    }
    return out + ") " + tree.Sources()[table.MemberSource(id)].path;
  };
  std::vector<std::string> all;
  for (MemberId id = 0; id < table.MemberCount(); ++id) all.push_back(describe(id));
  EXPECT_EQ(all, (std::vector<std::string>{
                     "a.A.f field 3:6 int () a/A.java",
                     "a.A.m method 3:14 void (int) a/A.java",
                     "a.A.m method 5:22 static private void (String...,java.util.List[]) a/A.java",
                     "a.A.A constructor 6:2  () a/A.java",
                     "a.A.o field 6:16 Object () a/A.java",
                     "a.A.In.m field 4:27 String () a/A.java",
                     "b.B.X enum_constant 2:9 static  () b/B.java",
                     "b.B.Y enum_constant 2:12 static  () b/B.java",
                     "b.B.B constructor 2:15  () b/B.java",
                     "b.R.a record_component 3:13 int () b/B.java",
                     "b.R.b record_component 3:23 long[] () b/B.java",
                     "b.R.R constructor 3:28  (int,long[]) b/B.java",
                 }));
  const TypeId a = table.FirstType(0), in = a + 1, b = table.FirstType(1);
  ASSERT_EQ(table.Members(a).size(), 5u);
  EXPECT_EQ(&table.Members(a)[0], &table.MemberOf(table.TypeOf(a).members));
  EXPECT_EQ(table.Members(in).size(), 1u);
  EXPECT_TRUE(table.Members(table.FirstType(2)).empty());

  const auto ids = [](std::span<const MemberId> found) {
    return std::vector<MemberId>(found.begin(), found.end());
  };
  EXPECT_EQ(ids(table.FindMembers(a, "m")), (std::vector<MemberId>{1, 2}));  // overloads in order
  EXPECT_EQ(ids(table.FindMembers(in, "m")), (std::vector<MemberId>{5}));    // its own only
  EXPECT_EQ(ids(table.FindMembers(a, "A")), (std::vector<MemberId>{3}));
  EXPECT_TRUE(table.FindMembers(a, "notMine").empty());
  EXPECT_TRUE(table.FindMembers(a, "g").empty());
  EXPECT_TRUE(table.FindMembers(table.FirstType(2), "m").empty());

  // By source, in the order of the names in it: what Declarations lists.
  EXPECT_EQ(ids(table.SourceMembers(0)), (std::vector<MemberId>{0, 1, 5, 2, 3, 4}));
  EXPECT_EQ(ids(table.SourceMembers(1)), (std::vector<MemberId>{6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(table.SourceMembers(2).empty());
  struct At {
    std::uint32_t source, line;
    const char* name;
    MemberId found;
  };
  const At cases[] = {{0, 3, "m", 1},         {0, 5, "m", 2},
                      {0, 4, "m", 5},         {0, 6, "o", 4},
                      {1, 2, "Y", 7},         {1, 3, "R", 11},
                      {0, 3, "x", NO_MEMBER}, {0, 7, "m", NO_MEMBER},
                      {1, 1, "B", NO_MEMBER}, {2, 2, "Empty", NO_MEMBER}};
  for (const At& c : cases) {
    EXPECT_EQ(table.FindMemberAt(c.source, c.line, c.name), c.found)
        << c.source << ":" << c.line << " " << c.name;
  }
  EXPECT_EQ(table.TypeOf(b).memberCount, 3u);
}

}  // namespace
}  // namespace javapage
