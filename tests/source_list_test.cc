#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree/source_list.h"

namespace javapage {
namespace {

// Each source comes back as added, whether its page path shares its path's
// text or not, across many blocks, and after some are dropped.
TEST(SourceListTest, GivesBackEverySourceAsAdded) {
  struct Source {
    std::string path, pagePath;
    bool named;
  };
  const std::vector<Source> kinds = {
      {"src/com/x/A.java", "com/x/A.java.html", false},  // walked: shared text
      {"A.java", "A.java.html", true},                   // the whole path
      {"./a//B.java", "a/B.java.html", true},            // not the path's end
      {"/elsewhere/C.java", "C.java.html", true},
      {"x", "y", true},  // shorter than ".html"
      {"", ".html", false},
      {std::string(100000, 'p') + ".java", std::string(100000, 'p') + ".java.html", false},
  };
  std::vector<Source> added;
  SourceList list;
  for (int round = 0; round < 3000; ++round) {
    Source source = kinds[round % kinds.size()];
    source.path += std::to_string(round);
    if (source.pagePath.ends_with(".html")) {
      source.pagePath.insert(source.pagePath.size() - 5, std::to_string(round));
    }
    list.Add(source.path, source.pagePath, source.named);
    added.push_back(source);
  }
  std::vector<bool> dropped(added.size());
  for (std::size_t i = 0; i < added.size(); i += 3) dropped[i] = true;
  list.Drop(dropped);

  ASSERT_EQ(list.size(), added.size() - (added.size() + 2) / 3);
  for (std::size_t i = 0, k = 0; i < added.size(); ++i) {
    if (dropped[i]) continue;
    EXPECT_EQ(list.path(k), added[i].path) << i;
    EXPECT_EQ(list.pagePath(k), added[i].pagePath) << i;
    EXPECT_EQ(list.named(k), added[i].named) << i;
    ++k;
  }
}

}  // namespace
}  // namespace javapage
