// The files and the folder of its own that javapage writes at the top of a
// tree, beside the pages, and the names they take in one tree.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace javapage {

/// A file (or folder) of javapage's own at the top of a tree.
enum class OwnFile : std::size_t { STYLESHEET, SCRIPT, TYPES, TYPES_FOLDER, SEARCH_FOLDER, USES };

/// Their usual names, in the order of OwnFile: a new own file joins by a
/// line here and its name above.
inline constexpr std::array<std::string_view, 6> OWN_FILE_NAMES = {
    "javapage.css", "javapage.js", "types.html", "javapage-types", "javapage-search", "uses",
};

/// The names the own files take in one tree: each its usual name unless a
/// page or a folder of pages at the top of the tree has it in some letter
/// case (a source folder `uses`, a source named `types`); then the usual
/// name with "~2" (or "~3", on to the first that is free) before its
/// extension. The same pages give the same names, whatever their order.
/// A name is made of letters, dots, '~' and digits: a link as it stands.
class OwnFileNames {
 public:
  /// The usual names.
  OwnFileNames();

  /// The usual names, for files that know no tree's pages.
  static const OwnFileNames& Usual();

  /// Keeps the top of `pagePath` (a page's path below the top, '/'-
  /// separated) from the own files' names; Settle then chooses them.
  void Avoid(std::string_view pagePath);

  /// Chooses each name, away from every top Avoid was given.
  void Settle();

  const std::string& operator[](OwnFile file) const {
    return names_[static_cast<std::size_t>(file)];
  }

 private:
  std::array<std::string, OWN_FILE_NAMES.size()> names_;
  std::string taken_;  // the folded tops avoided, each ended by '/'
};

}  // namespace javapage
