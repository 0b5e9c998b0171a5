/*
 * Cuts input read in chunks into lines without their line ends. NextLine hands out a view into the
 * chunk itself when it can and otherwise gathers the line in pending_, so a view holds only until
 * the next call. NUL bytes are dropped, and the first 0x1A ends the input.
 */
#include "driver/text_reader.h"

#include <cstring>
#include <utility>

namespace javapage {
namespace {

constexpr char END_OF_INPUT = 0x1A;

void AppendWithoutNul(std::string& to, const char* data, std::size_t size) {
  const char* end = data + size;
  while (data < end) {
    const auto* nul = static_cast<const char*>(std::memchr(data, '\0', end - data));
    const char* stop = nul ? nul : end;
    to.append(data, stop);
    data = nul ? nul + 1 : end;
  }
}

}  // namespace

TextReader::TextReader(ReadChunk read, std::size_t chunkSize)
    : read_(std::move(read)),
      chunkSize_(chunkSize == 0 ? 1 : chunkSize),
      chunk_(new char[chunkSize_]) {}

bool TextReader::Refill() {
  if (atEnd_) return false;
  const std::ptrdiff_t got = read_(chunk_.get(), chunkSize_);
  if (got < 0) throw ReadError();
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  return true;
}

bool TextReader::NextLine(std::string_view& line) {
  pending_.clear();
  bool partial = false;       // some byte of this line has been seen
  bool lastRawWasCr = false;  // the last byte seen of this line is a CR

  for (;;) {
    if (begin_ == end_ && !Refill()) {
      if (!partial) return false;
      line = pending_;
      return true;
    }
    const char* p = chunk_.get() + begin_;
    const std::size_t avail = end_ - begin_;
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', avail));
    std::size_t size = lf ? static_cast<std::size_t>(lf - p) : avail;
    // Looks no further than the line feed, so a 0x1A in a later line leaves this one whole.
    if (const auto* sub = static_cast<const char*>(std::memchr(p, END_OF_INPUT, size))) {
      size = static_cast<std::size_t>(sub - p);
      lf = nullptr;
      atEnd_ = true;
      end_ = begin_ + size;  // nothing after the 0x1A is ever looked at
    }
    const bool hasNul = std::memchr(p, '\0', size) != nullptr;

    if (lf && !partial && !hasNul) {
      // The whole line lies in this chunk: hand it out in place.
      begin_ += size + 1;
      if (size > 0 && p[size - 1] == '\r') --size;
      line = std::string_view(p, size);
      return true;
    }

    AppendWithoutNul(pending_, p, size);
    // Counts raw bytes, so a last line of nothing but NULs still comes out, as an empty line.
    if (size > 0) {
      partial = true;
      lastRawWasCr = p[size - 1] == '\r';
    }
    begin_ += size;
    if (lf) {
      ++begin_;
      // The CR may have come with the chunk before: "ab\r" and then "\n" gives "ab". A NUL between
      // CR and LF keeps the CR, as the last raw byte is then the NUL.
      if (lastRawWasCr) pending_.pop_back();
      line = pending_;
      return true;
    }
  }
}

}  // namespace javapage
