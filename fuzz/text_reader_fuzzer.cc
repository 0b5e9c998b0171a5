// The text-mode reader fed the same bytes in chunks of fuzzer-chosen sizes
// and in one chunk: the lines must not depend on where the chunks split
// (a CR LF, a 0x1A, a long line), must match the text-mode rules, and must
// come back byte for byte from the output of either scanner.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "page/text_reader.h"
#include "highlight/classic_scanner.h"
#include "line_properties.h"

namespace {

using javapage::fuzz::Require;

// The rules, written plainly: the first 0x1A ends the input; LF ends a
// line; a CR just before the LF belongs to the line end; NUL bytes are left
// out; the last line counts without a line end.
std::vector<std::string> ExpectedLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string_view raw = bytes.substr(0, lf);
    if (lf != std::string_view::npos && !raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string line;
    std::copy_if(raw.begin(), raw.end(), std::back_inserter(line),
                 [](char c) { return c != '\0'; });
    lines.push_back(std::move(line));
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
  }
  return lines;
}

// Reads all lines of `bytes` through a reader whose buffer holds
// `chunkSize` bytes and whose source hands out at most the next of
// `readSizes` (taken in turn) bytes per read.
std::vector<std::string> ReadLines(std::string_view bytes, std::size_t chunkSize,
                                   const std::vector<std::size_t>& readSizes) {
  std::size_t at = 0, turn = 0;
  javapage::TextReader reader(
      [&](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
        std::size_t size = std::min(capacity, bytes.size() - at);
        if (!readSizes.empty()) size = std::min(size, readSizes[turn++ % readSizes.size()]);
        if (size > 0) std::memcpy(buffer, bytes.data() + at, size);
        at += size;
        return static_cast<std::ptrdiff_t>(size);
      },
      chunkSize);
  std::vector<std::string> lines;
  for (std::string_view line; reader.NextLine(line);) lines.emplace_back(line);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace javapage;

  // The first bytes choose the chunking: the reader's buffer size, the
  // count of read sizes, the read sizes; the rest is the source.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto next = [&input](std::size_t limit) -> std::size_t {
    if (input.empty()) return 1;
    const auto byte = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    return 1 + byte % limit;
  };
  const std::size_t chunkSize = next(64);
  std::vector<std::size_t> readSizes(next(8));
  for (std::size_t& readSize : readSizes) readSize = next(80);
  const std::string_view bytes = input;

  const std::vector<std::string> whole = ReadLines(bytes, bytes.size() + 1, {});
  const std::vector<std::string> chunked = ReadLines(bytes, chunkSize, readSizes);
  Require(chunked == whole, "the lines depend on how the bytes arrive");
  Require(whole == ExpectedLines(bytes), "the lines break the text-mode rules");

  fuzz::RunCheck run;
  fuzz::ModernRunCheck modern;
  for (const std::string& line : whole) {
    run.Line(line);
    modern.Line(line);
  }
  return 0;
}
