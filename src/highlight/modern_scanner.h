// The line scanner by the rules of the Java language as javac reads it:
// one source line in, one coloured and escaped line out.
//
// Colours: reserved words (the fifty of the classic table plus assert,
// enum and strictfp, exact letter case) BLUE; string and character
// literals and text blocks RED; numbers PURPLE; comments GREEN; each
// operator character MAROON and '#' BLUE, as the classic scanner writes
// them; annotations OLIVE, the '@' with the name after it; identifiers,
// blanks, '.', '?', '~' and every other byte plain. Contextual words are
// BLUE only where the line itself shows their use (see ScanLineModern).
#pragma once

#include <string>
#include <string_view>

#include "util/out_buffer.h"

namespace javapage {

/// What goes on from one line to the next: only a block comment or a text
/// block, the two things Java lets span a line end.
struct ModernScanState {
  bool inBlockComment = false;  ///< a /* comment is open: the next line starts inside it
  bool inTextBlock = false;     ///< a """ text block is open: the next line starts inside it
};

/// Appends the output line for one source `line` (without its line end) to
/// `outLine` and updates `state`. Every byte of `line` appears in order, as
/// itself or as its entity (&amp; &lt; &gt; &quot;); fonts never nest, none
/// is empty, and each one opened on the line is closed on it: a comment or
/// text block that goes on is closed at the line end and opened again at
/// the start of the next line, so every output line stands alone.
///
/// The tokens, each coloured whole:
/// - a string ends at its own unescaped '"', a character literal at its
///   own unescaped '\''; a backslash escapes the next byte; either one
///   still open ends at a CR or at the end of the line;
/// - a text block runs from `"""` to the next unescaped `"""`, across lines;
/// - a comment runs from `//` to a CR or the line end, or from `/*` to the
///   first `*/` after it, across lines;
/// - a number starts at a digit, or at a '.' before a digit, and is
///   written as Java does: `0x` hex digits with an optional fraction and
///   `p` exponent, `0b` binary digits, decimal digits with an optional
///   fraction and `e` exponent, any '_' among the digits, then its suffix
///   (L for a whole number; F or D); an exponent counts only with a digit;
/// - an identifier is a run of ASCII letters, digits, '_', '$' and bytes
///   0x80 and above, not starting with a digit; digits inside it are no
///   number;
/// - an annotation is '@' with the identifier right after it and any
///   `.identifier` parts that follow without a blank.
///
/// Contextual words, by what the same line shows ("followed by" skips
/// blanks, space, tab and form feed, but nothing else):
/// - `var`, `record`, `permits`: followed by an identifier that is not a
///   reserved word;
/// - `sealed`, `non-sealed`: followed by `class`, `interface`, `abstract`,
///   `static`, `strictfp`, `public`, `protected` or `private`; `non-sealed`
///   is one font, its '-' included;
/// - `yield`: at the start of a statement (nothing but blanks before it on
///   the line, or after `{`, `}`, `;`, a `:` that is no `::`, or `else`)
///   and followed by the start of an expression: an identifier other than
///   `instanceof`, a digit, a quote, `(`, `!`, `~`, or a single `+` or `-`
///   that is no `++ -- += -= ->`;
/// - `when`: on a line whose first word is `case`, after an identifier, a
///   number or `)`, and followed by an identifier, a digit, `(` or `!`;
/// - the module words: `module`, `open`, `requires`, `exports`, `opens`,
///   `uses` and `provides` as the first word of a line and followed by an
///   identifier make a module line; on a module line, those and
///   `transitive`, `to` and `with` are BLUE where no '.' touches them.
void ScanLineModern(ModernScanState& state, std::string_view line, OutBuffer& outLine);

struct ClassicFormat;
struct SiteFormat;

/// The same scan written in `FORMAT`: ClassicFormat, whose output is the
/// above, or SiteFormat (format/), whose runs are the same in its markup.
template <class FORMAT>
void ScanLineModernIn(ModernScanState& state, std::string_view line, OutBuffer& outLine);
template <>
void ScanLineModernIn<ClassicFormat>(ModernScanState& state, std::string_view line,
                                     OutBuffer& outLine);
template <>
void ScanLineModernIn<SiteFormat>(ModernScanState& state, std::string_view line,
                                  OutBuffer& outLine);

/// Returns the output line for one source `line` as a fresh string.
std::string ScanLineModern(ModernScanState& state, std::string_view line);

/// The same scan as the OutBuffer form, one byte at a time and without its
/// fast paths: slower, and always the same output (the fuzzers hold it to
/// that).
void ScanLineModernPlain(ModernScanState& state, std::string_view line, OutBuffer& outLine);

}  // namespace javapage
