#include "page/text_reader.h"

#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/// The first line feed, 0x1A or NUL in [p, end), or `end`: one pass over
/// the bytes for the common line that holds none of the other two.
const char* FindLineEvent(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sub = _mm_set1_epi8(END_OF_INPUT);
  const __m128i zero = _mm_setzero_si128();
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, sub)),
                     _mm_cmpeq_epi8(chunk, zero));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits)))
      return p + std::countr_zero(mask);
  }
#endif
  while (p < end && *p != '\n' && *p != END_OF_INPUT && *p != '\0') ++p;
  return p;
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
    if (!partial) {
      const char* event = FindLineEvent(p, p + avail);
      if (event != p + avail && *event == '\n') {
        // The whole line lies in this chunk: hand it out in place.
        auto size = static_cast<std::size_t>(event - p);
        begin_ += size + 1;
        if (size > 0 && p[size - 1] == '\r') --size;
        line = std::string_view(p, size);
        return true;
      }
    }
    // A line that holds 0x1A or NUL or goes on past this chunk.
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', avail));
    std::size_t size = lf ? static_cast<std::size_t>(lf - p) : avail;
    if (const auto* sub = static_cast<const char*>(std::memchr(p, END_OF_INPUT, size))) {
      size = static_cast<std::size_t>(sub - p);
      lf = nullptr;
      atEnd_ = true;
      end_ = begin_ + size;  // nothing after the 0x1A is ever looked at
    }

    AppendWithoutNul(pending_, p, size);
    if (size > 0) {
      partial = true;
      lastRawWasCr = p[size - 1] == '\r';
    }
    begin_ += size;
    if (lf) {
      ++begin_;
      if (lastRawWasCr) pending_.pop_back();
      line = pending_;
      return true;
    }
  }
}

}  // namespace javapage
