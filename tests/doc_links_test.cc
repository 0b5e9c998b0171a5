// Doc comments' references: how a comment's tags are read (the table of
// comments and the references each gives), and how they resolve in a
// small tree, where each comment line holding "=>" names the links it
// must have (kind:line of the target, "none" for none). The javac check
// (tests/javac/docs_test.sh) holds the resolution to javadoc's own.
#include "xref/doc_links.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/declarations.h"
#include "xref/resolver.h"
#include "xref/types_table.h"

namespace javapage {
namespace {

std::vector<std::string> Split(std::string_view text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// "line:column:qualifier#member(param,param)" of each reference of the
// comment `text` (its lines from 1, each starting at column 0).
std::vector<std::string> References(std::string_view text) {
  const std::vector<std::string> lines = Split(text);
  std::vector<DocLine> doc;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    doc.push_back(DocLine{static_cast<std::uint32_t>(k + 1), 0, lines[k]});
  }
  DocReferences refs;
  FindDocReferences(doc, refs);
  std::vector<std::string> out;
  for (const DocReference& r : refs.references) {
    std::string s = std::to_string(r.line) + ":";
    s += std::to_string(r.qualifier.text.empty() ? r.member.column : r.qualifier.column);
    s += ':';
    s += r.qualifier.text;
    if (!r.member.text.empty()) {
      s += '#';
      s += r.member.text;
    }
    if (r.hasParameters) {
      s += "(";
      for (std::uint32_t p = r.parametersBegin; p < r.parametersEnd; ++p) {
        if (p > r.parametersBegin) s += ",";
        s += refs.parameters[p];
      }
      s += ")";
    }
    out.push_back(s);
  }
  return out;
}

TEST(DocReferences, TagsAsJavadocReadsThem) {
  const struct {
    std::string_view comment;
    std::vector<std::string> references;
  } CASES[] = {
      {"/** {@link Foo} */", {"1:11:Foo"}},
      {"/** {@linkplain a.B#c the c} and {@link #m(int, String[] names)} */",
       {"1:16:a.B#c", "1:41:#m(int,String[])"}},
      {"/** {@link m(long...)} {@link Map.Entry#getKey()} */",
       {"1:11:#m(long...)", "1:30:Map.Entry#getKey()"}},
      {"/**\n * @see Foo#bar\n * text @see Baz\n */", {"2:8:Foo#bar"}},
      {"/**\n * @see \"Foo\"\n * @see <a href=\"x\">Foo</a>\n */", {}},
      {"/**\n * @throws IOException when\n * @exception p.E never\n */",
       {"2:11:IOException", "3:14:p.E"}},
      // Literal text, its braces nested; an unknown tag's name.
      {"/** {@code {@link X}} {@literal a {b} {@link Y}} {@link Z} {@linkX W} */", {"1:56:Z"}},
      // A reference on the line after its tag, one that goes on into it.
      {"/** {@link\n *     Foo} and {@link\n * A#m(int,\n * long)} {@link B}\n */",
       {"2:7:Foo", "3:3:A#m(int,long)", "4:17:B"}},
      // What javadoc cannot read: javadoc swallows the next link too.
      {"/** {@link S#m) or {@link T} {@link java.base/java.lang.String} {@link List<T>} */", {}},
      {"/** {@link } {@link a..b} {@link #} {@link A#m(int)x} */", {}},
  };
  for (const auto& c : CASES) {
    EXPECT_EQ(References(c.comment), c.references) << c.comment;
  }
}

// One source's doc links with members, each as kind:line of its target,
// by the line it stands on.
class DocTree {
 public:
  explicit DocTree(std::vector<std::string> sources) : sources_(std::move(sources)) {
    DeclarationReader reader;
    Declarations declarations;
    for (const std::string& s : sources_) {
      reader.Start(declarations);
      for (const std::string& line : Split(s)) reader.AddLine(line);
      table_.AddSource(declarations);
    }
    table_.Finish();
  }

  std::vector<std::vector<std::string>> Links(std::uint32_t source, bool members) {
    LinkResolver resolver(table_, members);
    resolver.Start(source);
    const std::vector<std::string> lines = Split(sources_[source]);
    for (const std::string& line : lines) resolver.AddLine(line);
    std::vector<std::vector<std::string>> out(lines.size() + 1);
    for (const Link& link : resolver.Resolve()) {
      if (!link.doc) continue;
      const std::uint32_t target =
          link.kind == LinkKind::TYPE ? table_.TypeOf(link.target).line : link.targetLine;
      out[link.line].push_back(std::string(LinkKindName(link.kind)) + ":" + std::to_string(target));
    }
    return out;
  }

 private:
  std::vector<std::string> sources_;
  TypesTable table_;
};

constexpr std::string_view SHAPES = R"(package p;
class Shape {
  /** {@link #area} {@link #area()} {@link #scale} => field:5 method:9 method:10 */
  int other;
  double area;
  /** {@link #scale(long)} {@link #scale(Shape)} {@link #scale(String)} => method:11 method:12 */
  int more;
  /** {@link Shape#Shape(int)} {@link #Shape} => type:2 constructor:14 constructor:15 */
  double area() { return area; }
  void scale(int k) {}
  void scale(double k) {}
  void scale(Shape s) {}
  /** {@link Inner#go(String...)} {@link Inner#depth} => type:17 method:19 type:17 field:18 */
  Shape(int k) {}
  Shape() {}
  /** {@link #area} {@link Mode#FAST} => field:5 type:21 enum_constant:22 */
  static class Inner {
    int depth;
    void go(String... names) {}
  }
  enum Mode {
    FAST
  }
  /** A comment javac drops: {@link Inner} => none */
  /** {@link Mode} => type:21 */
  void kept() {}
  @Deprecated
  /** {@link Inner} => none */
  void dropped() {}
  void body() {
    /** {@link Inner} => none */
    int local;
  }
}
/** {@link Shape#scale(int)} {@link Other#x} {@link String} => type:2 method:11 type:36 field:37 */
class Other extends Missing {
  int x;
}
)";

TEST(DocLinks, AsJavadocResolvesThem) {
  DocTree tree({std::string(SHAPES)});
  const std::vector<std::vector<std::string>> links = tree.Links(0, true);
  const std::vector<std::string> lines = Split(SHAPES);
  int cases = 0;
  for (std::size_t n = 1; n <= lines.size(); ++n) {
    const std::size_t mark = lines[n - 1].find("=>");
    if (mark == std::string::npos) continue;
    ++cases;
    std::vector<std::string> expected;
    std::istringstream words(lines[n - 1].substr(mark + 2));
    for (std::string word; words >> word && word != "*/";) {
      if (word != "none") expected.push_back(word);
    }
    EXPECT_EQ(links[n], expected) << n << ": " << lines[n - 1];
  }
  EXPECT_GT(cases, 0);
}

TEST(DocLinks, TypesOnlyWithoutMemberLinks) {
  DocTree tree({std::string(SHAPES)});
  const std::vector<std::vector<std::string>> links = tree.Links(0, false);
  EXPECT_TRUE(links[3].empty());
  EXPECT_EQ(links[13], (std::vector<std::string>{"type:17", "type:17"}));
  EXPECT_EQ(links[16], (std::vector<std::string>{"type:21"}));
}

}  // namespace
}  // namespace javapage
