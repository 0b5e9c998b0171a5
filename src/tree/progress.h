// Standard error during a tree's run: the error lines, the status line on
// a terminal, the summary.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "driver/options.h"

namespace javapage {

/// How the run's progress shows.
enum class ProgressStyle {
  NONE,      ///< only the error lines
  IN_PLACE,  ///< a status line redrawn in place, at most ten times a second
  LINES,     ///< plain lines, at most one a second
};

/// The style for `option` when standard error is (`smartTerminal`) or is
/// not a terminal that can redraw a line.
ProgressStyle ChooseProgressStyle(Options::Progress option, bool smartTerminal);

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

  /// Writes the summary line (when the style shows progress): pages, lines,
  /// bytes, the seconds since the start, and the top index's path.
  void Summary(std::size_t pages, std::uint64_t lines, std::uint64_t bytes,
               std::string_view topIndex);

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
