// Text-mode lines from raw byte chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace javapage {

/// Thrown when the underlying source reports a read error.
class ReadError : public std::runtime_error {
 public:
  ReadError() : std::runtime_error("read error") {}
};

/// Splits a byte stream into lines by the text-mode rules: LF and CR LF end
/// a line (the line end is not part of it); a CR not followed by LF is an
/// ordinary byte; the first 0x1A ends the input; NUL bytes are left out of
/// the line; lines have no length limit; the last line counts with or
/// without a line end. How the bytes arrive in chunks never changes the
/// lines.
class TextReader {
 public:
  /// Fills `buffer` with up to `capacity` bytes: the count, 0 at the end,
  /// or a negative value on a read error.
  using ReadChunk = std::function<std::ptrdiff_t(char* buffer, std::size_t capacity)>;

  static constexpr std::size_t DEFAULT_CHUNK = 128 * 1024;

  explicit TextReader(ReadChunk read, std::size_t chunkSize = DEFAULT_CHUNK);

  /// Sets `line` to the next line and returns true, or returns false at the
  /// end of the input. `line` stays valid until the next call. Throws
  /// ReadError on a read error and std::bad_alloc when memory runs out.
  bool NextLine(std::string_view& line) {
    if (head_ == tail_) return NextLineSlowly(line);
    // A line wholly in the chunk, free of 0x1A and NUL: handed out in place.
    const std::size_t lf = base_ + lineFeeds_[head_++];
    const char* p = chunk_ + begin_;
    std::size_t size = lf - begin_;
    begin_ = lf + 1;
    // The byte before a line is a line feed or the one before the chunk.
    size -= p[static_cast<std::ptrdiff_t>(size) - 1] == '\r';
    line = std::string_view(p, size);
    return true;
  }

 private:
  // Bytes scanned for line feeds at a time: a multiple of BLOCK, small
  // enough that their offsets stay in the first level of cache.
  static constexpr std::size_t STRETCH = 4096;
  static constexpr std::size_t BLOCK = 64;

  bool NextLineSlowly(std::string_view& line);
  bool Refill();
  void Scan();
  bool SpillLine(std::string_view& line);

  ReadChunk read_;
  std::size_t chunkSize_;
  // A byte that is not a CR, the chunk, then BLOCK bytes of padding that
  // hold no line event, so a block read past the end sees nothing.
  std::unique_ptr<char[]> buffer_;
  char* chunk_;
  std::size_t begin_ = 0;    // next unconsumed byte of chunk_
  std::size_t end_ = 0;      // bytes of chunk_ filled
  std::size_t scanned_ = 0;  // the line feeds before this offset are queued
  std::size_t scanEnd_ = 0;  // end_, or where a 0x1A or NUL stopped the scan
  // The offsets from `base_` of the queued line feeds in [head_, tail_),
  // with room for the few written past the last one.
  std::unique_ptr<std::uint32_t[]> lineFeeds_;
  std::size_t base_ = 0;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  bool atEnd_ = false;   // no more bytes will be read (end of file or 0x1A)
  std::string pending_;  // a line that spans chunks, NUL bytes removed
};

}  // namespace javapage
