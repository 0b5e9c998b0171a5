// Texts kept by source for a whole tree: most sources have one or none,
// small, so each is kept in a pool of texts of the worker that made it and
// found through one small entry by source, never copied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace javapage {

/// The texts one worker makes, one after another.
struct SourceTextPart {
  struct Text {
    std::uint32_t source;
    std::uint32_t size;
    std::size_t start;  ///< in `pool`
  };
  std::string pool;
  std::vector<Text> texts;

  /// Keeps what `pool` holds from `start` as the text of `source`, unless empty.
  void Keep(std::uint32_t source, std::size_t start) {
    if (pool.size() > start)
      texts.push_back({source, static_cast<std::uint32_t>(pool.size() - start), start});
  }
};

/// A text for each source of a tree, empty for most; built once, then read.
class SourceTexts {
 public:
  /// Takes the texts of `parts` for `count` sources, each text's source
  /// below `count`; of two for one source the last (in the order of
  /// `parts`, then of their texts) is kept. Empties `parts`.
  void Gather(std::vector<SourceTextPart>& parts, std::size_t count) {
    pools_.clear();
    at_.clear();
    for (SourceTextPart& part : parts) {
      if (part.texts.empty()) continue;
      if (at_.empty()) at_.assign(count, At{});
      const auto pool = static_cast<std::uint32_t>(pools_.size());
      for (const SourceTextPart::Text& text : part.texts)
        at_[text.source] = {pool, text.size, text.start};
      part.pool.shrink_to_fit();  // kept to the run's end: no room to spare
      pools_.push_back(std::move(part.pool));
    }
    parts.clear();
  }

  /// The text of `source`; empty when it has none.
  std::string_view operator[](std::size_t source) const {
    if (at_.empty()) return {};
    const At& at = at_[source];
    return at.size == 0 ? std::string_view{}
                        : std::string_view(pools_[at.pool]).substr(at.start, at.size);
  }

 private:
  struct At {
    std::uint32_t pool = 0;
    std::uint32_t size = 0;
    std::size_t start = 0;
  };
  std::vector<std::string> pools_;
  std::vector<At> at_;  // by source; empty: no texts
};

}  // namespace javapage
