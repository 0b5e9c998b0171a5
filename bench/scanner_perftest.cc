// Micro-benchmarks of the hot path over real Java held in memory: the
// scanner alone, the keyword lookup, the text reader, the whole line loop
// without the system calls, and a whole page as a tree job writes it; the
// scanner and the loop again with the Java-rules scanner, side by side, and
// the declarations pass beside them.
// The source is the file named by the environment variable JAVAPAGE_CORPUS
// (bench/compare.sh builds one from the JDK sources); without it a small
// built-in sample is repeated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/declarations.h"
#include "highlight/keywords.h"
#include "highlight/modern_scanner.h"
#include "highlight/classic_scanner.h"
#include "page/line_writer.h"
#include "page/page.h"
#include "page/text_reader.h"

namespace javapage {
namespace {

constexpr std::string_view SAMPLE = R"java(/*
 * A small sample, used when no corpus is given.
 */
package sample.text;

import java.util.ArrayList;
import java.util.List;

/** Counts the words of a line. */
public final class WordCount implements Comparable<WordCount> {
    private static final int LIMIT = 0x7FFF;
    private final List<String> words = new ArrayList<>();
    private long total = 10L;

    public int add(String line) {
        if (line == null || line.isEmpty()) return 0; // nothing to do
        for (String w : line.split("\\s+")) {
            if (words.size() < LIMIT && !w.equals("\"")) words.add(w);
            total += w.length() * 2 + 'x';
        }
        return words.size() >= 1.5e3 ? -1 : words.size();
    }

    @Override
    public int compareTo(WordCount other) {
        return Long.compare(total, other.total);
    }
}
)java";

constexpr std::size_t SAMPLE_REPEAT_BYTES = 4 << 20;

/// The benchmark input: the corpus file, or the sample repeated.
const std::string& Corpus() {
  static const std::string corpus = [] {
    if (const char* path = std::getenv("JAVAPAGE_CORPUS")) {
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        std::fprintf(stderr, "cannot read JAVAPAGE_CORPUS=%s\n", path);
        std::exit(1);
      }
      return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::fprintf(stderr, "JAVAPAGE_CORPUS not set: using the built-in sample\n");
    std::string text;
    while (text.size() < SAMPLE_REPEAT_BYTES) text += SAMPLE;
    return text;
  }();
  return corpus;
}

/// The corpus split at LF, a CR before the LF dropped, as the reader does.
const std::vector<std::string_view>& CorpusLines() {
  static const std::vector<std::string_view> lines = [] {
    std::vector<std::string_view> split;
    std::string_view rest = Corpus();
    while (!rest.empty()) {
      const std::size_t lf = rest.find('\n');
      std::string_view line = rest.substr(0, lf);
      rest.remove_prefix(lf == std::string_view::npos ? rest.size() : lf + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      split.push_back(line);
    }
    return split;
  }();
  return lines;
}

bool IsIdentifierStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || (c >= '0' && c <= '9'); }

/// Every identifier of the corpus in order, as the scanner would flush
/// them (comments and literals included, which only makes it harder).
const std::vector<std::string_view>& CorpusWords() {
  static const std::vector<std::string_view> words = [] {
    std::vector<std::string_view> found;
    const std::string& text = Corpus();
    std::size_t i = 0;
    while (i < text.size()) {
      if (!IsIdentifierStart(text[i])) {
        ++i;
        continue;
      }
      const std::size_t start = i;
      while (i < text.size() && IsIdentifierPart(text[i])) ++i;
      found.push_back(std::string_view(text).substr(start, i - start));
    }
    return found;
  }();
  return words;
}

/// The corpus lines through `scan(state, line, outLine)`, a fresh `State`
/// for each pass and one buffer for all lines, as a run has them.
template <class State, class Scan>
void ScanCorpus(benchmark::State& st, Scan scan) {
  const auto& lines = CorpusLines();
  OutBuffer outLine;
  std::size_t bytesIn = 0;
  std::size_t bytesOut = 0;
  for (auto _ : st) {
    State state;
    for (std::string_view line : lines) {
      outLine.clear();
      scan(state, line, outLine);
      bytesOut += outLine.size();
      benchmark::DoNotOptimize(outLine.view().data());
    }
    for (std::string_view line : lines) bytesIn += line.size();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(bytesIn));
  st.counters["out/in"] = static_cast<double>(bytesOut) / static_cast<double>(bytesIn);
}

void BM_ScanLine(benchmark::State& st) {
  KeywordTable keywords;
  LoadKeywords(keywords);
  ScanCorpus<ScanState>(st, [&](ScanState& state, std::string_view line, OutBuffer& outLine) {
    ScanLine(state, line, keywords, outLine);
  });
}
BENCHMARK(BM_ScanLine)->Unit(benchmark::kMillisecond);

/// The same lines through the Java-rules scanner, to set beside BM_ScanLine.
void BM_ScanLineModern(benchmark::State& st) {
  ScanCorpus<ModernScanState>(st, [](ModernScanState& state, std::string_view line,
                                     OutBuffer& outLine) { ScanLineModern(state, line, outLine); });
}
BENCHMARK(BM_ScanLineModern)->Unit(benchmark::kMillisecond);

/// The declarations pass over the same lines (its tokens come from the
/// Java-rules scanner's per-byte path), to set beside BM_ScanLineModern.
void BM_Declarations(benchmark::State& st) {
  const auto& lines = CorpusLines();
  DeclarationReader reader;
  Declarations declarations;
  std::size_t bytesIn = 0;
  for (auto _ : st) {
    reader.Start(declarations);
    for (std::string_view line : lines) reader.AddLine(line);
    benchmark::DoNotOptimize(declarations.types.data());
    for (std::string_view line : lines) bytesIn += line.size();
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(bytesIn));
  st.counters["types"] = static_cast<double>(declarations.types.size());
}
BENCHMARK(BM_Declarations)->Unit(benchmark::kMillisecond);

void BM_IsKeyword(benchmark::State& st) {
  const auto& words = CorpusWords();
  KeywordTable keywords;
  LoadKeywords(keywords);
  std::size_t found = 0;
  for (auto _ : st) {
    for (std::string_view word : words) found += IsKeyword(keywords, word);
    benchmark::DoNotOptimize(found);
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * words.size()));
  st.counters["keywords"] = static_cast<double>(found) / static_cast<double>(st.iterations());
}
BENCHMARK(BM_IsKeyword)->Unit(benchmark::kMillisecond);

/// A ReadChunk over the corpus in memory.
TextReader::ReadChunk MemoryChunks(std::size_t& offset) {
  return [&offset](char* buffer, std::size_t capacity) {
    const std::string& text = Corpus();
    const std::size_t n = std::min(capacity, text.size() - offset);
    std::memcpy(buffer, text.data() + offset, n);
    offset += n;
    return static_cast<std::ptrdiff_t>(n);
  };
}

void BM_TextReader(benchmark::State& st) {
  std::size_t lines = 0;
  for (auto _ : st) {
    std::size_t offset = 0;
    TextReader reader(MemoryChunks(offset));
    std::string_view line;
    while (reader.NextLine(line)) {
      ++lines;
      benchmark::DoNotOptimize(line.data());
    }
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * Corpus().size()));
}
BENCHMARK(BM_TextReader)->Unit(benchmark::kMillisecond);

/// The run's line loop from reader to writer, each line through `scan`
/// with one `State` for the pass, and a write that only counts: the whole
/// cost of a run except the system calls.
template <class State, class Scan>
void LineLoop(benchmark::State& st, Scan scan) {
  std::size_t written = 0;
  for (auto _ : st) {
    std::size_t offset = 0;
    TextReader reader(MemoryChunks(offset));
    LineWriter out([&written](std::string_view data) {
      written += data.size();
      return true;
    });
    State state;
    std::string_view line;
    while (reader.NextLine(line)) {
      scan(state, line, out.LineBuffer());
      out.WriteLineBuffer();
    }
  }
  benchmark::DoNotOptimize(written);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * Corpus().size()));
}

void BM_LineLoop(benchmark::State& st) {
  KeywordTable keywords;
  LoadKeywords(keywords);
  LineLoop<ScanState>(st, [&](ScanState& state, std::string_view line, OutBuffer& outLine) {
    ScanLine(state, line, keywords, outLine);
  });
}
BENCHMARK(BM_LineLoop)->Unit(benchmark::kMillisecond);

/// The same loop with the Java-rules scanner, to set beside BM_LineLoop.
void BM_LineLoopModern(benchmark::State& st) {
  LineLoop<ModernScanState>(st, [](ModernScanState& state, std::string_view line,
                                   OutBuffer& outLine) { ScanLineModern(state, line, outLine); });
}
BENCHMARK(BM_LineLoopModern)->Unit(benchmark::kMillisecond);

/// A whole page through WritePage into a block writer that only counts, as
/// a tree job makes it: the page's own line loop and sink, without the
/// system calls; with line numbers when the argument is 1.
void BM_WritePage(benchmark::State& st) {
  PageOptions options;
  options.lineNumbers = st.range(0) != 0;
  KeywordTable keywords;
  LoadKeywords(keywords);
  std::size_t written = 0;
  BlockWriter out([&written](std::string_view data) {
    written += data.size();
    return true;
  });
  for (auto _ : st) {
    std::size_t offset = 0;
    TextReader reader(MemoryChunks(offset));
    WritePage(reader, out, "Corpus.java", "", options, keywords);
    out.Flush();
  }
  benchmark::DoNotOptimize(written);
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * Corpus().size()));
}
BENCHMARK(BM_WritePage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace javapage

BENCHMARK_MAIN();
