#include "tree/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace javapage {
namespace {

// A path to write is taken only when it stays below the output folder and
// names a file there.
TEST(PathsTest, TakesOnlyPathsThatStayBelowTheTop) {
  const struct {
    std::string path;
    bool taken;
    std::string folder{}, name{};
  } cases[] = {
      {"A.java.html", true, "", "A.java.html"},
      {"a/b/A.java.html", true, "a/b", "A.java.html"},
      {"uses/p.A.html", true, "uses", "p.A.html"},
      {"..a/b..", true, "..a", "b.."},
      {"", false},
      {"/etc/passwd", false},
      {"../x.html", false},
      {"uses/../../other/index.html", false},
      {"a/./b.html", false},
      {"a//b.html", false},
      {"a/", false},
      {"a/..", false},
      {std::string("a\0b.html", 8), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<TreePath> to = ToTreePath(c.path);
    ASSERT_EQ(to.has_value(), c.taken);
    EXPECT_EQ(StaysBelowTop(c.path), c.taken);
    if (!to) continue;
    EXPECT_EQ(to->folder, c.folder);
    EXPECT_EQ(to->name, c.name);
  }
  EXPECT_TRUE(IsFileName("p.A.html"));
  EXPECT_FALSE(IsFileName("p/A.html"));
  EXPECT_FALSE(IsFileName(".."));
}

TEST(PathsTest, LeadsUpToTheTop) {
  const struct {
    std::string path, fromFile, fromFolder;
  } cases[] = {
      {"", "", ""},
      {"A.java.html", "", "../"},
      {"a/b/A.java.html", "../../", "../../../"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpToTop(c.path), c.fromFile) << c.path;
    EXPECT_EQ(UpFromFolder(c.path), c.fromFolder) << c.path;
  }
  EXPECT_EQ(FolderOf("a/b/C.html"), "a/b");
  EXPECT_EQ(FolderOf("C.html"), "");
  EXPECT_EQ(LastOf("a/b/C.html"), "C.html");
  EXPECT_EQ(InFolder("", "C.html"), "C.html");
  EXPECT_EQ(InFolder("a/b", "C.html"), "a/b/C.html");
  EXPECT_EQ(SourcePathOf("a/C.java.html"), "a/C.java");
}

// A name that fits stays; a longer one is cut to the bound, whole UTF-8
// sequences kept, and told apart from another of the same start.
TEST(PathsTest, BoundsANameToWhatAFileSystemHolds) {
  EXPECT_EQ(BoundedName("p.A", ".html"), "p.A.html");
  const std::string fits(NAME_MAX_BYTES - 5, 'a');
  EXPECT_EQ(BoundedName(fits, ".html"), fits + ".html");
  const std::string longer(NAME_MAX_BYTES, 'a');
  const std::string bounded = BoundedName(longer, ".html");
  EXPECT_EQ(bounded.size(), NAME_MAX_BYTES);
  EXPECT_TRUE(bounded.starts_with(std::string(200, 'a')));
  EXPECT_TRUE(bounded.ends_with(".html"));
  EXPECT_EQ(bounded, BoundedName(longer, ".html"));
  EXPECT_NE(bounded, BoundedName(longer + "b", ".html"));
  // Two-byte sequences across the cut: none is split.
  std::string accents;
  while (accents.size() < 300) accents += "\xC3\xA9";
  for (const std::string& start : {std::string(), std::string("x")}) {
    const std::string cut = BoundedName(start + accents, ".html");
    EXPECT_LE(cut.size(), NAME_MAX_BYTES);
    const std::string kept = cut.substr(0, cut.rfind('~'));
    EXPECT_EQ((kept.size() - start.size()) % 2, 0u) << kept.size();
  }
}

}  // namespace
}  // namespace javapage
