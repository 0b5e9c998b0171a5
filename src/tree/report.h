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
/// REASON the system's text for `error`. A link in the way of the tree
/// (FAILED_LINK) is named whatever was being done: "javapage: 'PATH': is
/// a symbolic link: not written through".
inline std::string FailureLine(std::string_view path, std::string_view what, int error) {
  if (error == platform::FAILED_LINK) what = platform::LINK_IN_THE_WAY;
  return "javapage: '" + std::string(path) + "': " + std::string(what) + ": " +
         platform::ErrorText(error);
}

}  // namespace javapage
