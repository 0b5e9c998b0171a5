#include "platform/fault_injection.h"

#include <array>

namespace javapage::platform {
namespace {

// Atomic counters, for the tree's workers; nothing here may allocate, since
// an allocation hook calls in. The failing point is set before any thread.
std::array<std::atomic<std::uint64_t>, 5> events{};
FaultPoint failPoint = FaultPoint::READ;
std::uint64_t failAt = 0;
FaultPoint stepPoint = FaultPoint::READ;
std::uint64_t stepAt = 0;
void (*stepToTake)() = nullptr;

std::size_t Index(FaultPoint point) { return static_cast<std::size_t>(point); }

}  // namespace

void FaultInjector::Arm(FaultPoint point, std::uint64_t at) {
  for (auto& count : events) count.store(0);
  failPoint = point;
  failAt = at;
  armed_ = true;
}

void FaultInjector::Then(FaultPoint point, std::uint64_t at, void (*step)()) {
  stepPoint = point;
  stepAt = at;
  stepToTake = step;
}

void FaultInjector::Disarm() { armed_ = false; }

bool FaultInjector::Count(FaultPoint point) {
  const std::uint64_t n = events[Index(point)].fetch_add(1, std::memory_order_relaxed) + 1;
  if (stepToTake && point == stepPoint && n == stepAt) stepToTake();
  return point == failPoint && n == failAt;
}

std::uint64_t FaultInjector::Events(FaultPoint point) { return events[Index(point)].load(); }

}  // namespace javapage::platform
