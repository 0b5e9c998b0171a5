#include "driver/line_writer.h"

#include <utility>

namespace javapage {

LineWriter::LineWriter(WriteFn write) : write_(std::move(write)) {}

void LineWriter::WriteLine(std::string_view line) {
  if (failed_) return;
  LineBuffer().assign(line);
  WriteLineBuffer();
}

void LineWriter::WriteLineBuffer() {
  if (failed_) return;
  buffer_ += "\r\n";
  if (!write_(buffer_)) failed_ = true;
}

}  // namespace javapage
