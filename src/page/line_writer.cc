#include "page/line_writer.h"

#include <utility>

namespace javapage {

LineSink::LineSink(WriteFn write, std::size_t blockSize)
    : write_(std::move(write)), blockSize_(blockSize) {}

bool LineSink::Flush() {
  if (!failed_ && buffer_.size() > 0 && !write_(buffer_.view())) failed_ = true;
  buffer_.clear();
  return !failed_;
}

// A block of no bytes: each line is written as soon as it ends.
LineWriter::LineWriter(WriteFn write) : LineSink(std::move(write), 0) {}

BlockWriter::BlockWriter(WriteFn write, std::size_t blockSize)
    : LineSink(std::move(write), blockSize) {}

}  // namespace javapage
