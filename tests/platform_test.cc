// The file system seam on the real disk, the same cases on every system:
// built into the unit tests, and for Windows run under Wine as well.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace javapage::platform {
namespace {

namespace fs = std::filesystem;

class PlatformTest : public ::testing::Test {
 public:
  void SetUp() override {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("javapage-platform-" + std::to_string(std::random_device()()) + "-" + test->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

TEST_F(PlatformTest, PathRoots) {
#ifdef _WIN32
  const std::pair<const char*, std::size_t> cases[] = {
      {"C:\\src\\A.java", 3},
      {"c:/src", 3},
      {"C:src", 2},
      {"C:", 2},
      {"\\src", 1},
      {"/src", 1},
      {"src\\A", 0},
      {"1:src", 0},
      {"\\\\srv\\share\\A", 12},
      {"//srv/share", 11},
      {"\\\\srv", 5},
      {"\\\\?\\C:\\A", 7},
      {"", 0},
  };
  EXPECT_TRUE(IsPathSeparator('\\'));
#else
  const std::pair<const char*, std::size_t> cases[] = {
      {"/src/A.java", 1}, {"src/A.java", 0}, {"\\src", 0}, {"C:/src", 0}, {"", 0},
  };
  EXPECT_FALSE(IsPathSeparator('\\'));
#endif
  EXPECT_TRUE(IsPathSeparator('/'));
  for (const auto& [path, length] : cases) EXPECT_EQ(RootLength(path), length) << path;

  const std::string current = CurrentDirectory();
  EXPECT_GT(RootLength(current), 0u) << current;
  EXPECT_TRUE(IsDirectory(current)) << current;
}

TEST_F(PlatformTest, ListingGivesStoredNamesAndKinds) {
  Write("Mixed.JAVA", "");
  Write("notes.txt", "x");
  fs::create_directory(dir / "Sub");
  std::map<std::string, DirEntry::Kind> listed;
  int error = 0;
  EXPECT_TRUE(VisitDirectory(
      dir.string(),
      [&](const DirEntry& entry) {
        listed.emplace(entry.name, entry.kind);
        return true;
      },
      error));
  const std::map<std::string, DirEntry::Kind> expected = {
      {"Mixed.JAVA", DirEntry::Kind::FILE},
      {"notes.txt", DirEntry::Kind::FILE},
      {"Sub", DirEntry::Kind::DIRECTORY},
  };
  EXPECT_EQ(listed, expected);

  int visits = 0;
  EXPECT_TRUE(VisitDirectory(
      dir.string(), [&](const DirEntry&) { return ++visits < 2; }, error));
  EXPECT_EQ(visits, 2);  // stopped when asked

  for (const std::string& missing : {Path("missing"), Path("notes.txt")}) {
    error = 0;
    EXPECT_FALSE(VisitDirectory(
        missing, [](const DirEntry&) { return true; }, error))
        << missing;
    EXPECT_NE(error, 0) << missing;
  }
}

TEST_F(PlatformTest, MakeDirectory) {
  int error = 0;
  EXPECT_TRUE(MakeDirectory(Path("new"), error));
  EXPECT_TRUE(MakeDirectory(Path("new"), error));  // there already: fine
  EXPECT_TRUE(IsDirectory(Path("new")));
  Write("file", "");
  EXPECT_FALSE(MakeDirectory(Path("file"), error));
  EXPECT_FALSE(IsDirectory(Path("file")));
  error = 0;
  EXPECT_FALSE(MakeDirectory(Path("none/deeper"), error));
  EXPECT_NE(error, 0);
}

TEST_F(PlatformTest, NewFileReplacesItsNameWholeOrLeavesNothing) {
  Write("page.html", "old");
  {
    NewFile page;
    ASSERT_TRUE(page.Create(Path("page.html")));
    EXPECT_TRUE(page.Write("new "));
    EXPECT_TRUE(page.Write("page"));
    EXPECT_EQ(Read("page.html"), "old");  // the name holds the old file until Commit
    EXPECT_EQ(Names().size(), 2u);        // and the temporary file sits beside it
    EXPECT_TRUE(page.Commit());
  }
  EXPECT_EQ(Read("page.html"), "new page");
  {
    NewFile discarded;
    ASSERT_TRUE(discarded.Create(Path("page.html")));
    EXPECT_TRUE(discarded.Write("never seen"));
    NewFile destroyed;
    ASSERT_TRUE(destroyed.Create(Path("other.html")));
    discarded.Discard();
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"page.html"});
  EXPECT_EQ(Read("page.html"), "new page");

  NewFile nowhere;
  EXPECT_FALSE(nowhere.Create(Path("missing/page.html")));
  EXPECT_NE(nowhere.error(), 0);

  // In a folder the file may have no name until Commit (where the system
  // can): a free name is given to it, a taken one replaced whole.
  TreeFolder folder;
  ASSERT_TRUE(folder.Open(dir.string(), "", false));
  for (const char* name : {"fresh.html", "page.html"}) {
    SCOPED_TRACE(name);
    NewFile file;
    ASSERT_TRUE(file.Create(folder, name));
    EXPECT_TRUE(file.Write(std::string("in folder ") + name));
    EXPECT_EQ(Read("page.html"), "new page");  // until Commit
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Read(name), std::string("in folder ") + name);
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"fresh.html", "page.html"}));
}

// A staged folder shows none of its files until it is put in place whole;
// a file filled in it and then discarded is not among them, nor is one of
// a staged folder whose name was taken meanwhile. Windows stages none.
TEST_F(PlatformTest, AStagedFolderAppearsWholeOrNotAtAll) {
  TreeFolder top;
  ASSERT_TRUE(top.Open(dir.string(), "", false));
  StagedFolder staged;
#ifdef _WIN32
  EXPECT_FALSE(staged.Create(top, "uses"));
  EXPECT_EQ(Names(), std::vector<std::string>{});
#else
  ASSERT_TRUE(staged.Create(top, "uses"));
  EXPECT_TRUE(staged.MakeEmpty("filled.html"));
  EXPECT_TRUE(staged.MakeEmpty("failed.html"));
  EXPECT_FALSE(staged.MakeEmpty("filled.html"));  // made already
  NewFile filled, failed, made;
  ASSERT_TRUE(filled.Fill(staged.folder(), "filled.html"));
  EXPECT_TRUE(filled.Write("filled in place"));
  EXPECT_TRUE(filled.Commit());
  ASSERT_TRUE(failed.Fill(staged.folder(), "failed.html"));
  EXPECT_TRUE(failed.Write("half"));
  failed.Discard();
  EXPECT_FALSE(NewFile().Fill(staged.folder(), "never-made.html"));
  ASSERT_TRUE(made.Create(staged.folder(), "made.html"));
  EXPECT_TRUE(made.Write("made at the end"));
  EXPECT_TRUE(made.Commit());
  ASSERT_EQ(Names().size(), 1u);
  EXPECT_TRUE(Names()[0].starts_with(".javapage-")) << Names()[0];

  int error = 0;
  bool exists = false;
  ASSERT_TRUE(staged.Commit(error, exists));
  staged.Discard();  // committed: nothing to remove
  EXPECT_EQ(Names(), std::vector<std::string>{"uses"});
  EXPECT_EQ(Read("uses/filled.html"), "filled in place");
  EXPECT_EQ(Read("uses/made.html"), "made at the end");
  EXPECT_FALSE(fs::exists(dir / "uses" / "failed.html"));

  StagedFolder late;
  ASSERT_TRUE(late.Create(top, "uses"));
  EXPECT_TRUE(late.MakeEmpty("filled.html"));
  EXPECT_FALSE(late.Commit(error, exists));
  EXPECT_TRUE(exists);
  late.Discard();
  EXPECT_EQ(Names(), std::vector<std::string>{"uses"});
  EXPECT_EQ(Read("uses/filled.html"), "filled in place");
#endif
}

// A tree's folders are made and opened below the root one component at a
// time, and what is made in them stays in them; no component below the
// root is a link, and no file is read through one.
TEST_F(PlatformTest, TreeFoldersAndTheirFilesNeverGoThroughALink) {
  const std::string root = dir.string();
  TreeFolder folder;
  ASSERT_TRUE(folder.Open(root, "a/b", true));
  EXPECT_TRUE(folder.made());
  EXPECT_EQ(folder.path(), root + "/a/b/");
  ASSERT_TRUE(folder.Open(root, "a//b/", true));
  EXPECT_FALSE(folder.made());  // there already
  {
    NewFile file;
    ASSERT_TRUE(file.Create(folder, "page.html"));
    EXPECT_TRUE(file.Write("new "));
    EXPECT_TRUE(file.Write("page"));
    EXPECT_EQ(file.digest(), Digest::Of("new page"));
    EXPECT_EQ(file.size(), 8u);
    EXPECT_TRUE(file.Commit());
    NewFile discarded;
    ASSERT_TRUE(discarded.Create(folder, "other.html"));
  }
  EXPECT_EQ(Read("a/b/page.html"), "new page");
  EXPECT_EQ(KindIn(folder, "page.html"), EntryKind::FILE);
  EXPECT_EQ(KindIn(folder, "other.html"), EntryKind::NONE);  // nor its temporary file:
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "a" / "b"), fs::directory_iterator()), 1);
  std::string read;
  int error = 0;
  EXPECT_TRUE(ReadFileIn(
      folder, "page.html", [&read](std::string_view data) { read += data; }, error));
  EXPECT_EQ(read, "new page");
  EXPECT_FALSE(ReadFileIn(
      folder, "none", [](std::string_view) {}, error));

  TreeFolder top;
  ASSERT_TRUE(top.Open(root, "", false));
  EXPECT_EQ(KindIn(top, "a"), EntryKind::DIRECTORY);
  Write("a/file", "");
  TreeFolder blocked;
  EXPECT_FALSE(blocked.Open(root, "a/file/c", true));
  EXPECT_EQ(blocked.failedPath(), root + "/a/file");
  EXPECT_NE(blocked.error(), 0);
  EXPECT_FALSE(blocked.Open(root, "none/c", false));
  EXPECT_EQ(blocked.failedPath(), root + "/none");

  ASSERT_TRUE(folder.Open(root, "a", false));
  fs::create_directory(dir / "a" / "empty");
  EXPECT_TRUE(RemoveEmptyFolderIn(folder, "empty"));
  EXPECT_FALSE(RemoveEmptyFolderIn(folder, "b"));  // not empty
  EXPECT_EQ(KindIn(folder, "b"), EntryKind::DIRECTORY);

#ifndef _WIN32
  // A link below the root is refused wherever it stands; the root itself
  // may be one.
  fs::create_directory_symlink(dir / "a", dir / "link");
  TreeFolder linked;
  EXPECT_FALSE(linked.Open(root, "link/b", true));
  EXPECT_EQ(linked.error(), FAILED_LINK);
  EXPECT_EQ(linked.failedPath(), root + "/link");
  EXPECT_TRUE(linked.Open(root + "/link", "b", false));
  fs::create_symlink(dir / "a" / "b" / "page.html", dir / "a" / "b" / "alias.html");
  EXPECT_EQ(KindIn(linked, "alias.html"), EntryKind::LINK);
  EXPECT_FALSE(ReadFileIn(
      linked, "alias.html", [](std::string_view) {}, error));
  EXPECT_EQ(error, FAILED_LINK);
  EXPECT_FALSE(RemoveEmptyFolderIn(top, "link"));

  // A folder swapped for a link once open: what is made in it still lands
  // in it, not where the link leads.
  fs::create_directories(dir / "victim");
  ASSERT_TRUE(folder.Open(root, "a/b", false));
  fs::rename(dir / "a" / "b", dir / "a" / "moved");
  fs::create_directory_symlink(dir / "victim", dir / "a" / "b");
  NewFile late;
  ASSERT_TRUE(late.Create(folder, "late.html"));
  EXPECT_TRUE(late.Write("late"));
  EXPECT_TRUE(late.Commit());
  EXPECT_EQ(Read("a/moved/late.html"), "late");
  EXPECT_TRUE(fs::is_empty(dir / "victim"));
  EXPECT_FALSE(linked.Open(root, "a/b", false));
  EXPECT_EQ(linked.error(), FAILED_LINK);
#endif
}

TEST_F(PlatformTest, ErrorTextHasNoLineEnd) {
  Source source;
  ASSERT_FALSE(source.Open(Path("Missing.java")));
  for (const int code : {source.error(), FAILED_DIRECTORY, FAILED_HELD}) {
    const std::string text = ErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
  EXPECT_FALSE(source.Open(dir.string()));
  EXPECT_EQ(source.error(), FAILED_DIRECTORY);
  EXPECT_GE(UsableCores(), 1u);
}

// True when RemoveTemporaryFiles, called with files open, leaves only the
// committed ones and refuses what comes after.
bool RemovalEndsEveryFileNotCommitted(const PlatformTest& test) {
  test.Write("page.html", "old");
  NewFile open, written, committed;
  const bool created = open.Create(test.Path("page.html")) &&
                       written.Create(test.Path("page.html")) && written.Write("half") &&
                       committed.Create(test.Path("done.html")) && committed.Commit();
  TreeFolder folder;
  NewFile inFolder, newInFolder;
  const bool inFolderCreated = folder.Open(test.dir.string(), "", false) &&
                               inFolder.Create(folder, "page.html") && inFolder.Write("half") &&
                               newInFolder.Create(folder, "new.html");
  StagedFolder staged;
  const bool stagedMade = !staged.Create(folder, "uses") || staged.MakeEmpty("a.html");
  RemoveTemporaryFiles();  // with `open`, `written` and those in the folder still open
  int error = 0;
  bool exists = false;
  const bool refused = !written.Commit() && !NewFile().Create(test.Path("later.html")) &&
                       !inFolder.Commit() && !newInFolder.Commit() &&
                       !NewFile().Create(folder, "later.html") && !staged.MakeEmpty("b.html") &&
                       !staged.Commit(error, exists);
  open.Discard();
  return created && inFolderCreated && stagedMade && refused &&
         test.Names() == std::vector<std::string>{"done.html", "page.html"} &&
         test.Read("page.html") == "old";
}

// In a process of its own: afterwards no file can be created.
TEST_F(PlatformTest, RemoveTemporaryFilesEndsEveryFileNotCommitted) {
  EXPECT_EXIT(std::exit(RemovalEndsEveryFileNotCommitted(*this) ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

// What a path names, and where it leads with its "." and ".." resolved:
// the walk's rule for links rests on these.
TEST_F(PlatformTest, KindOfAndRealPath) {
  Write("A.java", "class A {}\n");
  fs::create_directories(dir / "sub");
  int error = 0;
  EXPECT_EQ(KindOf(Path("A.java"), error), PathKind::FILE);
  EXPECT_EQ(KindOf(Path("sub"), error), PathKind::DIRECTORY);
  EXPECT_EQ(KindOf(Path("missing"), error), PathKind::MISSING);
  EXPECT_NE(error, 0);

  std::string direct, roundabout, folder;
  ASSERT_TRUE(RealPath(Path("A.java"), direct));
  ASSERT_TRUE(RealPath(Path("sub/../A.java"), roundabout));
  ASSERT_TRUE(RealPath(Path("sub"), folder));
  EXPECT_EQ(direct, roundabout);
  EXPECT_GT(RootLength(direct), 0u) << direct;
  EXPECT_EQ(direct.substr(direct.find_last_of("/\\") + 1), "A.java");
  EXPECT_EQ(folder.substr(0, direct.find_last_of("/\\")),
            direct.substr(0, direct.find_last_of("/\\")));
  EXPECT_FALSE(RealPath(Path("missing"), direct));
}

// Temporary files of runs that no longer run go; other files stay.
TEST_F(PlatformTest, StaleTemporaryFilesGo) {
  Write(".javapage-0-1.tmp", "of no process");
  Write(".javapage-4294967295-2.tmp", "of no process");
  Write(".javapage-0-x.tmp", "not a name a run gives");
  Write("A.java.html", "a page");
  // A staged folder of no process, with what it holds.
  fs::create_directories(dir / ".javapage-0-3.tmp");
  Write(".javapage-0-3.tmp/A.html", "a uses page");
  Write(".javapage-0-3.tmp/B.html", "");
#ifndef _WIN32
  // A link in it goes, not what it leads to.
  fs::create_symlink("../A.java.html", dir / ".javapage-0-3.tmp" / "link.html");
#endif
  RemoveStaleTemporaryFiles(dir.string());
  EXPECT_EQ(Names(), (std::vector<std::string>{".javapage-0-x.tmp", "A.java.html"}));
  EXPECT_EQ(Read("A.java.html"), "a page");
}

}  // namespace
}  // namespace javapage::platform
