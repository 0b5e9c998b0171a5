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
  bool inComment = false;       ///< inside a comment; its tag is open
  bool inLineComment = false;   ///< the comment began with // and ends with the line
  bool inLiteral = false;       ///< inside a string or character literal; its tag is open
  bool inNumber = false;        ///< a number is being written; its tag is open
  bool literalOpening = false;  ///< set by an opening quote, cleared by its own action
};

struct ClassicFormat;
struct SiteFormat;

/// Appends the output line for one source `line` (without its line end) to
/// `outLine` in `FORMAT` and updates `state`. Every byte of `line` appears
/// in the result in order, as itself or as its entity, with FORMAT's tags
/// between: ClassicFormat's FONT tags, or SiteFormat's spans, the same
/// runs in its markup. Tags may stay open across lines and nest. The form
/// for a run, whose one buffer then holds each line in turn without
/// clearing or copying it.
template <class FORMAT>
void ScanLineIn(ScanState& state, std::string_view line, const KeywordTable& keywords,
                OutBuffer& outLine);
template <>
void ScanLineIn<ClassicFormat>(ScanState& state, std::string_view line,
                               const KeywordTable& keywords, OutBuffer& outLine);
template <>
void ScanLineIn<SiteFormat>(ScanState& state, std::string_view line, const KeywordTable& keywords,
                            OutBuffer& outLine);

/// The same in the classic format.
inline void ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords,
                     OutBuffer& outLine) {
  ScanLineIn<ClassicFormat>(state, line, keywords, outLine);
}

/// The same in the classic format, appending to a string.
void ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords,
              std::string& outLine);

/// The same by the per-byte action alone, with none of the fast paths
/// that ScanLineIn takes: the reference that those are checked against.
template <class FORMAT = ClassicFormat>
void ScanLineByteByByte(ScanState& state, std::string_view line, const KeywordTable& keywords,
                        OutBuffer& outLine);
template <>
void ScanLineByteByByte<ClassicFormat>(ScanState& state, std::string_view line,
                                       const KeywordTable& keywords, OutBuffer& outLine);
template <>
void ScanLineByteByByte<SiteFormat>(ScanState& state, std::string_view line,
                                    const KeywordTable& keywords, OutBuffer& outLine);

/// The number of tags that ScanLineIn leaves open after a line in
/// `state`: one each for a number, a comment and a literal that go on.
inline int OpenFontCount(const ScanState& state) {
  return state.inNumber + state.inComment + state.inLiteral;
}

/// Returns the classic output line for one source `line` as a fresh string.
std::string ScanLine(ScanState& state, std::string_view line, const KeywordTable& keywords);

}  // namespace javapage
