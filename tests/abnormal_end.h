// What a run's standard error gets when it ends abnormally (a read error
// after the open, memory run out), as the tests expect it.
#pragma once

#include <string>

namespace javapage::testing {

/// What standard error gets when a run ends abnormally.
inline const std::string ABNORMAL = "\r\nabnormal program termination\r\n";

}  // namespace javapage::testing
