// XXH64 (xxHash, 64 bits, seed 0): the digest the record of a tree keeps
// of every file the run wrote. Fast enough to run over every page as it is
// written; meant to tell a changed file, not to resist an attacker.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace javapage {

/// XXH64 of bytes given in any number of pieces; Value() is the digest of
/// all of them so far, the same however they were cut.
class Digest {
 public:
  Digest() { Reset(); }

  void Reset() {
    lanes_[0] = PRIME1 + PRIME2;
    lanes_[1] = PRIME2;
    lanes_[2] = 0;
    lanes_[3] = 0 - PRIME1;
    total_ = 0;
    held_ = 0;
  }

  void Add(std::string_view data) {
    const char* p = data.data();
    std::size_t size = data.size();
    total_ += size;
    if (held_ > 0) {
      const std::size_t take = std::min(size, STRIPE - held_);
      std::memcpy(buffer_ + held_, p, take);
      held_ += take;
      p += take;
      size -= take;
      if (held_ < STRIPE) return;
      Stripe(buffer_);
      held_ = 0;
    }
    for (; size >= STRIPE; p += STRIPE, size -= STRIPE) Stripe(p);
    std::memcpy(buffer_, p, size);
    held_ = size;
  }

  std::uint64_t Value() const {
    std::uint64_t h;
    if (total_ >= STRIPE) {
      h = Rotl(lanes_[0], 1) + Rotl(lanes_[1], 7) + Rotl(lanes_[2], 12) + Rotl(lanes_[3], 18);
      for (const std::uint64_t lane : lanes_) h = (h ^ Round(0, lane)) * PRIME1 + PRIME4;
    } else {
      h = PRIME5;
    }
    h += total_;
    const char* p = buffer_;
    std::size_t size = held_;
    for (; size >= 8; p += 8, size -= 8) h = Rotl(h ^ Round(0, Read64(p)), 27) * PRIME1 + PRIME4;
    if (size >= 4) {
      h = Rotl(h ^ (Read32(p) * PRIME1), 23) * PRIME2 + PRIME3;
      p += 4;
      size -= 4;
    }
    for (; size > 0; ++p, --size)
      h = Rotl(h ^ (static_cast<unsigned char>(*p) * PRIME5), 11) * PRIME1;
    h ^= h >> 33;
    h *= PRIME2;
    h ^= h >> 29;
    h *= PRIME3;
    h ^= h >> 32;
    return h;
  }

  /// The digest of `data` alone.
  static std::uint64_t Of(std::string_view data) {
    Digest digest;
    digest.Add(data);
    return digest.Value();
  }

 private:
  static constexpr std::uint64_t PRIME1 = 0x9E3779B185EBCA87ULL;
  static constexpr std::uint64_t PRIME2 = 0xC2B2AE3D27D4EB4FULL;
  static constexpr std::uint64_t PRIME3 = 0x165667B19E3779F9ULL;
  static constexpr std::uint64_t PRIME4 = 0x85EBCA77C2B2AE63ULL;
  static constexpr std::uint64_t PRIME5 = 0x27D4EB2F165667C5ULL;
  static constexpr std::size_t STRIPE = 32;

  static std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static std::uint64_t Round(std::uint64_t acc, std::uint64_t input) {
    return Rotl(acc + input * PRIME2, 31) * PRIME1;
  }
  // Little-endian reads, whatever the machine.
  static std::uint64_t Read64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
  }
  static std::uint64_t Read32(const char* p) {
    std::uint64_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
  }

  void Stripe(const char* p) {
    for (int i = 0; i < 4; ++i) lanes_[i] = Round(lanes_[i], Read64(p + 8 * i));
  }

  std::uint64_t lanes_[4];
  std::uint64_t total_;
  char buffer_[STRIPE];
  std::size_t held_;
};

}  // namespace javapage
