// The runs that classic-rules lines leave open, as a browser follows their
// tags, in either format.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "format/format.h"
#include "util/out_buffer.h"

namespace javapage {

/// The kinds of the runs a run of lines leaves open, innermost last, as a
/// browser follows their tags: the classic scanner may leave runs open
/// across lines and nest them (`1a//x`), and a close ends the innermost,
/// which is not always the one the scanner meant. With it a line can be
/// made to stand alone: the runs open before it opened again at its start,
/// those open after it closed at its end.
class FontStack {
 public:
  /// Follows the tags of `line`, written in FORMAT (its tags, the
  /// entities, no other '<'): each opening tag pushes its kind, each close
  /// pops one; a close with nothing open changes nothing.
  template <class FORMAT>
  void Follow(std::string_view line) {
    for (std::size_t i = line.find('<'); i != std::string_view::npos; i = line.find('<', i)) {
      const std::string_view tag = line.substr(i);
      if (tag.starts_with(FORMAT::CLOSE)) {
        if (depth_ > 0) --depth_;
        i += FORMAT::CLOSE.size();
        continue;
      }
      const auto [kind, size] = Opening<FORMAT>(tag);
      if (size == 0) {
        ++i;  // no other tag is written; as text, it cannot be lost
        continue;
      }
      if (depth_ < ROOM) kinds_[depth_] = kind;
      ++depth_;
      i += size;
    }
  }

  /// Forgets every open run: for a line after which none is open.
  void Clear() { depth_ = 0; }

  /// Appends FORMAT's close for each open run.
  template <class FORMAT>
  void AppendCloses(OutBuffer& out) const {
    for (std::size_t k = 0; k < depth_; ++k) out.Append(FORMAT::CLOSE);
  }

  /// Appends FORMAT's opening tags of the open runs, outermost first.
  template <class FORMAT>
  void AppendOpens(OutBuffer& out) const {
    for (std::size_t k = 0; k < depth_ && k < ROOM; ++k) out.Append(OpenTag<FORMAT>(kinds_[k]));
  }

  /// The number of runs open.
  std::size_t depth() const { return depth_; }

 private:
  /// The kind whose opening tag in FORMAT starts `text`, and the tag's
  /// size; a size of 0 when none does. A hash's tag reads as a keyword's.
  template <class FORMAT>
  static std::pair<Token, std::size_t> Opening(std::string_view text) {
    for (Token kind : {Token::KEYWORD, Token::STRING, Token::COMMENT, Token::NUMBER,
                       Token::OPERATOR, Token::ANNOTATION}) {
      const std::string_view open = OpenTag<FORMAT>(kind);
      if (text.starts_with(open)) return {kind, open.size()};
    }
    return {Token::PLAIN, 0};
  }

  static constexpr std::size_t ROOM = 15;
  std::array<Token, ROOM> kinds_{};
  std::size_t depth_ = 0;  // may exceed ROOM: those deeper are not remembered
};

}  // namespace javapage
