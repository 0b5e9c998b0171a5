// A test seam that makes the Nth read, write, allocation, rename or open of
// a run fail.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace javapage::platform {

/// The points where the system can fail a run: a read of a source, a
/// write of output (standard output or a page file), an allocation, the
/// rename that puts a page in place, the opening of a file or folder
/// (which then finds the process's descriptors run out).
enum class FaultPoint { READ, WRITE, ALLOCATION, RENAME, OPEN };

/// Counts the reads, writes, allocations and renames of a run and makes
/// the Nth one of a chosen kind fail. Inert (counts nothing, fails nothing)
/// until a test executable arms it; the program itself never does. Safe
/// for threads: Arm and Disarm come before and after the run's threads,
/// and every count is atomic.
class FaultInjector {
 public:
  /// Starts counting from zero; when `failAt` > 0, the `failAt`-th event
  /// at `point` fails (the first event is 1); 0 only counts.
  static void Arm(FaultPoint point, std::uint64_t failAt);

  /// Makes `step` run at the `at`-th event at `point` (the first event is
  /// 1), before that event happens: a test's change to the file system at
  /// a known moment of the run. Set before the run's threads, like Arm.
  static void Then(FaultPoint point, std::uint64_t at, void (*step)());

  /// Stops counting; the counts stay readable.
  static void Disarm();

  /// Counts one event at `point`; true when that event must fail.
  static bool Hit(FaultPoint point) {
    return armed_.load(std::memory_order_relaxed) && Count(point);
  }

  /// The events counted at `point` since the last Arm.
  static std::uint64_t Events(FaultPoint point);

  /// From now on a read of a source whose path ends in `pathEnd` (text
  /// that lives as long as the process), once `after` of its bytes are
  /// read, waits until an interrupt arrives and then fails: a source on a
  /// stalled disk. Called before any thread starts.
  static void StallReads(const char* pathEnd, std::uint64_t after) {
    stallPath_ = pathEnd;
    stallAfter_ = after;
  }

  /// From now on the system acts as a file system without a rename that
  /// never replaces (RENAME_NOREPLACE). Called before any thread starts.
  static void LackNoReplace() { lacksNoReplace_ = true; }
  static bool LacksNoReplace() { return lacksNoReplace_; }

  /// True when the read of source `path`, `done` bytes of it read, stalls.
  static bool Stalls(std::string_view path, std::uint64_t done) {
    return stallPath_ && done >= stallAfter_ && path.ends_with(stallPath_);
  }

 private:
  static bool Count(FaultPoint point);

  static inline std::atomic<bool> armed_{false};
  static inline const char* stallPath_ = nullptr;
  static inline std::uint64_t stallAfter_ = 0;
  static inline bool lacksNoReplace_ = false;
};

}  // namespace javapage::platform
