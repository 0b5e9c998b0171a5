// Small pieces the line scanners build their output from: precomputed
// output padded for one fixed-size copy, and stop-byte tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "format/escape.h"
#include "format/format.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace javapage {

/// The twenty operator characters, each written in its own MAROON font by
/// both rule sets.
inline constexpr std::string_view OPERATORS = "!%&()*+,-:;<=>[]^{|}";

/// A precomputed piece of output, padded so that it is always copied whole
/// with one fixed-size copy of ROOM bytes.
template <std::size_t N>
struct Padded {
  static constexpr std::size_t ROOM = N;
  std::array<char, ROOM> text{};
  std::size_t size = 0;

  constexpr Padded() = default;
  constexpr explicit Padded(std::string_view part) { Add(part); }
  constexpr void Add(std::string_view part) {
    for (char c : part) text[size++] = c;
  }
  constexpr std::string_view view() const { return {text.data(), size}; }
};

/// The padded piece that every operator's output fits in.
using Piece = Padded<40>;

/// The bytes that both rule sets colour on their own outside comments and
/// literals: the twenty operators, the hash and a slash that opens no
/// comment.
inline constexpr std::string_view CODE_PIECE_BYTES = "!%&()*+,-:;<=>[]^{|}#/";

/// For every byte of CODE_PIECE_BYTES, its coloured output in `FORMAT`
/// ('#' in the hash's tags, the others in the operators'); for others,
/// nothing.
template <class FORMAT>
constexpr std::array<Piece, 256> MakeCodePieces() {
  std::array<Piece, 256> pieces{};
  for (std::size_t k = 0; k < CODE_PIECE_BYTES.size(); ++k) {
    const char c = CODE_PIECE_BYTES[k];
    Piece& piece = pieces[static_cast<unsigned char>(c)];
    piece.Add(OpenTag<FORMAT>(c == '#' ? Token::HASH : Token::OPERATOR));
    const std::string_view entity = Entity(c);
    piece.Add(entity.empty() ? CODE_PIECE_BYTES.substr(k, 1) : entity);
    piece.Add(FORMAT::CLOSE);
  }
  return pieces;
}

/// The pieces of MakeCodePieces, indexed by the byte itself: one load from
/// the byte to the piece, whose size the output cursor waits for.
template <class FORMAT>
inline constexpr std::array<Piece, 256> CODE_PIECES = MakeCodePieces<FORMAT>();

/// Copies `size` bytes, at most sixteen, from `from` to `to` with a few
/// fixed-size copies that read and write nothing beyond them.
inline void CopySmall(char* to, const char* from, std::size_t size) {
  if (size >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + size - 8, from + size - 8, 8);
  } else if (size >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + size - 4, from + size - 4, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

/// Copies `size` bytes: with a few fixed-size copies up to sixteen, with
/// memcpy above.
inline void CopyBytes(char* to, const char* from, std::size_t size) {
  if (size <= 16) {
    CopySmall(to, from, size);
  } else {
    std::memcpy(to, from, size);
  }
}

/// Marks the bytes in `STOPS`.
template <char... STOPS>
constexpr std::array<bool, 256> MakeStops() {
  std::array<bool, 256> stops{};
  ((stops[static_cast<unsigned char>(STOPS)] = true), ...);
  return stops;
}

/// True for the bytes in `STOPS`.
template <char... STOPS>
constexpr std::array<bool, 256> STOP_TABLE = MakeStops<STOPS...>();

#if defined(__SSE2__)
/// Bit k set when byte k of `chunk` is one of `STOPS`.
template <char... STOPS>
inline unsigned StopMask(__m128i chunk) {
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(STOPS)))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

}  // namespace javapage
