/*
 * Settles the case of a path's last component in one pass over its directory's entries; when
 * nothing is listed, it stays as typed.
 */
#include "platform/stored_name.h"

#include "util/ascii.h"

namespace javapage::platform {

std::string StoredNameFrom(const std::string& path, const ListDirectory& list) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return name;
  // For `/A.java` the slash is at 0, and substr would give an empty folder.
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);

  bool exact = false;
  std::string folded;
  int foldedMatches = 0;
  list(dir, [&](std::string_view entry) {
    if (entry == name) {
      exact = true;
      return false;
    }
    // Counting goes on past the first match, since two candidates mean the typed name is kept.
    if (EqualIgnoringAsciiCase(entry, name) && ++foldedMatches == 1) folded = entry;
    return true;
  });
  if (exact) return name;
  return foldedMatches == 1 ? folded : name;
}

}  // namespace javapage::platform
