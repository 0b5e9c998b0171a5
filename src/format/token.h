// What a scanner hands on: the kind of each piece of a line, and the sink
// that receives them.
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace javapage
