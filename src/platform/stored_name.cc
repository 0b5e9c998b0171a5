#include "platform/stored_name.h"

#include "util/ascii.h"

namespace javapage::platform {

std::string StoredNameFrom(const std::string& path, const ListDirectory& list) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty()) return name;
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);

  const auto entries = list(dir);
  if (!entries) return name;
  const std::string* folded = nullptr;
  int foldedMatches = 0;
  for (const std::string& entry : *entries) {
    if (entry == name) return name;
    if (EqualIgnoringAsciiCase(entry, name)) {
      folded = &entry;
      ++foldedMatches;
    }
  }
  return foldedMatches == 1 ? *folded : name;
}

}  // namespace javapage::platform
