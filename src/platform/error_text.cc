// The texts of failure codes, the same on every system for the codes of
// the seam's own.
#include "platform/platform.h"
#include "platform/system_calls.h"

namespace javapage::platform {

std::string ErrorText(int code) {
  switch (code) {
    case FAILED_DIRECTORY:
      return "Is a directory";
    case FAILED_HELD:
      return "held by another process";
    case FAILED_NOT_REGULAR:
      return "not a regular file";
    default:
      return system_calls::ErrorText(code);
  }
}

}  // namespace javapage::platform
