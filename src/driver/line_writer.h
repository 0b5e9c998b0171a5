// Writes whole lines, each with its CR LF, one write per line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "util/out_buffer.h"

namespace javapage {

/// Writes each line followed by CR LF in a single write, so a reader of the
/// output sees complete lines only. After the first failed write it writes
/// nothing more and reports nothing: the run goes on as if it had worked.
class LineWriter {
 public:
  /// Writes all of `data` or returns false.
  using WriteFn = std::function<bool(std::string_view data)>;

  explicit LineWriter(WriteFn write);

  /// Writes `line`, then CR LF (bad_alloc when the line cannot be held).
  void WriteLine(std::string_view line);

  /// The writer's own line buffer, emptied, for a line to be built in
  /// place: WriteLineBuffer then writes it without copying it first.
  OutBuffer& LineBuffer() {
    buffer_.clear();
    return buffer_;
  }

  /// Writes what LineBuffer holds, then CR LF (bad_alloc when the line end
  /// cannot be added).
  void WriteLineBuffer();

  /// True once a write has failed.
  bool failed() const { return failed_; }

 private:
  WriteFn write_;
  OutBuffer buffer_;  // the line and its line end, reused for every line
  bool failed_ = false;
};

}  // namespace javapage
