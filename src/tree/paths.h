// Every lexical rule of the paths a tree is made of, in one place: the
// folder and last component of a path below the output folder, the way up
// from a file to the top, the name of a file the file system can hold, and
// the check that a path javapage writes stays below the output folder.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace javapage {

/// The folder part of a '/'-separated path ("" when it has none).
std::string_view FolderOf(std::string_view path);

/// The last component of a '/'-separated path.
std::string_view LastOf(std::string_view path);

/// `name` in the '/'-separated folder `folder` ("" the top): "folder/name".
std::string InFolder(std::string_view folder, std::string_view name);

/// How many folders deep the folder `folder` lies: 0 for the top ("").
std::size_t DepthOf(std::string_view folder);

/// The relative link from the file at `path` (below the top,
/// '/'-separated) up to the top: "../" once for each folder above it.
std::string UpToTop(std::string_view path);

/// The same from the folder `folder` itself ("" the top).
std::string UpFromFolder(std::string_view folder);

/// What a source's page path adds to its source's: ".html".
inline constexpr std::string_view PAGE_SUFFIX = ".html";

/// The page path of the source at `sourcePath` below the top
/// ('/'-separated): that path and ".html", its last component bounded
/// (BoundedName) when a file system could not hold it.
std::string PagePathOf(std::string_view sourcePath);

/// A page's path with ".html" left out: its source's path below the top.
std::string_view SourcePathOf(std::string_view pagePath);

/// A path to write below the output folder, split into its folder and its
/// name (views into the path checked). Every writer takes it from
/// ToTreePath, so that every file javapage writes there stays below it.
struct TreePath {
  std::string_view folder;  ///< '/'-separated, "" the top
  std::string_view name;
};

/// `path` as a path to write below the output folder, or none when it
/// could leave it or name no file: empty, absolute, with an empty, "." or
/// ".." component, a NUL byte, or (where '\' and ':' mean something to the
/// system) either of those. What it refuses is never written.
std::optional<TreePath> ToTreePath(std::string_view path);

/// True when ToTreePath takes `path`.
bool StaysBelowTop(std::string_view path);

/// True when `name` is one component that ToTreePath takes: a file's name
/// in a folder, never one of another folder.
bool IsFileName(std::string_view name);

/// The line for a path refused by ToTreePath, shown as `shown`.
std::string LeavesTopLine(std::string_view shown);

/// The most bytes of one component of a path that javapage makes: 255,
/// NAME_MAX of Linux, the BSDs and macOS; Windows counts 255 UTF-16 units,
/// never fewer than the bytes of the same name in UTF-8.
inline constexpr std::size_t NAME_MAX_BYTES = 255;

/// `name` followed by `suffix` when that fits in NAME_MAX_BYTES; else the
/// longest start of `name` that leaves room (never cutting a UTF-8
/// sequence), '~', the 16 hex digits of the digest of the whole of `name`,
/// then `suffix`: bounded, and the same for the same name on every run.
std::string BoundedName(std::string_view name, std::string_view suffix);

/// `dir` as the system names it without its trailing separators; a root
/// ("/", "C:\\") stays.
std::string_view TrimSeparators(std::string_view dir);

/// Where the last component of `path`, as the system names it, starts: 0
/// when it has no folder.
std::size_t NameStart(std::string_view path);

/// `rel` below the folder `dir` as the system names it: "dir/rel", with no
/// separator doubled and `dir` "." left out.
std::string PathBelow(std::string_view dir, std::string_view rel);

/// `rel` below the folder `dir` as messages show a file of the output
/// folder: `dir` as given, a separator unless it ends in one, then `rel`.
std::string ShownPath(std::string_view dir, std::string_view rel);

/// The last component of `dir` as given, trailing separators ignored
/// ("site/" gives "site"; "/" stays "/").
std::string FolderName(std::string_view dir);

}  // namespace javapage
