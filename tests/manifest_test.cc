// The record of what a run wrote: its digest, its text read back, the
// records it refuses, and the marks by which a file is javapage's.
#include "tree/manifest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "child_process.h"
#include "util/digest.h"

namespace javapage {
namespace {

// XXH3's 64 bits and XXH64, seed 0, as xxhsum -H3 and -H1 give them.
TEST(DigestTest, KnownValuesWhateverThePieces) {
  std::string thousand, fiveThousand;
  for (int i = 0; i < 1000; ++i) thousand += static_cast<char>(i % 251);
  for (int i = 0; i < 5000; ++i) fiveThousand += static_cast<char>(i % 251);
  const struct {
    DigestKind kind;
    std::string bytes;
    std::uint64_t digest;
  } cases[] = {
      {DigestKind::XXH3, "", 0x2d06800538d394c2ULL},
      {DigestKind::XXH3, "a", 0xe6c632b61e964e1fULL},
      {DigestKind::XXH3, "abc", 0x78af5f94892f3950ULL},
      {DigestKind::XXH3, "The quick brown fox jumps over the lazy dog", 0xce7d19a5418fb365ULL},
      {DigestKind::XXH3, thousand, 0x33ef703fb2b20ed1ULL},
      {DigestKind::XXH3, fiveThousand, 0xb418500fc42320eeULL},
      {DigestKind::XXH64, "", 0xef46db3751d8e999ULL},
      {DigestKind::XXH64, "a", 0xd24ec4f1a98c6e5bULL},
      {DigestKind::XXH64, "abc", 0x44bc2cf5ad770999ULL},
      {DigestKind::XXH64, "The quick brown fox jumps over the lazy dog", 0x0b242d361fda71bcULL},
      {DigestKind::XXH64, thousand, 0xf306f04aa88b54d3ULL},
      {DigestKind::XXH64, fiveThousand, 0xa6833d648fd6a332ULL},
  };
  for (const auto& c : cases) {
    const int kind = static_cast<int>(c.kind);
    EXPECT_EQ(Digest::Of(c.bytes, c.kind), c.digest) << kind << ": " << c.bytes.size() << " bytes";
    for (const std::size_t piece : {1, 7, 31, 33, 1000}) {
      Digest digest(c.kind);
      for (std::size_t at = 0; at < c.bytes.size(); at += piece)
        digest.Add(std::string_view(c.bytes).substr(at, piece));
      EXPECT_EQ(digest.Value(), c.digest)
          << kind << ": " << c.bytes.size() << " bytes in pieces of " << piece;
    }
  }
  // What a run writes by default.
  EXPECT_EQ(Digest::Of("abc"), 0x78af5f94892f3950ULL);
  EXPECT_EQ(Digest().Value(), 0x2d06800538d394c2ULL);
}

TEST(ManifestTest, ATextReadBackGivesTheSameText) {
  const RecordedType types[] = {
      {2, TypeKind::CLASS, "p", "", "A"},
      {3, TypeKind::ANNOTATION, "p", "A.B", "In\tx\\y"},
      {9, TypeKind::RECORD, "", "", "R"},
  };
  const RecordedMember members[] = {
      {4, MemberKind::FIELD, 0, "count", ""},
      {5, MemberKind::METHOD, 1, "get\tx", "int, Map.Entry[]"},
      {6, MemberKind::CONSTRUCTOR, 1, "In", ""},
  };
  const std::vector<ManifestEntry> entries = {
      {"A.java.html", 0x0123456789abcdefULL, true, 12, 345, "A.java", "src/A.java",
       std::span(types).first(2), "A summary\twith a tab.", DigestKind::XXH3, members},
      {"index.html", 0xfedcba9876543210ULL, false, 0, 0, {}, {}},
      {"names/a\tb\\c\nd\re\x01\x7f.java.html", 1, true, 1, 2, "a\tb\\c\nd\re\x01\x7f.java",
       "src/names/a\tb\\c\nd\re\x01\x7f.java"},
      {"names/\xC3\xA9t\xC3\xA9 x.java.html", 0, true, 0, 0, "\xC3\xA9t\xC3\xA9 x.java",
       "/abs/\xC3\xA9t\xC3\xA9 x.java", std::span(types).last(1)},
  };
  const std::string text = RecordText(entries);
  EXPECT_EQ(text.substr(0, text.find("\ntype") + 1),
            "javapage-manifest 3 xxh3\n"
            "page\tA.java.html\t0123456789abcdef\t12\t345\tA.java\tsrc/A.java\n"
            "about\tA summary\\twith a tab.\n");
  // A page's types follow it.
  EXPECT_NE(text.find("with a tab.\ntype\t2\tclass\tp\t\tA\n"
                      "type\t3\tannotation\tp\tA.B\tIn\\tx\\\\y\n"
                      // And its types' members.
                      "member\t4\tfield\t0\tcount\t\n"
                      "member\t5\tmethod\t1\tget\\tx\tint, Map.Entry[]\n"
                      "member\t6\tconstructor\t1\tIn\t\nfile\tindex.html\t"),
            std::string::npos);
  EXPECT_NE(text.find(" x.java\ntype\t9\trecord\t\t\tR\n"), std::string::npos);
  // Control bytes are escaped: one entry a line.
  EXPECT_NE(text.find("names/a\\tb\\\\c\\nd\\re\\x01\\x7f.java.html"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);

  Manifest read;
  std::string problem;
  ASSERT_EQ(read.Parse(text, problem), Manifest::Status::READ) << problem;
  ASSERT_EQ(read.entries().size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& got = read.entries()[i];
    EXPECT_EQ(got.path, entries[i].path);
    EXPECT_EQ(got.digest, entries[i].digest);
    EXPECT_EQ(got.page, entries[i].page);
    EXPECT_EQ(got.lines, entries[i].lines);
    EXPECT_EQ(got.bytes, entries[i].bytes);
    EXPECT_EQ(got.name, entries[i].name);
    EXPECT_EQ(got.source, entries[i].source);
    EXPECT_EQ(got.about, entries[i].about);
    EXPECT_EQ(got.digestKind, DigestKind::XXH3);
    ASSERT_EQ(got.types.size(), entries[i].types.size());
    for (std::size_t k = 0; k < got.types.size(); ++k) {
      EXPECT_EQ(got.types[k].line, entries[i].types[k].line);
      EXPECT_EQ(got.types[k].kind, entries[i].types[k].kind);
      EXPECT_EQ(got.types[k].package, entries[i].types[k].package);
      EXPECT_EQ(got.types[k].enclosing, entries[i].types[k].enclosing);
      EXPECT_EQ(got.types[k].name, entries[i].types[k].name);
    }
    ASSERT_EQ(got.members.size(), entries[i].members.size());
    for (std::size_t k = 0; k < got.members.size(); ++k) {
      EXPECT_EQ(got.members[k].line, entries[i].members[k].line);
      EXPECT_EQ(got.members[k].kind, entries[i].members[k].kind);
      EXPECT_EQ(got.members[k].type, entries[i].members[k].type);
      EXPECT_EQ(got.members[k].name, entries[i].members[k].name);
      EXPECT_EQ(got.members[k].parameters, entries[i].members[k].parameters);
    }
  }
  EXPECT_EQ(RecordText(read.entries()), text);
  ASSERT_NE(read.Find("index.html"), nullptr);
  EXPECT_EQ(read.Find("index.html")->digest, 0xfedcba9876543210ULL);
  EXPECT_EQ(read.Find("missing.html"), nullptr);
  // A record of earlier versions, whose first line names no digest: XXH64's.
  Manifest earlier;
  ASSERT_EQ(earlier.Parse("javapage-manifest 1\nfile\tindex.html\t0123456789abcdef\n", problem),
            Manifest::Status::READ)
      << problem;
  EXPECT_EQ(earlier.entries().at(0).digestKind, DigestKind::XXH64);

  // Sorted by path, the first entry of a path kept, however they come.
  std::vector<ManifestEntry> shuffled(entries.rbegin(), entries.rend());
  shuffled.push_back({"A.java.html", 7, false, 0, 0, {}, {}});
  SortEntries(shuffled);
  EXPECT_EQ(RecordText(shuffled), text);
}

// A record of version 1, which has no summaries, is read as it was.
TEST(ManifestTest, ARecordOfVersionOneIsRead) {
  Manifest read;
  std::string problem;
  ASSERT_EQ(read.Parse("javapage-manifest 1\npage\tA.java.html\t0123456789abcdef\t1\t2\tA.java\t"
                       "src/A.java\ntype\t1\tclass\tp\t\tA\n",
                       problem),
            Manifest::Status::READ)
      << problem;
  ASSERT_EQ(read.entries().size(), 1u);
  EXPECT_EQ(read.entries()[0].about, "");
  EXPECT_EQ(read.entries()[0].types.size(), 1u);
}

TEST(ManifestTest, RecordsOfAnotherVersionOrCorruptAreNotUsed) {
  const std::string entry = "page\tA.java.html\t0123456789abcdef\t1\t2\tA.java\tsrc/A.java\n";
  const std::string type = "type\t1\tclass\tp\t\tA\n";
  const struct {
    std::string text;
    Manifest::Status status;
    std::string problem;
  } cases[] = {
      {"javapage-manifest 4\n" + entry, Manifest::Status::OTHER_VERSION,
       "a record of version 4, this javapage reads version 3"},
      {"javapage-manifest 10\n", Manifest::Status::OTHER_VERSION,
       "a record of version 10, this javapage reads version 3"},
      {"javapage-manifest 4 xxh3\n" + entry, Manifest::Status::OTHER_VERSION,
       "a record of version 4, this javapage reads version 3"},
      {"javapage-manifest 1 md5\n" + entry, Manifest::Status::OTHER_VERSION,
       "a record of version 1 md5, this javapage reads version 3"},
      {"", Manifest::Status::CORRUPT, "not a javapage record"},
      {"<html>\n", Manifest::Status::CORRUPT, "not a javapage record"},
      {"javapage-manifest 1", Manifest::Status::CORRUPT, "not a javapage record"},
      {"javapage-manifest 1\n" + entry.substr(0, entry.size() - 1), Manifest::Status::CORRUPT,
       "line 2 is not an entry"},  // cut short
      {"javapage-manifest 1\npage\tA.java.html\t0123\t1\t2\tA.java\tsrc/A.java\n",
       Manifest::Status::CORRUPT, "line 2 is not an entry"},
      {"javapage-manifest 1\nfile\tindex.html\t0123456789ABCDEF\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      {"javapage-manifest 1\nfile\tindex.html\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      {"javapage-manifest 1\nfile\tindex.html\t0123456789abcdef\textra\n",
       Manifest::Status::CORRUPT, "line 2 is not an entry"},
      {"javapage-manifest 1\nlink\tindex.html\t0123456789abcdef\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      {"javapage-manifest 1\npage\tA.java.html\t0123456789abcdef\tx\t2\tA.java\tsrc/A.java\n",
       Manifest::Status::CORRUPT, "line 2 is not an entry"},
      {"javapage-manifest 1\nfile\tbad\\q\t0123456789abcdef\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      // Paths that would lead out of the output folder, or name nothing.
      {"javapage-manifest 1\nfile\t../x.html\t0123456789abcdef\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      {"javapage-manifest 1\nfile\t/etc/x.html\t0123456789abcdef\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      {"javapage-manifest 1\nfile\ta/./x.html\t0123456789abcdef\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      {"javapage-manifest 1\nfile\t\t0123456789abcdef\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      // Types of no page, or that do not parse.
      {"javapage-manifest 1\ntype\t1\tclass\tp\t\tA\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      {"javapage-manifest 1\nfile\tindex.html\t0123456789abcdef\ntype\t1\tclass\tp\t\tA\n",
       Manifest::Status::CORRUPT, "line 3 is not an entry"},
      {"javapage-manifest 1\n" + entry + "type\t0\tclass\tp\t\tA\n", Manifest::Status::CORRUPT,
       "line 3 is not an entry"},
      {"javapage-manifest 1\n" + entry + "type\t1\tstruct\tp\t\tA\n", Manifest::Status::CORRUPT,
       "line 3 is not an entry"},
      {"javapage-manifest 1\n" + entry + "type\t1\tclass\tp\t\t\n", Manifest::Status::CORRUPT,
       "line 3 is not an entry"},
      {"javapage-manifest 1\n" + entry + "type\t1\tclass\tp\tA\n", Manifest::Status::CORRUPT,
       "line 3 is not an entry"},
      // A summary of no page, twice, after the page's types, empty or of two fields.
      {"javapage-manifest 2\nfile\tindex.html\t0123456789abcdef\nabout\tx\n",
       Manifest::Status::CORRUPT, "line 3 is not an entry"},
      {"javapage-manifest 2\n" + entry + "about\tx\nabout\ty\n", Manifest::Status::CORRUPT,
       "line 4 is not an entry"},
      {"javapage-manifest 2\n" + entry + "type\t1\tclass\tp\t\tA\nabout\tx\n",
       Manifest::Status::CORRUPT, "line 4 is not an entry"},
      {"javapage-manifest 2\n" + entry + "about\t\n", Manifest::Status::CORRUPT,
       "line 3 is not an entry"},
      {"javapage-manifest 2\n" + entry + "about\tx\ty\n", Manifest::Status::CORRUPT,
       "line 3 is not an entry"},
      // Members of no page or type, before a type, or that do not parse.
      {"javapage-manifest 3\nmember\t1\tfield\t0\tx\t\n", Manifest::Status::CORRUPT,
       "line 2 is not an entry"},
      {"javapage-manifest 3\nfile\tindex.html\t0123456789abcdef\nmember\t1\tfield\t0\tx\t\n",
       Manifest::Status::CORRUPT, "line 3 is not an entry"},
      {"javapage-manifest 3\n" + entry + "member\t1\tfield\t0\tx\t\n", Manifest::Status::CORRUPT,
       "line 3 is not an entry"},
      {"javapage-manifest 3\n" + entry + type + "member\t1\tfield\t1\tx\t\n",
       Manifest::Status::CORRUPT, "line 4 is not an entry"},
      {"javapage-manifest 3\n" + entry + type + "member\t1\tfield\t0\tx\t\n" + type,
       Manifest::Status::CORRUPT, "line 5 is not an entry"},
      {"javapage-manifest 3\n" + entry + type + "member\t0\tfield\t0\tx\t\n",
       Manifest::Status::CORRUPT, "line 4 is not an entry"},
      {"javapage-manifest 3\n" + entry + type + "member\t1\tenum constant\t0\tx\t\n",
       Manifest::Status::CORRUPT, "line 4 is not an entry"},
      {"javapage-manifest 3\n" + entry + type + "member\t1\tfield\t0\t\t\n",
       Manifest::Status::CORRUPT, "line 4 is not an entry"},
      {"javapage-manifest 3\n" + entry + type + "member\t1\tfield\tx\tx\t\n",
       Manifest::Status::CORRUPT, "line 4 is not an entry"},
      {"javapage-manifest 3\n" + entry + type + "member\t1\tfield\t0\tx\n",
       Manifest::Status::CORRUPT, "line 4 is not an entry"},
      // Out of order, or twice.
      {"javapage-manifest 1\n" + entry + "file\t0.html\t0123456789abcdef\n",
       Manifest::Status::CORRUPT, "line 3 is out of order"},
      {"javapage-manifest 1\n" + entry + entry, Manifest::Status::CORRUPT,
       "line 3 is out of order"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Manifest read;
    std::string problem;
    EXPECT_EQ(read.Parse(c.text, problem), c.status);
    EXPECT_EQ(problem, c.problem);
    EXPECT_TRUE(read.entries().empty());  // none of it is used
  }
}

TEST(ManifestTest, JavapagesMarks) {
  // Lines of the classic head end in CR LF, and that is part of the mark: the case below with the
  // same tags but bare line feeds is expected to be unmarked.
  const std::string classicHead = "<HTML>\r\n<HEAD>\r\n<TITLE>A.java</TITLE>\r\n</HEAD>\r\n";
  // Three kinds of start count as marked: the classic head followed by a body and a heading, a
  // generator tag that names javapage, and a style comment that opens with its name. The near
  // misses change one thing each, such as a paragraph in place of the heading, a line end inside
  // the title or another META tag.
  const struct {
    std::string start;
    bool marked;
  } cases[] = {
      {classicHead + "<BODY >\r\n<CENTER><H1>A.java</H1></CENTER>\r\n<SCRIPT", true},
      {classicHead + "<BODY BACKGROUND=\"bg.gif\">\r\n<H1>com/x</H1>\r\n<UL>", true},
      {"<HTML>\r\n<HEAD>\r\n<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; "
       "charset=utf-8\">\r\n<TITLE>site</TITLE>\r\n</HEAD>\r\n<BODY >\r\n<H1>site</H1>\r\n",
       true},
      {"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<meta "
       "name=\"generator\" content=\"javapage 1.2.0\">\n",
       true},
      {"/* javapage 1.2.0: the site's stylesheet */\n:root {}\n", true},
      // Not javapage's: written by hand, or like a page but not one.
      {"<html>my own</html>\n", false},
      {"", false},
      {"<HTML>\n<HEAD>\n<TITLE>A.java</TITLE>\n</HEAD>\n<BODY >\n<H1>A.java</H1>\n", false},
      {classicHead + "<BODY >\r\n<P>mine</P>\r\n", false},
      {"<HTML>\r\n<HEAD>\r\n<TITLE>a\nb</TITLE>\r\n</HEAD>\r\n<BODY >\r\n<H1>", false},
      {"<HTML>\r\n<HEAD>\r\n<META NAME=\"x\">\r\n<TITLE>t</TITLE>\r\n</HEAD>\r\n<BODY >\r\n<H1>",
       false},
      {"<meta name=\"generator\" content=\"other 1.0\">", false},
      {"/* mine */\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CarriesMark(c.start), c.marked) << c.start;
  }
}

// A file of the tree other than a page or index (a stylesheet, say):
// written over javapage's own file only, never through a link.
TEST(WriteTreeFileTest, ReplacesOnlyJavapagesFiles) {
  namespace fs = std::filesystem;
  testing::ScratchDir scratch("javapage-manifest");
  const std::string out = scratch.path().string();
  // A file that cannot be opened reads as an empty string, which differs from each text expected
  // below.
  const auto read = [&](const std::string& path) {
    std::ifstream in(scratch.path() / path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  std::vector<std::string> lines;
  const ReportFn report = [&lines](const std::string& line) { lines.push_back(line); };
  std::vector<WrittenFile> written;
  // The comment at the start is what marks the file as javapage's, so the second write below may
  // replace the first.
  const std::string css = "/* javapage 1.2.0 */\n.k { color: blue }\n";
  // Nothing in this test makes the style folder beforehand, so the call has to create it.
  EXPECT_TRUE(WriteTreeFile(out, "style/javapage.css", css, nullptr, report, &written));
  EXPECT_TRUE(WriteTreeFile(out, "style/javapage.css", css + "\n", nullptr, report, &written));
  EXPECT_EQ(read("style/javapage.css"), css + "\n");  // marked: replaced
  // Both writes are listed, though they went to one path; the second carries the digest of the new
  // text.
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1].path, "style/javapage.css");
  EXPECT_EQ(written[1].digest, Digest::Of(css + "\n"));
  EXPECT_EQ(lines, std::vector<std::string>{});

  scratch.Write("mine.css", "p { color: red }\n");
  // The link leads to a folder of the same tree, and the file behind it is marked. Only the link
  // itself can therefore be the reason to refuse.
  fs::create_directory_symlink(scratch.path() / "style", scratch.path() / "link");
  EXPECT_FALSE(WriteTreeFile(out, "mine.css", css, nullptr, report));
  EXPECT_FALSE(WriteTreeFile(out, "link/javapage.css", css, nullptr, report));
  EXPECT_EQ(read("mine.css"), "p { color: red }\n");
  // The text refused above lacks the extra line end, so a write through the link would show here.
  EXPECT_EQ(read("style/javapage.css"), css + "\n");
  // One line for each refusal, in the order of the calls. The second names the link, not the file
  // that was asked for beyond it.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "javapage: '" + out + "/mine.css': not written by javapage: kept",
                       "javapage: '" + out + "/link': is a symbolic link: not written through",
                   }));
}

}  // namespace
}  // namespace javapage
