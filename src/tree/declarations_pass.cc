#include "tree/declarations_pass.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "highlight/declarations.h"
#include "page/outline.h"
#include "page/site_file.h"
#include "page/text_reader.h"
#include "platform/platform.h"
#include "util/threads.h"

namespace javapage {
namespace {

// One worker's scanner and what it has found so far.
struct PassWorker {
  SourceScanner scanner;
  Declarations declarations;
  TypeList types;
  // Of the sources it read.
  SourceTextPart summaries, outlines;

  // Reads source `i`; what it finds goes to `types`, `bytes`,
  // `declarations`, `summaries` and, without `links`, `outlines`; false when it could not be read whole, with `error`
  // telling why (0 for a source that can be read once only).
  bool Read(const SourceList& sources, std::size_t i, std::optional<SourceCharset> sourceCharset,
            bool links, SourceBytes& bytes, int& error) {
    SourceScan found;
    // A source that cannot be read twice is its page's to read.
    error = scanner.Scan(std::string(sources.path(i)), sourceCharset, declarations, found,
                         sources.fileFound(i));
    if (error != 0 || !found.charset) return false;
    bytes = found.verdict;
    types.AddTypes(declarations, static_cast<std::uint32_t>(i), *found.charset);
    const auto source = static_cast<std::uint32_t>(i);
    std::size_t start = summaries.pool.size();
    AppendNameText(declarations.summary, *found.charset, summaries.pool);
    summaries.Keep(source, start);
    // With links the table holds what the outline shows.
    if (!links) {
      start = outlines.pool.size();
      AppendOutline(declarations, *found.charset, outlines.pool);
      outlines.Keep(source, start);
    }
    return true;
  }
};

}  // namespace

int SourceScanner::Scan(const std::string& path, std::optional<SourceCharset> sourceCharset,
                        Declarations& declarations, SourceScan& found, bool noLink) {
  declarations.Clear();
  found = SourceScan();
  platform::Source source;
  if (!source.Open(path, false, noLink)) return source.error();
  if (!source.Rewind()) return 0;
  const bool check = !sourceCharset;
  Utf8Check utf8;
  std::uint64_t bytes = 0, lines = 0;
  TextReader text([&](char* buffer, std::size_t capacity) {
    const std::ptrdiff_t got = source.Read(buffer, capacity);
    if (got > 0) {
      bytes += static_cast<std::uint64_t>(got);
      if (check) utf8.Feed({buffer, static_cast<std::size_t>(got)});
    }
    return got;
  });
  reader_.Start(declarations);
  try {
    for (std::string_view line; text.NextLine(line); ++lines) reader_.AddLine(line);
  } catch (const ReadError&) {
    declarations.Clear();
    return source.error();
  }
  // The bytes that 0x1A ends the lines before count in the page's size
  // and its UTF-8 check.
  rest_.resize(64 << 10);
  std::ptrdiff_t got;
  while ((got = source.Read(rest_.data(), rest_.size())) > 0) {
    bytes += static_cast<std::uint64_t>(got);
    if (check) utf8.Feed({rest_.data(), static_cast<std::size_t>(got)});
  }
  if (got < 0) {
    declarations.Clear();
    return source.error();
  }
  found.lines = lines;
  found.bytes = bytes;
  found.charset = CharsetToRead(sourceCharset, utf8.valid());
  found.verdict = !check || utf8.valid() ? SourceBytes::UTF8 : SourceBytes::NOT_UTF8;
  return 0;
}

void ReadSourcesOnThreads(
    std::size_t count, unsigned threads,
    const std::function<bool(unsigned worker, std::size_t i, bool again)>& read) {
  std::mutex putOffLock;
  std::vector<std::size_t> putOff;
  ForEachParallel(
      threads, count,
      [&](unsigned worker, std::size_t i) {
        if (read(worker, i, false)) return;
        const std::lock_guard<std::mutex> hold(putOffLock);
        putOff.push_back(i);
      },
      [] { return !platform::Interrupted(); });
  std::sort(putOff.begin(), putOff.end());
  for (const std::size_t i : putOff) {
    if (platform::Interrupted()) break;
    read(0, i, true);
  }
}

DeclaredTypes ReadDeclaredTypes(const SourceList& sources,
                                std::optional<SourceCharset> sourceCharset, unsigned jobs,
                                bool links) {
  DeclaredTypes found;
  found.bytes.assign(sources.size(), SourceBytes::UNREAD);
  const unsigned threads =
      std::max(1u, static_cast<unsigned>(std::min<std::size_t>(jobs, sources.size())));
  std::vector<PassWorker> workers(threads);
  // The table takes the sources in their order, so that it is the same
  // whatever the number of workers. A worker that has read a source leaves
  // it ready and adds, in order, what is ready when the table is free;
  // when another worker is adding, it goes on reading instead of waiting.
  // Sources are taken in order, so few wait at once.
  if (links) found.table = std::make_unique<TypesTable>();
  std::vector<Declarations> declared(links ? sources.size() : 0);
  const std::unique_ptr<std::atomic<bool>[]> ready(links ? new std::atomic<bool>[sources.size()]()
                                                         : nullptr);
  std::mutex tableLock;
  std::size_t nextToAdd = 0;  // under tableLock
  const auto addReady = [&] {
    const std::unique_lock<std::mutex> hold(tableLock, std::try_to_lock);
    if (!hold.owns_lock()) return;
    for (; nextToAdd < sources.size() && ready[nextToAdd].load(std::memory_order_acquire);
         ++nextToAdd) {
      found.table->AddSource(declared[nextToAdd]);
      declared[nextToAdd] = Declarations();
    }
  };
  ReadSourcesOnThreads(sources.size(), threads, [&](unsigned w, std::size_t i, bool again) {
    PassWorker& worker = workers[w];
    int error = 0;
    if (!worker.Read(sources, i, sourceCharset, links, found.bytes[i], error)) {
      worker.declarations.Clear();
      // Held by another worker, or a read that failed: once more at the
      // end, so that a passing fault leaves no page without its types.
      if (!again) return false;
      // A link is its page's to report, as the walk's links are.
      if (error != 0 && error != platform::FAILED_LINK) found.unread.push_back({i, error});
    }
    if (links) {
      declared[i] = std::move(worker.declarations);
      worker.declarations = Declarations();
      ready[i].store(true, std::memory_order_release);
      addReady();
    }
    return true;
  });
  for (const PassWorker& worker : workers) found.types.Append(worker.types);
  std::vector<SourceTextPart> summaries, outlines;
  for (PassWorker& worker : workers) {
    summaries.push_back(std::move(worker.summaries));
    outlines.push_back(std::move(worker.outlines));
  }
  found.summaries.Gather(summaries, sources.size());
  found.outlines.Gather(outlines, sources.size());
  if (links) {
    // What a worker left ready last; sources not taken (an interrupt)
    // declare nothing, as they were left.
    for (; nextToAdd < sources.size(); ++nextToAdd) found.table->AddSource(declared[nextToAdd]);
    // Two sources of one qualified name: the first by page path is found,
    // as in a tree made in shards.
    std::vector<std::uint32_t> order(sources.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&sources](std::uint32_t a, std::uint32_t b) {
      return sources.pagePath(a) < sources.pagePath(b);
    });
    found.table->Finish(order, threads);
  }
  return found;
}

}  // namespace javapage
