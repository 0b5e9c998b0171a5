// Sinks for a page's lines: one write per line, or large blocks.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "util/out_buffer.h"

namespace javapage {

/// Where a page's lines go. A line is built in place in LineBuffer and
/// ended by WriteLineBuffer, which adds its CR LF; nothing is copied. The
/// lines gathered are written once they hold a block's worth of bytes; after
/// the first failed write nothing more is written. Nothing here is virtual:
/// the line loop calls it for every line.
class LineSink {
 public:
  /// Writes all of `data` or returns false.
  using WriteFn = std::function<bool(std::string_view data)>;

  /// The buffer the next line is appended to.
  OutBuffer& LineBuffer() { return buffer_; }

  /// Ends the line built in LineBuffer with CR LF (bad_alloc when the line
  /// end cannot be added), and writes the lines gathered once they hold a
  /// block.
  void WriteLineBuffer() {
    buffer_.Append("\r\n");
    if (buffer_.size() >= blockSize_) Flush();
  }

  /// Writes `line`, then CR LF (bad_alloc when the line cannot be held).
  void WriteLine(std::string_view line) {
    buffer_.Append(line);
    WriteLineBuffer();
  }

  /// True once a write has failed.
  bool failed() const { return failed_; }

 protected:
  LineSink(WriteFn write, std::size_t blockSize);

  /// Writes what is gathered; false when this or an earlier write failed.
  bool Flush();

  OutBuffer buffer_;
  bool failed_ = false;

 private:
  WriteFn write_;
  std::size_t blockSize_;
};

/// Writes each line followed by CR LF in a single write, so a reader of the
/// output sees complete lines only. After the first failed write it writes
/// nothing more and reports nothing: the run goes on as if it had worked.
class LineWriter : public LineSink {
 public:
  explicit LineWriter(WriteFn write);
};

/// Gathers lines and writes them in blocks of about `blockSize` bytes (a
/// line longer than that is one block of its own), for a file that nobody
/// reads line by line. Flush writes the rest. After the first failed write
/// it writes nothing more; failed() tells.
class BlockWriter : public LineSink {
 public:
  static constexpr std::size_t DEFAULT_BLOCK = 256 << 10;

  explicit BlockWriter(WriteFn write, std::size_t blockSize = DEFAULT_BLOCK);

  using LineSink::Flush;

  /// Drops what is gathered and any failure, for the next file.
  void Reset() {
    buffer_.clear();
    failed_ = false;
  }
};

}  // namespace javapage
