// The digest the record of a tree keeps of every file the run wrote: XXH3's
// 64 bits (seed 0), from xxHash's own header; XXH64 (seed 0) for the records
// of earlier versions. Fast enough to run over every page as it is written;
// meant to tell a changed file, not to resist an attacker.
#pragma once

#include <cstdint>
#include <string_view>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace javapage {

/// The functions a record's digests are made with.
enum class DigestKind : std::uint8_t {
  XXH64,  ///< the records of earlier versions
  XXH3,   ///< XXH3's 64 bits: what a run writes
};

/// The digest of bytes given in any number of pieces; Value() is the digest
/// of all of them so far, the same however they were cut.
class Digest {
 public:
  explicit Digest(DigestKind kind = DigestKind::XXH3) : kind_(kind) { Reset(); }

  void Reset() {
    if (kind_ == DigestKind::XXH3) {
      XXH3_64bits_reset(&xxh3_);
    } else {
      XXH64_reset(&xxh64_, 0);
    }
  }

  void Add(std::string_view data) {
    if (kind_ == DigestKind::XXH3) {
      XXH3_64bits_update(&xxh3_, data.data(), data.size());
    } else {
      XXH64_update(&xxh64_, data.data(), data.size());
    }
  }

  std::uint64_t Value() const {
    return kind_ == DigestKind::XXH3 ? XXH3_64bits_digest(&xxh3_) : XXH64_digest(&xxh64_);
  }

  /// The digest of `data` alone.
  static std::uint64_t Of(std::string_view data, DigestKind kind = DigestKind::XXH3) {
    return kind == DigestKind::XXH3 ? XXH3_64bits(data.data(), data.size())
                                    : XXH64(data.data(), data.size(), 0);
  }

 private:
  DigestKind kind_;
  XXH3_state_t xxh3_;
  XXH64_state_t xxh64_;
};

}  // namespace javapage
