// Sinks for a page's lines: one write per line, or large blocks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "util/out_buffer.h"

namespace javapage {

/// Where a page's lines go. A line is built in place in LineBuffer and
/// ended by WriteLineBuffer, which adds its CR LF; nothing is copied.
class LineSink {
 public:
  /// Writes all of `data` or returns false.
  using WriteFn = std::function<bool(std::string_view data)>;

  virtual ~LineSink() = default;

  /// The buffer the next line is appended to.
  virtual OutBuffer& LineBuffer() = 0;

  /// Ends the line built in LineBuffer with CR LF (bad_alloc when the line
  /// end cannot be added).
  virtual void WriteLineBuffer() = 0;

  /// Writes `line`, then CR LF (bad_alloc when the line cannot be held).
  void WriteLine(std::string_view line) {
    LineBuffer().Append(line);
    WriteLineBuffer();
  }

  /// True once a write has failed.
  bool failed() const { return failed_; }

 protected:
  bool failed_ = false;
};

/// Writes each line followed by CR LF in a single write, so a reader of the
/// output sees complete lines only. After the first failed write it writes
/// nothing more and reports nothing: the run goes on as if it had worked.
class LineWriter : public LineSink {
 public:
  explicit LineWriter(WriteFn write);

  /// The writer's own line buffer, emptied, for a line to be built in
  /// place: WriteLineBuffer then writes it without copying it first.
  OutBuffer& LineBuffer() override {
    buffer_.clear();
    return buffer_;
  }

  void WriteLineBuffer() override;

 private:
  WriteFn write_;
  OutBuffer buffer_;  // the line and its line end, reused for every line
};

/// Gathers lines and writes them in blocks of about `blockSize` bytes (a
/// line longer than that is one block of its own), for a file that nobody
/// reads line by line. Flush writes the rest. After the first failed write
/// it writes nothing more; failed() tells.
class BlockWriter : public LineSink {
 public:
  static constexpr std::size_t DEFAULT_BLOCK = 256 << 10;

  explicit BlockWriter(WriteFn write, std::size_t blockSize = DEFAULT_BLOCK);

  /// The block being gathered; the next line is appended to it.
  OutBuffer& LineBuffer() override { return buffer_; }

  void WriteLineBuffer() override;

  /// Writes what is gathered; false when this or an earlier write failed.
  bool Flush();

  /// Drops what is gathered and any failure, for the next file.
  void Reset() {
    buffer_.clear();
    failed_ = false;
  }

 private:
  WriteFn write_;
  std::size_t blockSize_;
  OutBuffer buffer_;
};

}  // namespace javapage
