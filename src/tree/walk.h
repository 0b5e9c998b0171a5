// The tree's sources: directory arguments walked, files named directly or
// listed, each with the page path it maps to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tree/index.h"
#include "tree/options.h"

namespace javapage {

/// The tree's sources, in order, each with the page path it maps to
/// (below the output folder, '/'-separated, ".html" included). Kept
/// compact: the text of every path lies in a few large blocks, and a
/// walked source's page path is the end of its own path's text, so a tree
/// of 100,000 sources costs a few MB. Views stay valid for the list's life.
class SourceList {
 public:
  SourceList() = default;
  SourceList(SourceList&&) = default;
  SourceList& operator=(SourceList&&) = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  /// As it is opened and named in messages.
  std::string_view path(std::size_t i) const {
    return {entries_[i].path, entries_[i].pathSize & ~FILE_FOUND};
  }
  std::string_view pagePath(std::size_t i) const {
    return {entries_[i].page, entries_[i].pageSize & ~NAMED};
  }
  /// Named on the command line or listed: its stored name is looked up.
  /// Walked: the stored name is the last component of its path, as listed.
  bool named(std::size_t i) const { return (entries_[i].pageSize & NAMED) != 0; }
  /// True when some source was named (and not only walked).
  bool anyNamed() const { return anyNamed_; }
  /// The walk found a file itself, not a link to one: it is opened without
  /// following a link, so that one put in its place since is not read.
  bool fileFound(std::size_t i) const { return (entries_[i].pathSize & FILE_FOUND) != 0; }

  /// Adds a source at the end; `fileFound` as the accessor tells.
  void Add(std::string_view path, std::string_view pagePath, bool named, bool fileFound = false);

  /// Gives source `i` the page path `pagePath`.
  void SetPagePath(std::size_t i, std::string_view pagePath);

  /// Keeps the sources whose `dropped` is false, in their order.
  void Drop(const std::vector<bool>& dropped);

 private:
  static constexpr std::uint32_t NAMED = 1u << 31;       // in pageSize
  static constexpr std::uint32_t FILE_FOUND = 1u << 31;  // in pathSize
  static constexpr std::size_t BLOCK = 64 * 1024;

  struct Entry {
    const char* path;
    const char* page;
    std::uint32_t pathSize;  // with FILE_FOUND for a file the walk found
    std::uint32_t pageSize;  // with NAMED for a named source
  };

  // Room for `size` bytes that stay where they are.
  char* Store(std::size_t size);

  std::vector<Entry> entries_;
  std::vector<std::unique_ptr<char[]>> blocks_;
  bool anyNamed_ = false;
  char* free_ = nullptr;  // the unused end of the last block
  std::size_t room_ = 0;
};

/// What FindSources found.
struct FoundSources {
  SourceList sources;
  /// The list holds a NUL byte but is not NUL-separated: reported, and
  /// nothing may be written (the sources are not all there).
  bool refused = false;
};

/// Collects the sources of `options`: each PATH in order, then
/// each entry of the --files-from list, which is read whole first. A
/// directory is walked for the files whose name ends in ".java" in any
/// letter case (entries in byte order; links to directories, and the
/// output folder below it, left out; a link to a file whose target lies
/// outside the directory is passed over with a `notice`, unless
/// options.followLinks); their page paths are their paths below it. Any
/// other PATH and every entry is a source whatever its name; its page path
/// is its path below the current directory when it lies there, else its
/// last component. Page paths are lexical ("." and empty components
/// dropped, ".." folded) and never leave the output folder; names that
/// differ from an earlier one (in byte order) only in ASCII letter case,
/// folder or page, take "~2" (then "~3"...) after them, before a page's
/// ".html": every file system holds the tree whole. Of the sources
/// that map to one page, the first is kept and each other one reported
/// (the same path named twice is taken once, quietly). Reported as well:
/// a PATH or entry that does not exist or is no regular file, a FIFO,
/// device or socket walked with a source's name, a directory
/// PATH with no source in it, an empty list, folders that cannot be
/// listed and a list that cannot be read. Stops early once an interrupt
/// has come.
FoundSources FindSources(const TreeOptions& options, const ReportFn& report,
                         const ReportFn& notice);

/// The line that passes over `path`, walked below `root`: a link to a file
/// outside that root.
std::string LinkPassedOver(std::string_view path, std::string_view root);

/// The line for walked source `i` of `sources`, found to be a link when it
/// was opened: one that took the place of a file since the walk. The same
/// line as the walk's when it leads outside the root; never followed.
std::string LinkPassedOver(const SourceList& sources, std::size_t i);

/// `rel` below folder `dir`: "dir/rel", with no separator doubled and
/// `dir` "." left out.
std::string PathBelow(std::string_view dir, std::string_view rel);

/// The last component of a '/'-separated path.
std::string_view LastComponent(std::string_view path);

/// The last component of `dir` as given, trailing separators ignored
/// ("site/" gives "site"; "/" stays "/").
std::string FolderName(std::string_view dir);

}  // namespace javapage
