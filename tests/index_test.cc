// The index pages of a published tree: their lines, their links, and the
// files WriteIndexes makes.
#include "tree/index.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/fault_injection.h"
#include "platform/platform.h"

namespace javapage {
namespace {

namespace fs = std::filesystem;
using testing::ScratchDir;
using testing::ReadFile;

// The lines a sink was given, each with its line end.
struct Captured {
  // The bytes are copied out of the view, so they stay valid whatever becomes of the writer's own
  // buffer. One element is one call of the sink, so the tests that compare `lines` also check that
  // each call brings exactly one line.
  std::vector<std::string> lines;
  // The lambda keeps `this`, so the Captured must outlive the writer and must not be moved or
  // copied while the writer is in use. The sink answers true to every call.
  LineWriter Writer() {
    return LineWriter([this](std::string_view data) {
      lines.emplace_back(data);
      return true;
    });
  }
};

std::vector<std::string> IndexLines(std::string_view folder,
                                    const std::vector<std::string>& subfolders,
                                    const std::vector<IndexedPage>& pages,
                                    const IndexOptions& options) {
  // WriteIndexPage takes pointers. These point into the caller's vector, which is not changed
  // during the call, and keep the caller's order, so any sorting seen in the output is
  // WriteIndexPage's own.
  std::vector<const IndexedPage*> listed;
  for (const IndexedPage& page : pages) listed.push_back(&page);
  Captured out;
  LineWriter writer = out.Writer();
  WriteIndexPage(writer, folder, subfolders, listed, options);
  return out.lines;
}

// The same page as one string, to compare with the bytes of a file on disk.
std::string IndexText(std::string_view folder, const std::vector<std::string>& subfolders,
                      const std::vector<IndexedPage>& pages, const IndexOptions& options) {
  std::string text;
  for (const std::string& line : IndexLines(folder, subfolders, pages, options)) text += line;
  return text;
}

// Every file below `dir`, '/'-separated, with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& dir) {
  // A map, so that two trees compare equal whatever order the directory walk gives. Only regular
  // files are entered: an empty folder, or a folder standing where a file is expected, leaves no
  // trace here and has to be checked separately.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), dir).generic_string()] = ReadFile(entry.path());
    }
  }
  return files;
}

// Writes each page's file as the workers would have, so that WriteIndexes
// finds the folders made and the pages in place.
void MakePages(const ScratchDir& scratch, const std::vector<IndexedPage>& pages) {
  // The fixed text "page" lets a later comparison notice a page that was overwritten, since no
  // index has those bytes.
  for (const IndexedPage& page : pages) scratch.Write(page.pagePath, "page");
}

// Collects what WriteIndexes reports.
struct Reports {
  std::vector<std::string> lines;
  // The function keeps `this`, so the Reports must stay in place for as long as the function may
  // be called. Messages are kept in the order they are reported.
  ReportFn Fn() {
    return [this](const std::string& message) { lines.push_back(message); };
  }
};

TEST(PercentEncodeTest, OnlyUnreservedBytesStay) {
  // The row of control and high bytes gives its length, 5, because it starts with a NUL, at which
  // a string made from the bare literal would end. Its bytes from 0x80 up also show a char taken
  // as signed: 0xFF must give %FF, not the digits of a negative number.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"A.java.html", "A.java.html"},
      {"azAZ09-._~", "azAZ09-._~"},
      {"a b", "a%20b"},
      {"#?%\"<>&", "%23%3F%25%22%3C%3E%26"},
      {"a/b\\c", "a%2Fb%5Cc"},  // a name holds no separator that survives
      {"+=;,:@!$'()*[]", "%2B%3D%3B%2C%3A%40%21%24%27%28%29%2A%5B%5D"},
      {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},  // UTF-8, byte by byte, upper-case hex
      {std::string("\x00\x1F\x7F\x80\xFF", 5), "%00%1F%7F%80%FF"},
  };
  for (const auto& [name, encoded] : cases) EXPECT_EQ(PercentEncode(name), encoded) << name;
}

// Folders and pages are both given out of order and must come out sorted, folders first. At the
// top the title is the one from the options and there is no ".." entry. An empty charset leaves
// out the META line, and an empty background leaves "<BODY >" with its space. A count of 1 reads
// "1 line", 3 reads "3 lines".
TEST(IndexPageTest, TopLinesExactly) {
  const std::vector<IndexedPage> pages = {
      {"Zeta.java.html", "Zeta.java", 3},
      {"Alpha.java.html", "Alpha.java", 1},
  };
  const std::vector<std::string> expected = {
      "<HTML>\r\n",
      "<HEAD>\r\n",
      "<TITLE>site</TITLE>\r\n",
      "</HEAD>\r\n",
      "<BODY >\r\n",
      "<H1>site</H1>\r\n",
      "<UL>\r\n",
      "<LI><A HREF=\"com/index.html\">com/</A>\r\n",
      "<LI><A HREF=\"org/index.html\">org/</A>\r\n",
      "<LI><A HREF=\"Alpha.java.html\">Alpha.java</A> (1 line)\r\n",
      "<LI><A HREF=\"Zeta.java.html\">Zeta.java</A> (3 lines)\r\n",
      "</UL>\r\n",
      "</BODY>\r\n",
      "</HTML>\r\n",
  };
  EXPECT_EQ(IndexLines("", {"org", "com"}, pages, {"site", "", ""}), expected);
}

// Below the top the folder's path replaces the title from the options, and ".." leads the list.
// The links are relative to the folder: the page com/x/A.java.html is linked as A.java.html. The
// background and charset, empty in the test above, are set here.
TEST(IndexPageTest, BelowTheTopLinesExactly) {
  const std::vector<std::string> expected = {
      "<HTML>\r\n",
      "<HEAD>\r\n",
      "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\r\n",
      "<TITLE>com/x</TITLE>\r\n",
      "</HEAD>\r\n",
      "<BODY BACKGROUND=\"paper.gif\">\r\n",
      "<H1>com/x</H1>\r\n",
      "<UL>\r\n",
      "<LI><A HREF=\"../index.html\">..</A>\r\n",
      "<LI><A HREF=\"A.java.html\">A.java</A> (120 lines)\r\n",
      "</UL>\r\n",
      "</BODY>\r\n",
      "</HTML>\r\n",
  };
  EXPECT_EQ(IndexLines("com/x", {}, {{"com/x/A.java.html", "A.java", 120}},
                       {"site", "paper.gif", "utf-8"}),
            expected);
}

TEST(IndexPageTest, AnEmptyTopHasNoList) {
  const std::vector<std::string> lines = IndexLines("", {}, {}, {"out", "", ""});
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "<UL>\r\n"), 0);
  EXPECT_EQ(lines[5], "<H1>out</H1>\r\n");
  // Three lines up to the title, then the end of the head, the body, the heading and two closing
  // lines make 8. The heading is therefore at index 5, with no list after it.
  EXPECT_EQ(lines.size(), 8u);
}

TEST(IndexPageTest, NamesInByteOrder) {
  const std::vector<IndexedPage> pages = {
      {"\xC3\xA9.java.html", "\xC3\xA9.java", 1},
      {"b.java.html", "b.java", 1},
      {"_.java.html", "_.java", 1},
      {"B.java.html", "B.java", 1},
  };
  const std::vector<std::string> lines =
      IndexLines("", {"z", "\xC3\xA9", "Z", "a b", "a"}, pages, {"t", "", ""});
  // Drops the 7 lines up to and including "<UL>" and the 3 from "</UL>" on, which leaves the 5
  // folders and 4 pages.
  const std::vector<std::string> listed(lines.begin() + 7, lines.end() - 3);
  // Bytes compare as unsigned values: Z (0x5A) comes before a (0x61), and 0xC3 after z (0x7A).
  // Among the pages, B (0x42), _ (0x5F) and b (0x62) follow in that order. A comparison that
  // ignored case or took char as signed would fail here.
  const std::vector<std::string> expected = {
      "<LI><A HREF=\"Z/index.html\">Z/</A>\r\n",
      "<LI><A HREF=\"a/index.html\">a/</A>\r\n",
      "<LI><A HREF=\"a%20b/index.html\">a b/</A>\r\n",
      "<LI><A HREF=\"z/index.html\">z/</A>\r\n",
      "<LI><A HREF=\"%C3%A9/index.html\">\xC3\xA9/</A>\r\n",
      "<LI><A HREF=\"B.java.html\">B.java</A> (1 line)\r\n",
      "<LI><A HREF=\"_.java.html\">_.java</A> (1 line)\r\n",
      "<LI><A HREF=\"b.java.html\">b.java</A> (1 line)\r\n",
      "<LI><A HREF=\"%C3%A9.java.html\">\xC3\xA9.java</A> (1 line)\r\n",
  };
  EXPECT_EQ(listed, expected);
}

// The same name is written in two ways: percent-encoded in the link and HTML-escaped in the text.
// A double quote becomes %22 in the first and &quot; in the second, while # and % are encoded only
// in the link, where they have a meaning of their own. The background is HTML-escaped but not
// percent-encoded.
TEST(IndexPageTest, HostileNamesShowAsTextAndStillLink) {
  const std::string page = "<img src=x onerror=alert(1)>&\"#?%.java";
  const std::vector<std::string> lines =
      IndexLines("a\"b/<i>&", {"x\" onclick=\"y"}, {{"a\"b/<i>&/" + page + ".html", page, 7}},
                 {"t", "x\" onload=\"z", ""});
  const std::vector<std::string> expected = {
      "<HTML>\r\n",
      "<HEAD>\r\n",
      "<TITLE>a&quot;b/&lt;i&gt;&amp;</TITLE>\r\n",
      "</HEAD>\r\n",
      "<BODY BACKGROUND=\"x&quot; onload=&quot;z\">\r\n",
      "<H1>a&quot;b/&lt;i&gt;&amp;</H1>\r\n",
      "<UL>\r\n",
      "<LI><A HREF=\"../index.html\">..</A>\r\n",
      "<LI><A HREF=\"x%22%20onclick%3D%22y/index.html\">x&quot; onclick=&quot;y/</A>\r\n",
      "<LI><A HREF=\"%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E%26%22%23%3F%25.java.html\">"
      "&lt;img src=x onerror=alert(1)&gt;&amp;&quot;#?%.java</A> (7 lines)\r\n",
      "</UL>\r\n",
      "</BODY>\r\n",
      "</HTML>\r\n",
  };
  EXPECT_EQ(lines, expected);
}

TEST(WriteIndexesTest, AnIndexInEveryFolderOfTheMirror) {
  // Listed in no useful order, and with com, deep and deep/a holding no page of their own, so that
  // their indexes can only come from the folders below them.
  const std::vector<IndexedPage> pages = {
      {"com/y z/C.java.html", "C.java", 30}, {"Top.java.html", "Top.java", 1},
      {"deep/a/b/D.java.html", "D.java", 4}, {"com/x/B.java.html", "B.java", 20},
      {"com/x/A.java.html", "A.java", 10},
  };
  // What each folder's index lists: its subfolders and its pages.
  const struct {
    std::string folder;
    std::vector<std::string> subfolders;
    std::vector<IndexedPage> pages;
  } expected[] = {
      {"", {"com", "deep"}, {pages[1]}},
      {"com", {"x", "y z"}, {}},
      {"com/x", {}, {pages[3], pages[4]}},
      {"com/y z", {}, {pages[0]}},
      {"deep", {"a"}, {}},
      {"deep/a", {"b"}, {}},
      {"deep/a/b", {}, {pages[2]}},
  };
  const IndexOptions options{"site", "", ""};
  ScratchDir scratch("javapage-index");
  MakePages(scratch, pages);
  Reports reports;
  EXPECT_TRUE(WriteIndexes(scratch.path().string(), pages, options, reports.Fn()));
  EXPECT_EQ(reports.lines, std::vector<std::string>{});

  // The whole tree expected: 5 pages and 7 indexes. The index texts come from IndexText, so this
  // test checks which indexes are made and what each lists, while the exact lines are left to the
  // IndexPageTest cases.
  std::map<std::string, std::string> files;
  for (const IndexedPage& page : pages) files[std::string(page.pagePath)] = "page";
  for (const auto& folder : expected) {
    files[folder.folder.empty() ? "index.html" : folder.folder + "/index.html"] =
        IndexText(folder.folder, folder.subfolders, folder.pages, options);
  }
  const std::map<std::string, std::string> written = FilesBelow(scratch.path());
  EXPECT_EQ(written, files);  // the indexes, the pages untouched, no temporary file

  // The same bytes whatever order the pages come in (and with the output
  // folder named with a trailing '/').
  std::vector<IndexedPage> reversed(pages.rbegin(), pages.rend());
  ScratchDir again("javapage-index");
  MakePages(again, reversed);
  EXPECT_TRUE(WriteIndexes(again.path().string() + "/", reversed, options, reports.Fn()));
  EXPECT_EQ(FilesBelow(again.path()), written);
}

// Whatever stands at an index's path stays. WriteIndexes then returns false and reports that one
// path, but still writes the indexes of the other folders.
TEST(WriteIndexesTest, AnIndexNeverReplacesAPageOrAFolder) {
  const struct {
    const char* label;
    std::vector<IndexedPage> pages;
    const char* folderOnDisk;  // made before the run, or null
    const char* inTheWay;
    std::vector<std::string> indexes;  // the indexes still written
  } cases[] = {
      {"a page at the top from a source named index",
       {{"index.html", "index", 2}, {"a/A.java.html", "A.java", 1}},
       nullptr,
       "index.html",
       {"a/index.html"}},
      {"a page below from a source named index",
       {{"a/index.html", "index", 2}, {"a/A.java.html", "A.java", 1}},
       nullptr,
       "a/index.html",
       {"index.html"}},
      {"a folder of this run named index.html",
       {{"index.html/A.java.html", "A.java", 1}},
       nullptr,
       "index.html",
       {"index.html/index.html"}},
      {"a folder from elsewhere named index.html",
       {{"a/A.java.html", "A.java", 1}},
       "a/index.html",
       "a/index.html",
       {"index.html"}},
  };
  for (const auto& c : cases) {
    ScratchDir scratch("javapage-index");
    MakePages(scratch, c.pages);
    if (c.folderOnDisk) fs::create_directories(scratch.path() / c.folderOnDisk);
    // Taken after the folder is made and before the run, so that the indexes are the only
    // difference to expect.
    const std::map<std::string, std::string> before = FilesBelow(scratch.path());
    Reports reports;
    EXPECT_FALSE(WriteIndexes(scratch.path().string(), c.pages, {"site", "", ""}, reports.Fn()))
        << c.label;
    EXPECT_EQ(reports.lines,
              std::vector<std::string>{"javapage: '" + scratch.path().string() + "/" + c.inTheWay +
                                       "' is in the way of an index page"})
        << c.label;

    std::map<std::string, std::string> after = FilesBelow(scratch.path());
    for (const std::string& index : c.indexes) {
      // rfind from position 0 tests for a prefix. If the index is missing, operator[] adds an
      // empty string, which fails the check instead of throwing.
      EXPECT_EQ(after[index].rfind("<HTML>\r\n", 0), 0u) << c.label << ": " << index;
      after.erase(index);
    }
    EXPECT_EQ(after, before) << c.label;  // every page as it was, nothing else
    // FilesBelow does not show an empty folder, so its survival is checked here.
    if (c.folderOnDisk) {
      EXPECT_TRUE(fs::is_directory(scratch.path() / c.folderOnDisk));
    }
  }
}

// Takes the identity of an unprivileged user while it lives, when the
// tests run as root (who may write into a read-only folder).
class Unprivileged {
 public:
  Unprivileged() {
    // seteuid changes only the effective id, which file access is checked against, so a process
    // started as root can take 0 back later. When the tests do not run as root nothing changes,
    // and active_ stays false.
    if (geteuid() == 0) active_ = seteuid(65534) == 0;
  }
  ~Unprivileged() {
    // If root cannot be taken back, the tests after this one would run as the wrong user, so the
    // process stops.
    if (active_ && seteuid(0) != 0) std::abort();
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;

 private:
  bool active_ = false;
};

TEST(WriteIndexesTest, AFolderThatCannotBeWrittenIsReported) {
  const std::vector<IndexedPage> pages = {
      {"A.java.html", "A.java", 1},
      {"ro/B.java.html", "B.java", 1},
      {"rw/C.java.html", "C.java", 1},
  };
  ScratchDir scratch("javapage-index");
  MakePages(scratch, pages);
  const fs::path top = scratch.path();
  // Root may have made these folders, so the unprivileged user needs write access for everyone to
  // put an index in them. "ro" keeps read and search only: its page can be seen, but no file can
  // be created beside it.
  fs::permissions(top, fs::perms::all);
  fs::permissions(top / "rw", fs::perms::all);
  fs::permissions(top / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
  Reports reports;
  bool written;
  {
    // Lives only for the call, because changing the modes back below needs the folder's owner or
    // root. `written` is declared outside the block to outlast it.
    Unprivileged user;
    written = WriteIndexes(top.string(), pages, {"site", "", ""}, reports.Fn());
  }
  fs::permissions(top / "ro", fs::perms::all);
  EXPECT_FALSE(written);
  // One report, for "ro" alone: the failure there must not keep the top and "rw" from getting
  // their indexes. The reason is taken from ErrorText, so the test does not depend on the system's
  // wording.
  EXPECT_EQ(reports.lines,
            std::vector<std::string>{
                "javapage: '" + top.string() +
                "/ro/index.html': cannot write the index page: " + platform::ErrorText(EACCES)});
  const std::map<std::string, std::string> files = FilesBelow(top);
  EXPECT_EQ(files.count("index.html"), 1u);
  EXPECT_EQ(files.count("rw/index.html"), 1u);
  EXPECT_EQ(files.count("ro/index.html"), 0u);
}

TEST(WriteIndexesTest, AFailedWriteOrRenameLeavesTheOldIndex) {
  const std::vector<IndexedPage> pages = {
      {"A.java.html", "A.java", 1},
      {"a/B.java.html", "B.java", 1},
  };
  // The first index written is a/index.html (the deepest come first); the
  // old one is javapage's (an index of 1.1).
  const std::string old =
      "<HTML>\r\n<HEAD>\r\n<TITLE>a</TITLE>\r\n</HEAD>\r\n<BODY >\r\n<H1>a</H1>\r\n";
  for (const platform::FaultPoint point :
       {platform::FaultPoint::WRITE, platform::FaultPoint::RENAME}) {
    ScratchDir scratch("javapage-index");
    MakePages(scratch, pages);
    scratch.Write("a/index.html", old);
    Reports reports;
    // Armed after the pages and the old index are in place and disarmed right after the call, so
    // that the fault falls inside WriteIndexes. The 1 picks the first write or rename, that of
    // a/index.html.
    platform::FaultInjector::Arm(point, 1);
    const bool written =
        WriteIndexes(scratch.path().string(), pages, {"site", "", ""}, reports.Fn());
    platform::FaultInjector::Disarm();
    EXPECT_FALSE(written);
    EXPECT_EQ(reports.lines,
              std::vector<std::string>{
                  "javapage: '" + scratch.path().string() +
                  "/a/index.html': cannot write the index page: " + platform::ErrorText(EIO)});
    std::map<std::string, std::string> files = FilesBelow(scratch.path());
    EXPECT_EQ(files["a/index.html"], old);
    // The fault hits one index only, and the top one is still written after it.
    EXPECT_EQ(files["index.html"].rfind("<HTML>\r\n", 0), 0u);
    // The two pages and the two indexes.
    EXPECT_EQ(files.size(), 4u);  // no temporary file left
  }
}

}  // namespace
}  // namespace javapage
