/*
 * Sends text out a line at a time from one reused buffer, and writes nothing more once a write has
 * failed.
 */
#include "driver/line_writer.h"

#include <utility>

namespace javapage {

LineWriter::LineWriter(WriteFn write) : write_(std::move(write)) {}

void LineWriter::WriteLine(std::string_view line) {
  if (failed_) return;
  LineBuffer().Append(line);
  WriteLineBuffer();
}

void LineWriter::WriteLineBuffer() {
  if (failed_) return;
  buffer_.Append("\r\n");
  if (!write_(buffer_.view())) failed_ = true;
}

}  // namespace javapage
