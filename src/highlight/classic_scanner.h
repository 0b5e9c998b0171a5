// The classic line scanner: one source line in, one coloured and escaped line out.
#pragma once

#include <string>
#include <string_view>

#include "highlight/keywords.h"
#include "util/out_buffer.h"

namespace javapage {

/// The scanner's state, carried from each line to the next for the whole
/// run: a block comment or a literal left open at a line end goes on.
struct ScanState {
  bool inWord = false;          ///< letters (then digits) are collected into `word`
  std::string word;             ///< the identifier so far; empty unless `inWord`
  bool inComment = false;       ///< inside a comment; a GREEN font is open
  bool inLineComment = false;   ///< the comment began with // and ends with the line
  bool inLiteral = false;       ///< inside a string or character literal; RED is open
  bool inNumber = false;        ///< a number is being written; PURPLE is open
  bool literalOpening = false;  ///< set by an opening quote, cleared by its own action
};

/// Appends the output line for one source `line` (without its line end) to
/// `outLine` and updates `state`. Every byte of `line` appears in the
/// result in order, as itself or as its entity, with font tags between.
void ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords,
              std::string& outLine);

/// The same, appending to a buffer that is written in place: the form for
/// a run, whose one buffer then holds each line in turn without clearing
/// or copying it.
void ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords,
              OutBuffer& outLine);

/// The same by the per-byte action alone, with none of the fast paths
/// that ScanLine takes: the reference that those are checked against.
void ScanLineByteByByte(ScanState& state, std::string_view line, const KeywordTable& keywords,
                        OutBuffer& outLine);

/// Returns the output line for one source `line` as a fresh string.
std::string ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords);

}  // namespace javapage
