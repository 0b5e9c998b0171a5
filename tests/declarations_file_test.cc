// The shard files: a declarations table and a uses table read back as
// written, and the texts they refuse.
#include "tree/declarations_file.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tree/uses_file.h"

namespace javapage {
namespace {

// Start ties the reader to out before the first line. One reader takes all the lines, so a body
// opened on one line can close on a later one.
Declarations Read(const std::vector<std::string>& lines) {
  Declarations out;
  DeclarationReader reader;
  reader.Start(out);
  for (const std::string& line : lines) reader.AddLine(line);
  return out;
}

// A whole table, as the steps never hold one.
struct Table {
  std::optional<std::string> treeName;
  std::vector<TableSource> sources;

  // Sources go out in the order of the vector, so they must be added by rising page path: the
  // reader refuses a page that is out of order or comes twice.
  std::string Text() const {
    std::string text = DeclarationsHeader(treeName);
    for (const TableSource& source : sources) AppendSourceLines(text, source);
    return text;
  }

  // Runs the streaming reader to its end and gathers what it hands out. A failure late in the text
  // leaves the sources handed out before it in place, so a caller must look at the status before
  // using them.
  TableStatus Parse(std::string_view text, std::string& problem) {
    sources.clear();
    TableReader reader;
    if (reader.Start(text) == TableStatus::READ) {
      for (TableSource source; reader.Next(source);) sources.push_back(source);
    }
    // Name, problem and status are asked for after the loop, since a bad line past the header
    // shows only once Next has reached it.
    treeName = reader.treeName();
    problem = reader.problem();
    return reader.status();
  }
};

void ExpectSameDeclarations(const Declarations& a, const Declarations& b) {
  EXPECT_EQ(a.package, b.package);
  EXPECT_EQ(a.summary, b.summary);
  ASSERT_EQ(a.imports.size(), b.imports.size());
  for (std::size_t k = 0; k < a.imports.size(); ++k) {
    EXPECT_EQ(a.imports[k].name, b.imports[k].name);
    EXPECT_EQ(a.imports[k].line, b.imports[k].line);
    EXPECT_EQ(a.imports[k].isStatic, b.imports[k].isStatic);
    EXPECT_EQ(a.imports[k].onDemand, b.imports[k].onDemand);
  }
  ASSERT_EQ(a.types.size(), b.types.size());
  for (std::size_t k = 0; k < a.types.size(); ++k) {
    const TypeDeclaration &x = a.types[k], &y = b.types[k];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.line, y.line);
    EXPECT_EQ(x.endLine, y.endLine);
    EXPECT_EQ(x.enclosing, y.enclosing);
    EXPECT_EQ(x.local, y.local);
    EXPECT_EQ(x.isPublic, y.isPublic);
    EXPECT_EQ(x.isPrivate, y.isPrivate);
    EXPECT_EQ(x.isProtected, y.isProtected);
    EXPECT_EQ(x.typeParameters, y.typeParameters);
    EXPECT_EQ(x.supertypes, y.supertypes);
    EXPECT_EQ(x.permitted, y.permitted);
  }
  ASSERT_EQ(a.members.size(), b.members.size());
  for (std::size_t k = 0; k < a.members.size(); ++k) {
    const MemberDeclaration &x = a.members[k], &y = b.members[k];
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.kind, y.kind);
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.line, y.line);
    EXPECT_EQ(x.column, y.column);
    EXPECT_EQ(x.valueType, y.valueType);
    EXPECT_EQ(x.parameters, y.parameters);
    EXPECT_EQ(x.isStatic, y.isStatic);
    EXPECT_EQ(x.isPrivate, y.isPrivate);
    EXPECT_EQ(x.isPackage, y.isPackage);
    EXPECT_EQ(x.isProtected, y.isProtected);
  }
}

// Every field a source can give, odd bytes in its texts, read back whole;
// the text again is the same bytes.
TEST(DeclarationsFileTest, ReadsBackWhatItWrites) {
  Table table;
  table.treeName = "my\ttree";
  TableSource& a = table.sources.emplace_back();
  a.pagePath = "a b/A\\x.java.html";
  a.path = "src/a b/A\\x.java";
  a.name = "A\\x.java";
  a.named = true;
  a.lines = 12;
  a.bytes = 345;
  a.charset = SourceCharset::WINDOWS_1252;
  a.declarations = Read({
      "package a.b;",
      "import static java.util.Map.*;",
      "import java.util.List;",
      "import static q.Outer.Inner;",
      "import q.*;",
      "/** A summary\twith a tab. */",
      "public sealed class A<K, V extends Comparable<V>> extends B<K> implements C, d.E",
      "    permits F, G {",
      "  private static class M {} protected interface N {} @interface O {}",
      "  void m() { record P(int x) {} enum Q { X } }",
      "  private static int[] f, g[]; protected java.util.Map<K, V> h(String... s, int t) { return "
      "null; }",
      "  A(\\u0041 \\u0062) {}",
      "}",
      "enum R { A; }",
      "record S(int x) implements java.io.Serializable {",
  });
  EXPECT_EQ(a.declarations.summary, "A summary with a tab.");
  a.declarations.summary = "A summary\twith a tab.";  // as the record escapes it
  TableSource& b = table.sources.emplace_back();
  b.pagePath = "b\n.java.html";
  b.path = "b\n.java";
  b.name = "b\n.java";
  // An unread source: no charset, no declarations.
  const std::string text = table.Text();
  EXPECT_TRUE(text.starts_with("javapage-declarations 3\ntree\tmy\\ttree\n")) << text;

  Table back;
  std::string problem;
  ASSERT_EQ(back.Parse(text, problem), TableStatus::READ) << problem << "\n" << text;
  EXPECT_EQ(back.treeName, table.treeName);
  ASSERT_EQ(back.sources.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const TableSource &x = table.sources[i], &y = back.sources[i];
    EXPECT_EQ(x.pagePath, y.pagePath);
    EXPECT_EQ(x.path, y.path);
    EXPECT_EQ(x.name, y.name);
    EXPECT_EQ(x.named, y.named);
    EXPECT_EQ(x.lines, y.lines);
    EXPECT_EQ(x.bytes, y.bytes);
    EXPECT_EQ(x.charset, y.charset);
    ExpectSameDeclarations(x.declarations, y.declarations);
  }
  EXPECT_EQ(back.Text(), text);
  EXPECT_EQ(table.sources[0].declarations.types.size(), 8u);  // A M N O P Q R S
  // m f g h A, R's A, S's x
  EXPECT_EQ(table.sources[0].declarations.members.size(), 7u);
  EXPECT_NE(text.find("\nmember\tfield\t0\t11\t26\tstatic,private\tg\tint[][]\t\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nmember\tmethod\t0\t11\t61\tprotected\th\tjava.util.Map\tString...,int\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nabout\tA summary\\twith a tab.\nimport\t"), std::string::npos) << text;
  // Tables of version 1, which has no summaries, and 2, which has no
  // members, read still.
  std::string withoutMembers;
  for (std::size_t at = text.find("\nsource\t") + 1; at < text.size();) {
    const std::size_t end = text.find('\n', at) + 1;
    if (text.compare(at, 7, "member\t") != 0) withoutMembers.append(text, at, end - at);
    at = end;
  }
  for (const char* version : {"1", "2"}) {
    Table older;
    ASSERT_EQ(older.Parse("javapage-declarations " + std::string(version) + "\n" + withoutMembers,
                          problem),
              TableStatus::READ)
        << version << ": " << problem;
    EXPECT_TRUE(older.sources[0].declarations.members.empty());
    EXPECT_EQ(older.sources[0].declarations.types.size(), 8u);
  }
}

// The names a source may declare are read: '$' and '_', digits, bytes of
// UTF-8 and windows-1252, Unicode escapes; and a package as a broken
// declaration gives it (`package a..b;`, `package a.;`).
TEST(DeclarationsFileTest, ReadsEveryJavaName) {
  const std::string head =
      "javapage-declarations 1\nsource\tA.java.html\tA.java\tA.java\twalked\t1\t2\tutf-8\t";
  const std::pair<std::string, std::string> cases[] = {
      {"a.b.c", "A1"},     {"a..b", "A"},
      {"a.", "A"},         {"..", "A"},
      {"_.$", "$"},        {"caf\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"caf\xE9", "\xE9"}, {"u\\\\u0041", "\\\\uu0041bc"},
      {"", "_1"},
  };
  for (const auto& [package, name] : cases) {
    const std::string text = head + package + "\ntype\tclass\t1\t0\t-1\t-\t" + name + "\t\t\t\n";
    SCOPED_TRACE(text);
    Table table;
    std::string problem;
    EXPECT_EQ(table.Parse(text, problem), TableStatus::READ) << problem;
  }
}

TEST(DeclarationsFileTest, RefusesWhatDoesNotParse) {
  const std::string source = "source\tA.java.html\tA.java\tA.java\twalked\t1\t2\tutf-8\t\n";
  const std::string type = "type\tclass\t1\t0\t-1\t-\tA\t\t\t\n";
  const auto inPackage = [](const std::string& package) {
    return "javapage-declarations 1\nsource\tA.java.html\tA.java\tA.java\twalked\t1\t2\tutf-8\t" +
           package + "\n";
  };
  const struct {
    std::string text;
    TableStatus status;
    std::string problem;
  } cases[] = {
      {"", TableStatus::CORRUPT, "not a javapage declarations table"},
      {"javapage-manifest 1\n", TableStatus::CORRUPT, "not a javapage declarations table"},
      {"javapage-declarations 4\n" + source, TableStatus::OTHER_VERSION,
       "a table of version 4, this javapage reads version 3"},
      {"javapage-declarations 2\n" + source + "import\t1\tsingle\ta.B\nabout\tlate\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 2\n" + source + "about\t\n", TableStatus::CORRUPT,
       "line 3 does not parse"},
      // Members: none before version 3; each of a type of its source that
      // is not local, after the one before; names and types as the pass
      // writes them.
      {"javapage-declarations 2\n" + source + type + "member\tfield\t0\t1\t2\t-\tf\tint\t\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tfield\t1\t1\t2\t-\tf\tint\t\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tfield\t-1\t1\t2\t-\tf\tint\t\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 3\n" + source + type + "type\tclass\t1\t0\t0\tlocal\tL\t\t\t\n" +
           "member\tfield\t1\t1\t2\t-\tf\tint\t\n",
       TableStatus::CORRUPT, "line 5 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tfield\t0\t1\t5\t-\tf\tint\t\n" +
           "member\tfield\t0\t1\t5\t-\tg\tint\t\n",
       TableStatus::CORRUPT, "line 5 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tfield\t0\t1\t5\t-\tf\tint\t\n" + type,
       TableStatus::CORRUPT, "line 5 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tslot\t0\t1\t2\t-\tf\tint\t\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tfield\t0\t1\t2\tfinal\tf\tint\t\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tfield\t0\t1\t2\t-\ta.b\tint\t\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tfield\t0\t1\t2\t-\tf\t<b>\t\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 3\n" + source + type +
           "member\tmethod\t0\t1\t2\t-\tm\tvoid\tint,[]\n",
       TableStatus::CORRUPT, "line 4 does not parse"},
      {"javapage-declarations 3\n" + source + type + "member\tmethod\t0\t1\t2\t-\tm\tvoid\tint\n",
       TableStatus::READ, ""},
      {"javapage-declarations 1\n" + source.substr(0, source.size() - 1), TableStatus::CORRUPT,
       "it ends within a line"},
      {"javapage-declarations 1\nimport\t1\tsingle\ta.B\n", TableStatus::CORRUPT,
       "line 2 does not parse"},  // before any source
      {"javapage-declarations 1\n" + source + source, TableStatus::CORRUPT,
       "line 3 does not parse"},  // pages out of order, or twice
      {"javapage-declarations 1\n" + source + "tree\tx\n", TableStatus::CORRUPT,
       "line 3 does not parse"},
      {"javapage-declarations 1\n" + source + "type\tclass\t1\t0\t0\t-\tA\t\t\t\n",
       TableStatus::CORRUPT, "line 3 does not parse"},  // encloses itself
      {"javapage-declarations 1\n" + source + "type\tstruct\t1\t0\t-1\t-\tA\t\t\t\n",
       TableStatus::CORRUPT, "line 3 does not parse"},
      {"javapage-declarations 1\n" + source + "type\tclass\t1\t0\t-1\tfinal\tA\t\t\t\n",
       TableStatus::CORRUPT, "line 3 does not parse"},
      {"javapage-declarations 1\n" + source + "import\tx\tsingle\ta.B\n", TableStatus::CORRUPT,
       "line 3 does not parse"},
      {"javapage-declarations 1\nsource\tA.java.html\tA.java\tA.java\twalked\t1\t2\tkoi8-r\t\n",
       TableStatus::CORRUPT, "line 2 does not parse"},
      {"javapage-declarations 1\nsource\tA.java.html\tA\\q\tA.java\twalked\t1\t2\tutf-8\t\n",
       TableStatus::CORRUPT, "line 2 does not parse"},
      // Names that are no Java names, and page paths that leave the output
      // folder or name no page.
      {inPackage("../../../../tmp/x"), TableStatus::CORRUPT, "line 2 does not parse"},
      {inPackage("a b"), TableStatus::CORRUPT, "line 2 does not parse"},
      {inPackage("a\\\\b"), TableStatus::CORRUPT, "line 2 does not parse"},
      {"javapage-declarations 1\n" + source + "type\tclass\t1\t0\t-1\t-\ta.b\t\t\t\n",
       TableStatus::CORRUPT, "line 3 does not parse"},
      {"javapage-declarations 1\n" + source + "type\tclass\t1\t0\t-1\t-\t../../other/index\t\t\t\n",
       TableStatus::CORRUPT, "line 3 does not parse"},
      {"javapage-declarations 1\n" + source + "type\tclass\t1\t0\t-1\t-\tA\\x2fB\t\t\t\n",
       TableStatus::CORRUPT, "line 3 does not parse"},
      {"javapage-declarations 1\n" + source + "type\tclass\t1\t0\t-1\t-\t\\\\u00\t\t\t\n",
       TableStatus::CORRUPT, "line 3 does not parse"},  // half an escape
      {"javapage-declarations 1\nsource\t../A.java.html\tA.java\tA.java\twalked\t1\t2\tutf-8\t\n",
       TableStatus::CORRUPT, "line 2 does not parse"},
      {"javapage-declarations 1\nsource\t/tmp/A.java.html\tA.java\tA.java\twalked\t1\t2\tutf-8\t\n",
       TableStatus::CORRUPT, "line 2 does not parse"},
      {"javapage-declarations 1\nsource\ta//A.java.html\tA.java\tA.java\twalked\t1\t2\tutf-8\t\n",
       TableStatus::CORRUPT, "line 2 does not parse"},
      {"javapage-declarations 1\nsource\tA.java\tA.java\tA.java\twalked\t1\t2\tutf-8\t\n",
       TableStatus::CORRUPT, "line 2 does not parse"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Table table;
    std::string problem;
    EXPECT_EQ(table.Parse(c.text, problem), c.status);
    EXPECT_EQ(problem, c.problem);
    EXPECT_FALSE(table.treeName);
  }
}

TEST(UsesFileTest, ReadsBackAndRefuses) {
  const std::vector<ManifestEntry> pages = {
      {"a/A.java.html", 0x0123456789abcdefULL, true, 3, 40, "A.java", "src/a/A.java"},
      {"b\t.java.html", 1, true, 1, 2, "b\t.java", "b\t.java"},
  };
  std::vector<PageUses> uses(1);
  uses[0].page = "a/A.java.html";
  uses[0].charset = SourceCharset::WINDOWS_1252;
  uses[0].lines = {{2, "B b = new B();"}, {3, "\tb\\"}};
  uses[0].uses = {{0, "b\t.java.html", 0},
                  {0, "b\t.java.html", 1},
                  {1, "a/A.java.html", 0},
                  {1, "a/A.java.html", 0, 2}};
  const std::string text = UsesText(pages, uses);
  UsesTable table;
  std::string problem;
  ASSERT_EQ(table.Parse(text, problem), UsesTable::Status::READ) << problem;
  ASSERT_EQ(table.pages().size(), 2u);
  EXPECT_EQ(table.pages()[1].path, "b\t.java.html");
  EXPECT_EQ(table.pages()[0].digest, 0x0123456789abcdefULL);
  ASSERT_EQ(table.uses().size(), 1u);
  EXPECT_EQ(table.uses()[0].lines[1].text, "\tb\\");
  EXPECT_EQ(table.uses()[0].uses[1].target, "b\t.java.html");
  EXPECT_EQ(table.uses()[0].uses[3].member, 2u);
  EXPECT_EQ(UsesText(table.pages(), table.uses()), text);

  const std::string page = "page\tA.java.html\t0000000000000001\t1\t2\tA.java\tA.java\n";
  const struct {
    std::string text;
    UsesTable::Status status;
    std::string problem;
  } cases[] = {
      {"javapage-uses 9\n", UsesTable::Status::OTHER_VERSION,
       "a table of version 9, this javapage reads version 3"},
      {"javapage-declarations 1\n", UsesTable::Status::CORRUPT, "not a javapage uses table"},
      {"javapage-uses 3\n" + page + page, UsesTable::Status::CORRUPT, "line 3 is out of order"},
      {"javapage-uses 3\nfile\tA.html\t0000000000000001\n", UsesTable::Status::CORRUPT,
       "line 2 does not parse"},
      {"javapage-uses 3\nuses\tA.java.html\tutf-8\n" + page, UsesTable::Status::CORRUPT,
       "line 3 does not parse"},  // pages come first
      {"javapage-uses 3\n" + page + "use\t0\tA.java.html\t0\t0\n", UsesTable::Status::CORRUPT,
       "line 3 does not parse"},  // a use of no page
      {"javapage-uses 3\n" + page + "uses\tA.java.html\tkoi8-r\n", UsesTable::Status::CORRUPT,
       "line 3 does not parse"},
      {"javapage-uses 3\n" + page + "uses\tA.java.html\tutf-8\nuse\t0\tA.java.html\t0\t0\n",
       UsesTable::Status::CORRUPT, "line 4 does not parse"},  // a use of no line
      {"javapage-uses 3\n" + page + "uses\tA.java.html\tutf-8\nline\tx\tA a;\n",
       UsesTable::Status::CORRUPT, "line 4 does not parse"},
      {"javapage-uses 3\n" + page +
           "uses\tA.java.html\tutf-8\nline\t1\tA a;\nuse\t0\tA.java.html\t0\n",
       UsesTable::Status::CORRUPT, "line 5 does not parse"},  // a use of no member field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    UsesTable refused;
    EXPECT_EQ(refused.Parse(c.text, problem), c.status);
    EXPECT_EQ(problem, c.problem);
    EXPECT_TRUE(refused.pages().empty());
  }

  // Read a piece at a time, as a table comes from its file: whatever the
  // pieces' size, each line cut anywhere, the same pages, links and refusals.
  const auto inPieces = [](std::string_view text, std::size_t size, std::string& read,
                           std::string& problem) {
    std::vector<ManifestEntry> pages;
    std::deque<std::string> kept;
    read.clear();
    UsesTableReader reader(
        [&](const ManifestEntry& page) {
          ManifestEntry& entry = pages.emplace_back(page);
          for (std::string_view* part : {&entry.path, &entry.name, &entry.source})
            *part = kept.emplace_back(*part);
        },
        [&](const PageUses& uses) { AppendPageUses(read, uses); });
    for (std::size_t at = 0; at < text.size(); at += size) reader.Feed(text.substr(at, size));
    const UsesTable::Status status = reader.Finish(problem);
    read = UsesText(pages, {}) + read;
    return status;
  };
  for (const std::size_t size : {1, 2, 3, 7, 64}) {
    SCOPED_TRACE("pieces of " + std::to_string(size));
    std::string read;
    ASSERT_EQ(inPieces(text, size, read, problem), UsesTable::Status::READ) << problem;
    EXPECT_EQ(read, text);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text);
      EXPECT_EQ(inPieces(c.text, size, read, problem), c.status);
      EXPECT_EQ(problem, c.problem);
    }
    EXPECT_EQ(inPieces("javapage-uses 3\n" + page.substr(0, 20), size, read, problem),
              UsesTable::Status::CORRUPT);
    EXPECT_EQ(problem, "line 2 does not parse");  // a last line cut short
  }
}

}  // namespace
}  // namespace javapage
