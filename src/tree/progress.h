// Standard error during a tree's run: the error lines, the status line on
// a terminal, the summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "tree/options.h"

namespace javapage {

/// What a run wrote, as its summary line counts it.
struct RunSummary {
  std::size_t pages = 0;
  std::optional<std::uint64_t> types;  ///< the types of the pages written (the site format)
  std::optional<std::uint64_t> uses;   ///< their links to types of the tree (a linked tree)
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
};

/// The run's messages on standard error. Safe for threads; each message is
/// one whole write, so lines never interleave. Control bytes of the text
/// (a file name may hold any) show as '?', so no name can steer the
/// terminal or split a line.
class Progress {
 public:
  /// `width`: the terminal's columns (0: unknown); a status line is cut to
  /// fit in them.
  Progress(ProgressStyle style, unsigned width);

  /// Writes the error line `line` (without line end), after removing the
  /// status line from the terminal; the status line comes back with the
  /// next Tick.
  void Report(std::string_view line);

  /// Writes the line `line` as Report does, but as a notice: it is not
  /// counted among the error lines.
  void Notice(std::string_view line);

  /// The error lines reported so far.
  std::size_t reported() const;

  /// Shows files `done` of `total`, the `bytes` read and the file at hand,
  /// when the style shows progress and its interval has passed.
  void Tick(std::size_t done, std::size_t total, std::uint64_t bytes, std::string_view current);

  /// Removes the status line, for a run that ends without a summary.
  void Clear();

  /// Writes the summary line (when the style shows progress): "480 pages,
  /// 724 types, 9,120 uses, 134,900 lines, 4.7 MB in 1.2 s: " and the top
  /// index's path; types and uses only where the run knows them.
  void Summary(const RunSummary& run, std::string_view topIndex);

 private:
  using Clock = std::chrono::steady_clock;

  // Writes `text` as one message; the lock is held.
  void Write(std::string_view text);

  const ProgressStyle style_;
  const unsigned width_;
  const Clock::time_point start_;
  mutable std::mutex lock_;
  Clock::time_point shown_;   // when progress was last shown
  bool statusShown_ = false;  // a status line stands on the terminal
  bool everShown_ = false;
  std::size_t reported_ = 0;
};

}  // namespace javapage
