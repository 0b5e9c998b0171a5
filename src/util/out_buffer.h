// A growable output buffer that is written through a pointer.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

namespace javapage {

/// Bytes built up by writing straight into the buffer: Room makes space,
/// the caller fills it and Commit marks the end of what it wrote. Nothing
/// is cleared or initialised on the way, and the space only grows, so a
/// buffer kept for a whole run allocates only for its longest line.
class OutBuffer {
 public:
  std::string_view view() const { return {data_.get(), size_}; }
  std::size_t size() const { return size_; }
  void clear() { size_ = 0; }

  /// Makes room for `n` more bytes and returns where they go (bad_alloc
  /// when memory runs out).
  char* Room(std::size_t n) {
    if (capacity_ - size_ < n) Grow(n);
    return data_.get() + size_;
  }

  /// The bytes of room there are now.
  std::size_t room() const { return capacity_ - size_; }

  /// Marks the bytes up to `end`, which lies within the room, as written.
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

  void Append(std::string_view text) {
    char* to = Room(text.size());
    if (!text.empty()) std::memcpy(to, text.data(), text.size());
    size_ += text.size();
  }

  void Append(char c) {
    *Room(1) = c;
    ++size_;
  }

 private:
  void Grow(std::size_t n) {
    const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t{256}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  // The size and the capacity lie apart: side by side, the compiler may
  // load them as one pair for a writer's cursor and its limit, a load that
  // waits for the size stored by the line before.
  std::size_t size_ = 0;
  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
};

}  // namespace javapage
