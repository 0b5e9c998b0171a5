// Texts kept by source for a whole tree, one after another in one pool: a
// tree's many sources hold little each.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace javapage {

/// A text for each source of a tree, empty for most; built once, then read.
class SourceTexts {
 public:
  /// Keeps `texts`, (source, text) pairs in any order, for `count` sources;
  /// of two for one source the later in `texts` is kept. Empties `texts`.
  void Gather(std::vector<std::pair<std::uint32_t, std::string>>& texts, std::size_t count) {
    pool_.clear();
    at_.clear();
    if (texts.empty()) return;
    std::stable_sort(texts.begin(), texts.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    at_.assign(count + 1, 0);
    std::size_t next = 0;
    for (std::size_t i = 0; i < count; ++i) {
      at_[i] = pool_.size();
      for (; next < texts.size() && texts[next].first == i; ++next) {
        if (next + 1 == texts.size() || texts[next + 1].first != i) pool_ += texts[next].second;
      }
    }
    at_[count] = pool_.size();
    texts.clear();
  }

  /// The text of `source`; empty when it has none.
  std::string_view operator[](std::size_t source) const {
    return at_.empty() ? std::string_view{}
                       : std::string_view(pool_).substr(at_[source], at_[source + 1] - at_[source]);
  }

 private:
  std::string pool_;
  std::vector<std::size_t> at_;  // by source, one more for the end; empty: no texts
};

}  // namespace javapage
