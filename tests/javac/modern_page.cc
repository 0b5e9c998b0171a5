// A stand-in for `javapage --syntax=modern FILE` while the program has no
// such option: the same frame around the lines of FILE, each scanned by the
// Java-rules scanner, on standard output.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "highlight/modern_scanner.h"
#include "page/line_writer.h"
#include "page/page.h"
#include "page/text_reader.h"

int main(int argc, char** argv) {
  using namespace javapage;
  if (argc != 2) {
    std::fprintf(stderr, "usage: modern_page FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "modern_page: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text(std::istreambuf_iterator<char>(in), {});
  std::size_t at = 0;
  TextReader reader([&](char* buffer, std::size_t capacity) {
    const std::size_t size = std::min(capacity, text.size() - at);
    text.copy(buffer, size, at);
    at += size;
    return static_cast<std::ptrdiff_t>(size);
  });
  LineWriter out([](std::string_view data) {
    return std::fwrite(data.data(), 1, data.size(), stdout) == data.size();
  });
  const std::string path = argv[1];
  WritePageHead(out, path.substr(path.find_last_of('/') + 1), "");
  ModernScanState state;
  for (std::string_view line; reader.NextLine(line);) {
    ScanLineModern(state, line, out.LineBuffer());
    out.WriteLineBuffer();
  }
  WritePageFoot(out);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
