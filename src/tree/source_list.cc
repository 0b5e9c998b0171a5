#include "tree/source_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tree/paths.h"

namespace javapage {

void SourceList::Add(std::string_view path, std::string_view pagePath, bool named) {
  // The page path is the path's end and ".html" for every walked source:
  // then the path's text with ".html" after it holds both.
  const std::string_view shown =
      pagePath.substr(0, pagePath.size() - std::min(pagePath.size(), PAGE_SUFFIX.size()));
  const bool shared = pagePath.ends_with(PAGE_SUFFIX) && path.ends_with(shown);
  // Sizes are kept in 31 bits: a path of 2 GiB is memory that runs out.
  if (path.size() >= NAMED || pagePath.size() >= NAMED) throw std::bad_alloc();
  char* text = Store(path.size() + (shared ? PAGE_SUFFIX.size() : pagePath.size()));
  std::memcpy(text, path.data(), path.size());
  char* page = text + path.size();
  if (shared) {
    std::memcpy(page, PAGE_SUFFIX.data(), PAGE_SUFFIX.size());
    page -= shown.size();
  } else {
    std::memcpy(page, pagePath.data(), pagePath.size());
  }
  anyNamed_ = anyNamed_ || named;
  entries_.push_back({text, page, static_cast<std::uint32_t>(path.size()),
                      static_cast<std::uint32_t>(pagePath.size()) | (named ? NAMED : 0)});
}

void SourceList::Drop(const std::vector<bool>& dropped) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!dropped[i]) entries_[kept++] = entries_[i];
  entries_.resize(kept);
}

char* SourceList::Store(std::size_t size) {
  if (size > room_) {
    const std::size_t block = std::max(size, BLOCK);
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block));
    free_ = blocks_.back().get();
    room_ = block;
  }
  char* text = free_;
  free_ += size;
  room_ -= size;
  return text;
}

}  // namespace javapage
