// Choosing the stored name of a path from its directory's listing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace javapage::platform {

/// Lists the entry names of directory `dir`, or nothing when it cannot be
/// listed.
using ListDirectory =
    std::function<std::optional<std::vector<std::string>>(const std::string& dir)>;

/// The stored name of `path` as its parent directory's listing shows it:
/// the last component when an entry matches it exactly, else the single
/// entry that matches it with ASCII letter case ignored, else the last
/// component as typed. `/` separates components.
std::string StoredNameFrom(const std::string& path, const ListDirectory& list);

}  // namespace javapage::platform
