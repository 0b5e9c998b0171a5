#include "platform/fault_injection.h"

#include <array>

namespace javapage::platform {
namespace {

// Plain counters: the run has one thread, and nothing here may allocate,
// since an allocation hook calls in.
std::array<std::uint64_t, 3> events{};
FaultPoint failPoint = FaultPoint::READ;
std::uint64_t failAt = 0;

std::size_t Index(FaultPoint point) { return static_cast<std::size_t>(point); }

}  // namespace

void FaultInjector::Arm(FaultPoint point, std::uint64_t at) {
  events = {};
  failPoint = point;
  failAt = at;
  armed_ = true;
}

void FaultInjector::Disarm() { armed_ = false; }

bool FaultInjector::Count(FaultPoint point) {
  const std::uint64_t n = ++events[Index(point)];
  return point == failPoint && n == failAt;
}

std::uint64_t FaultInjector::Events(FaultPoint point) { return events[Index(point)]; }

}  // namespace javapage::platform
