#include "page/line_writer.h"

#include <utility>

namespace javapage {

LineWriter::LineWriter(WriteFn write) : write_(std::move(write)) {}

void LineWriter::WriteLineBuffer() {
  if (failed_) return;
  buffer_.Append("\r\n");
  if (!write_(buffer_.view())) failed_ = true;
}

BlockWriter::BlockWriter(WriteFn write, std::size_t blockSize)
    : write_(std::move(write)), blockSize_(blockSize) {}

void BlockWriter::WriteLineBuffer() {
  buffer_.Append("\r\n");
  if (buffer_.size() >= blockSize_) Flush();
}

bool BlockWriter::Flush() {
  if (!failed_ && buffer_.size() > 0 && !write_(buffer_.view())) failed_ = true;
  buffer_.clear();
  return !failed_;
}

}  // namespace javapage
