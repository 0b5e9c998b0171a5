// The tree's sources as a compact list: each source's path and the page
// path it maps to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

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
  std::string_view path(std::size_t i) const { return {entries_[i].path, entries_[i].pathSize}; }
  std::string_view pagePath(std::size_t i) const {
    return {entries_[i].page, entries_[i].pageSize & ~NAMED};
  }
  /// Named on the command line or listed: its stored name is looked up.
  /// Walked: the stored name is the last component of its path, as listed.
  bool named(std::size_t i) const { return (entries_[i].pageSize & NAMED) != 0; }
  /// True when some source was named (and not only walked).
  bool anyNamed() const { return anyNamed_; }

  /// Adds a source at the end.
  void Add(std::string_view path, std::string_view pagePath, bool named);

  /// Keeps the sources whose `dropped` is false, in their order.
  void Drop(const std::vector<bool>& dropped);

 private:
  static constexpr std::uint32_t NAMED = 1u << 31;  // in pageSize
  static constexpr std::size_t BLOCK = 64 * 1024;

  struct Entry {
    const char* path;
    const char* page;
    std::uint32_t pathSize;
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

}  // namespace javapage
