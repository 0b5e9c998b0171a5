// Choosing the title from the directory's stored name.
#include "platform/stored_name.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace javapage::platform {
namespace {

TEST(StoredNameTest, ChoosesTheStoredEntry) {
  const std::map<std::string, std::vector<std::string>> disk = {
      {".", {"Hello.JAVA", "other.java"}},
      {"src/app", {"Main.java", "main.java", "Util.java"}},
      {"/", {"Root.java"}},
  };
  const ListDirectory list = [&](const std::string& dir, const VisitEntry& visit) {
    const auto found = disk.find(dir);
    if (found == disk.end()) return false;
    for (const std::string& entry : found->second) {
      if (!visit(entry)) break;
    }
    return true;
  };
  const std::pair<const char*, const char*> cases[] = {
      {"Hello.JAVA", "Hello.JAVA"},        // as typed
      {"hello.java", "Hello.JAVA"},        // another letter case: the stored one
      {"./HELLO.java", "Hello.JAVA"},      // directory part dropped
      {"src/app/Util.java", "Util.java"},  // directory part dropped
      {"src/app/util.JAVA", "Util.java"},  // the single folded match
      {"src/app/main.java", "main.java"},  // exact match wins over others
      {"src/app/MAIN.java", "MAIN.java"},  // two folded matches: as typed
      {"src/app/Gone.java", "Gone.java"},  // no entry: as typed
      {"nolist/Dev.java", "Dev.java"},     // unlistable directory: as typed
      {"/root.java", "Root.java"},         // parent is the root
      {"dir/", ""},                        // no last component
  };
  for (const auto& [path, title] : cases) EXPECT_EQ(StoredNameFrom(path, list), title) << path;
}

TEST(StoredNameTest, OnlyAsciiLettersFold) {
  const ListDirectory list = [](const std::string&, const VisitEntry& visit) {
    visit("\xC9t\xE9.java");
    return true;
  };
  EXPECT_EQ(StoredNameFrom("\xE9T\xE9.java", list), "\xE9T\xE9.java");
  EXPECT_EQ(StoredNameFrom("\xC9T\xE9.JAVA", list), "\xC9t\xE9.java");
}

}  // namespace
}  // namespace javapage::platform
