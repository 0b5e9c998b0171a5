#include "tree/paths.h"

#include <algorithm>

#include "platform/platform.h"
#include "util/digest.h"

namespace javapage {
namespace {

constexpr std::string_view HEX = "0123456789abcdef";
constexpr std::string_view UP = "../";

}  // namespace

std::string_view FolderOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
}

std::string_view LastOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty()) path += '/';
  path += name;
  return path;
}

std::size_t DepthOf(std::string_view folder) {
  return folder.empty()
             ? 0
             : 1 + static_cast<std::size_t>(std::count(folder.begin(), folder.end(), '/'));
}

std::string UpToTop(std::string_view path) {
  std::string up;
  for (const char c : path) {
    if (c == '/') up += UP;
  }
  return up;
}

std::string UpFromFolder(std::string_view folder) {
  return folder.empty() ? std::string() : std::string(UP) + UpToTop(folder);
}

std::string PagePathOf(std::string_view sourcePath) {
  const std::string_view name = LastOf(sourcePath);
  if (name.size() + PAGE_SUFFIX.size() <= NAME_MAX_BYTES) {
    std::string page(sourcePath);
    page += PAGE_SUFFIX;
    return page;
  }
  return InFolder(FolderOf(sourcePath), BoundedName(name, PAGE_SUFFIX));
}

std::string_view SourcePathOf(std::string_view pagePath) {
  if (pagePath.ends_with(PAGE_SUFFIX)) pagePath.remove_suffix(PAGE_SUFFIX.size());
  return pagePath;
}

bool StaysBelowTop(std::string_view path) {
  if (path.empty() || platform::RootLength(path) > 0) return false;
  for (std::size_t start = 0;;) {
    const std::size_t slash = path.find('/', start);
    const std::string_view part = path.substr(start, slash - start);
    if (part.empty() || part == "." || part == ".." || part.find('\0') != part.npos) return false;
    if (std::any_of(part.begin(), part.end(), platform::IsPathSeparator)) return false;
#ifdef _WIN32
    if (part.find(':') != part.npos) return false;
#endif
    if (slash == path.npos) return true;
    start = slash + 1;
  }
}

std::optional<TreePath> ToTreePath(std::string_view path) {
  if (!StaysBelowTop(path)) return std::nullopt;
  return TreePath{FolderOf(path), LastOf(path)};
}

bool IsFileName(std::string_view name) {
  return name.find('/') == name.npos && StaysBelowTop(name);
}

std::string LeavesTopLine(std::string_view shown) {
  return "javapage: '" + std::string(shown) + "': would leave the output folder: not written";
}

std::string BoundedName(std::string_view name, std::string_view suffix) {
  if (name.size() + suffix.size() <= NAME_MAX_BYTES) {
    std::string bounded(name);
    bounded += suffix;
    return bounded;
  }
  Digest digest;
  digest.Add(name);
  const std::uint64_t value = digest.Value();
  constexpr std::size_t MARK = 1 + 16;  // '~' and the digest's digits
  std::size_t keep = NAME_MAX_BYTES - std::min(NAME_MAX_BYTES, MARK + suffix.size());
  // Not within a UTF-8 sequence: back to the byte that starts one.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
    --keep;
  // Only the start is copied: a copy of the whole name cut down would keep
  // the whole name's room.
  std::string bounded(name.substr(0, std::min(keep, name.size())));
  bounded += '~';
  for (int shift = 60; shift >= 0; shift -= 4) bounded += HEX[(value >> shift) & 0xF];
  bounded += suffix;
  return bounded;
}

std::string_view TrimSeparators(std::string_view dir) {
  const std::size_t keep = std::max<std::size_t>(1, platform::RootLength(dir));
  while (dir.size() > keep && platform::IsPathSeparator(dir.back())) dir.remove_suffix(1);
  return dir;
}

std::size_t NameStart(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && !platform::IsPathSeparator(path[start - 1])) --start;
  return start;
}

std::string PathBelow(std::string_view dir, std::string_view rel) {
  dir = TrimSeparators(dir);
  if (dir == ".") return std::string(rel);
  std::string path(dir);
  if (!platform::IsPathSeparator(path.back())) path += '/';
  path += rel;
  return path;
}

std::string ShownPath(std::string_view dir, std::string_view rel) {
  std::string path(dir);
  if (!path.empty() && !platform::IsPathSeparator(path.back())) path += '/';
  path += rel;
  return path;
}

std::string FolderName(std::string_view dir) {
  dir = TrimSeparators(dir);
  const std::size_t start = NameStart(dir);
  return std::string(start == dir.size() ? dir : dir.substr(start));
}

}  // namespace javapage
