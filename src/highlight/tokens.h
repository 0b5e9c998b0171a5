// The modern scanner's output as tokens: what each piece of a line is,
// with no markup, for passes that read a source's structure.
#pragma once

#include <cstdint>
#include <string_view>

#include "highlight/modern_scanner.h"

namespace javapage {

/// What a piece of a source line is: the kinds both formats colour, and the plain rest.
enum class Token : std::uint8_t {
  PLAIN,
  NAME,
  KEYWORD,
  STRING,
  COMMENT,
  NUMBER,
  OPERATOR,
  ANNOTATION,
  HASH
};

/// Receives a line's tokens in order; their texts, concatenated, are the line.
struct TokenSink {
  virtual void Add(Token kind, std::string_view text) = 0;

 protected:
  ~TokenSink() = default;
};

/// The modern scanner's tokens of one line, state carried as ScanLineModern carries it.
/// NAME is an identifier (a contextual word too, where it is no keyword); each
/// operator character is one OPERATOR token; an ANNOTATION is '@' with its
/// name and .name parts; STRING and COMMENT are the part of a literal or
/// comment on this line; PLAIN is the rest (blanks, '.', '?', '~', other
/// bytes), adjacent plain bytes in one token.
void ScanTokensModern(ModernScanState& state, std::string_view line, TokenSink& sink);

}  // namespace javapage
