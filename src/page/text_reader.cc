#include "page/text_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace javapage {
namespace {

constexpr char END_OF_INPUT = 0x1A;
constexpr std::size_t QUEUE_SLACK = 4;  // offsets written past the last line feed

void AppendWithoutNul(std::string& to, const char* data, std::size_t size) {
  const char* end = data + size;
  while (data < end) {
    const auto* nul = static_cast<const char*>(std::memchr(data, '\0', end - data));
    const char* stop = nul ? nul : end;
    to.append(data, stop);
    data = nul ? nul + 1 : end;
  }
}

/// One bit per byte of the 64 at `p`: which are line feeds, and which are
/// 0x1A or NUL.
struct BlockEvents {
  std::uint64_t lineFeeds;
  std::uint64_t others;
};

BlockEvents FindBlockEvents(const char* p) {
  BlockEvents events{0, 0};
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sub = _mm_set1_epi8(END_OF_INPUT);
  const __m128i zero = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    const auto lineFeeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    const auto others = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, sub), _mm_cmpeq_epi8(bytes, zero))));
    events.lineFeeds |= std::uint64_t{lineFeeds} << (16 * i);
    events.others |= std::uint64_t{others} << (16 * i);
  }
#else
  for (int i = 0; i < 64; ++i) {
    const char c = p[i];
    events.lineFeeds |= std::uint64_t{c == '\n'} << i;
    events.others |= std::uint64_t{c == END_OF_INPUT || c == '\0'} << i;
  }
#endif
  return events;
}

/// The number of set bits, without a call where the target has no such
/// instruction.
int CountBits(std::uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555;
  x = (x & 0x3333333333333333) + ((x >> 2) & 0x3333333333333333);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0F;
  return static_cast<int>((x * 0x0101010101010101) >> 56);
}

/// The index of the lowest set bit of `bits`; any value below 64 when none
/// is set, which spares the test for zero.
std::uint32_t LowestBit(std::uint64_t bits) {
  return static_cast<std::uint32_t>(std::countr_zero(bits | std::uint64_t{1} << 63));
}

/// Writes `offset` plus the index of each set bit of `bits` to `to`, in
/// order, and returns how many. The first four are written whatever the
/// count, so the common block of a line feed or two takes no branch.
std::size_t QueueBits(std::uint32_t* to, std::uint32_t offset, std::uint64_t bits) {
  const auto count = static_cast<std::size_t>(CountBits(bits));
  for (std::size_t i = 0; i < QUEUE_SLACK; ++i) {
    to[i] = offset + LowestBit(bits);
    bits &= bits - 1;
  }
  if (count > QUEUE_SLACK) {
    for (std::size_t i = QUEUE_SLACK; i < count; ++i) {
      to[i] = offset + LowestBit(bits);
      bits &= bits - 1;
    }
  }
  return count;
}

}  // namespace

TextReader::TextReader(ReadChunk read, std::size_t chunkSize)
    : read_(std::move(read)),
      chunkSize_(chunkSize == 0 ? 1 : chunkSize),
      buffer_(new char[1 + chunkSize_ + BLOCK]),
      chunk_(buffer_.get() + 1),
      lineFeeds_(new std::uint32_t[STRETCH + QUEUE_SLACK]) {
  buffer_[0] = '\n';
}

bool TextReader::Refill() {
  if (atEnd_) return false;
  const std::ptrdiff_t got = read_(chunk_, chunkSize_);
  if (got < 0) throw ReadError();
  if (got == 0) {
    atEnd_ = true;
    return false;
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  std::memset(chunk_ + end_, ' ', BLOCK);
  scanned_ = 0;
  scanEnd_ = end_;
  return true;
}

// Queues the line feeds of the next stretch, up to the first 0x1A or NUL.
void TextReader::Scan() {
  base_ = scanned_;
  head_ = 0;
  tail_ = 0;
  const std::size_t stop = std::min(scanEnd_, scanned_ + STRETCH);
  std::size_t at = scanned_;
  for (; at < stop; at += BLOCK) {
    BlockEvents events = FindBlockEvents(chunk_ + at);
    const int other = std::countr_zero(events.others);
    if (other < 64) events.lineFeeds &= (std::uint64_t{1} << other) - 1;
    tail_ += QueueBits(lineFeeds_.get() + tail_, static_cast<std::uint32_t>(at - base_),
                       events.lineFeeds);
    if (other < 64) {
      scanned_ = scanEnd_ = at + static_cast<std::size_t>(other);
      return;
    }
  }
  scanned_ = std::min(at, scanEnd_);
}

// NextLine when no line feed is queued: scans on, refills, or takes the
// line the queue cannot give.
bool TextReader::NextLineSlowly(std::string_view& line) {
  for (;;) {
    if (head_ != tail_) return NextLine(line);
    if (scanned_ < scanEnd_) {
      Scan();
    } else if (begin_ == end_) {
      if (!Refill()) return false;
    } else {
      break;
    }
  }
  const bool got = SpillLine(line);
  scanned_ = begin_;
  scanEnd_ = end_;
  head_ = tail_ = 0;
  return got;
}

// The line from begin_ that holds a 0x1A or NUL or goes on past the chunk.
bool TextReader::SpillLine(std::string_view& line) {
  pending_.clear();
  bool partial = false;       // some byte of this line has been seen
  bool lastRawWasCr = false;  // the last byte seen of this line is a CR

  for (;;) {
    if (begin_ == end_ && !Refill()) {
      if (!partial) return false;
      line = pending_;
      return true;
    }
    const char* p = chunk_ + begin_;
    const std::size_t avail = end_ - begin_;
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
