// How the tree's parts report a failure: one whole line each.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace javapage {

/// Called with one line (no line end) for each failure; the run goes on.
using ReportFn = std::function<void(const std::string& message)>;

/// The line for a failure on `path`: "javapage: 'PATH': WHAT: REASON",
/// REASON the system's text for `error`.
inline std::string FailureLine(std::string_view path, std::string_view what, int error) {
  return "javapage: '" + std::string(path) + "': " + std::string(what) + ": " +
         platform::ErrorText(error);
}

}  // namespace javapage
