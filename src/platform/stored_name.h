// Choosing the stored name of a path from its directory's listing.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace javapage::platform {

/// Called with each entry name of a directory; returns false to stop.
using VisitEntry = std::function<bool(std::string_view entry)>;

/// Calls `visit` with each entry name of directory `dir` until it returns
/// false; returns false when the directory cannot be listed. Entries are
/// visited one at a time, so a huge directory costs no memory.
using ListDirectory = std::function<bool(const std::string& dir, const VisitEntry& visit)>;

/// The stored name of `path` as its parent directory's listing shows it:
/// the last component when an entry matches it exactly, else the single
/// entry that matches it with ASCII letter case ignored, else the last
/// component as typed. `/` separates components.
std::string StoredNameFrom(const std::string& path, const ListDirectory& list);

}  // namespace javapage::platform
