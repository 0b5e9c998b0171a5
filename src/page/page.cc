#include "page/page.h"

#include <array>
#include <cstring>

#include "format/classic.h"
#include "format/font_stack.h"
#include "format/site.h"
#include "highlight/classic_scanner.h"
#include "highlight/modern_scanner.h"
#include "util/ascii.h"

namespace javapage {
namespace {

// Rewrites the bidirectional controls of `out` from `from` on as their
// code points; `scratch` holds the text meanwhile.
void ShowBidiControls(OutBuffer& out, std::size_t from, OutBuffer& scratch) {
  const std::string_view text = out.view().substr(from);
  std::size_t at = text.find('\xE2');
  while (at != text.npos && !IsBidiControl(text.substr(at, 3))) at = text.find('\xE2', at + 1);
  if (at == text.npos) return;
  scratch.clear();
  scratch.Append(text);
  out.Commit(out.view().data() + from);
  const std::string_view copy = scratch.view();
  std::size_t done = 0;
  for (; at != copy.npos; at = copy.find('\xE2', at + 1)) {
    if (!IsBidiControl(copy.substr(at, 3))) continue;
    out.Append(copy.substr(done, at - done));
    AppendBidiPicture(copy.substr(at, 3), out);
    done = at + 3;
  }
  out.Append(copy.substr(done));
}

// The line loop for one set of scanning rules; with `showBidi`, each
// line's bidirectional controls as their code points.
template <typename ScanFn>
std::uint64_t WriteLines(TextReader& reader, LineSink& out, bool lineNumbers, bool showBidi,
                         ScanFn scan) {
  std::uint64_t count = 0;
  std::string_view line;
  OutBuffer scratch;
  while (reader.NextLine(line)) {
    OutBuffer& outLine = out.LineBuffer();
    ++count;
    if (lineNumbers) AppendLineNumber(outLine, count);
    const std::size_t textStart = outLine.size();
    scan(line, outLine);
    if (showBidi && line.find('\xE2') != line.npos) ShowBidiControls(outLine, textStart, scratch);
    out.WriteLineBuffer();
  }
  return count;
}

// The line loop of the site format: each line its element, its text made
// valid UTF-8 in place when it needs it.
template <typename ScanFn>
std::uint64_t WriteSiteLines(TextReader& reader, LineSink& out, SourceCharset charset,
                             ScanFn scan) {
  std::uint64_t count = 0;
  std::string_view line;
  OutBuffer text;  // a line's code, while it is rewritten
  while (reader.NextLine(line)) {
    OutBuffer& outLine = out.LineBuffer();
    ++count;
    AppendSiteLineStart(outLine, count);
    const std::size_t codeStart = outLine.size();
    scan(line, outLine);
    EndSiteLine(outLine, codeStart, line, charset, text, count);
    out.WriteLineBuffer();
  }
  return count;
}

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The modern scan of one line in `FORMAT`; on the first line, a byte-order
// mark is plain text before it.
template <class FORMAT>
auto ModernScan(ModernScanState& state, bool& firstLine) {
  return [&state, &firstLine](std::string_view line, OutBuffer& outLine) {
    if (firstLine) {
      firstLine = false;
      if (line.starts_with(BYTE_ORDER_MARK)) {
        outLine.Append(BYTE_ORDER_MARK);
        line.remove_prefix(BYTE_ORDER_MARK.size());
      }
    }
    ScanLineModernIn<FORMAT>(state, line, outLine);
  };
}

// Follows the tags of `text`, a classic-rules line scanned in `FORMAT`
// from `state`, but only after a line that leaves a run open: after the
// others, none is.
template <class FORMAT>
void FollowLine(FontStack& fonts, const ScanState& state, std::string_view text) {
  if (OpenFontCount(state) == 0) {
    fonts.Clear();
  } else {
    fonts.Follow<FORMAT>(text);
  }
}

// "00" to "99" in a row: a line number is written two digits at a time.
constexpr std::array<char, 200> DIGIT_PAIRS = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

}  // namespace

bool DeclaresUtf8(std::string_view charset) {
  return EqualIgnoringAsciiCase(charset, "utf-8") || EqualIgnoringAsciiCase(charset, "utf8");
}

void WriteHtmlHead(LineSink& out, std::string_view title, std::string_view charset) {
  out.WriteLine("<HTML>");
  out.WriteLine("<HEAD>");
  if (!charset.empty()) {
    out.WriteLine("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=" +
                  EscapeMarkup(charset) + "\">");
  }
  out.WriteLine("<TITLE>" + EscapeMarkup(title) + "</TITLE>");
  out.WriteLine("</HEAD>");
}

void WriteBodyStart(LineSink& out, std::string_view background) {
  if (background.empty()) {
    out.WriteLine("<BODY >");
  } else {
    out.WriteLine("<BODY BACKGROUND=\"" + EscapeMarkup(background) + "\">");
  }
}

void WritePageHead(LineSink& out, std::string_view title, std::string_view background,
                   std::string_view charset, bool bidiNotice) {
  WriteHtmlHead(out, title, charset);
  WriteBodyStart(out, background);
  out.WriteLine("<CENTER><H1>" + EscapeMarkup(title) + "</H1></CENTER>");
  if (bidiNotice) out.WriteLine(CLASSIC_BIDI_NOTICE);
  out.WriteLine("<SCRIPT LANGUAGE=\"JavaScript\">");
  out.WriteLine("<!--  Hide script contents from old browsers");
  out.WriteLine("document.write(\"Modified: \" + document.lastModified)");
  out.WriteLine("// End hiding of contents from old browsers  -->");
  out.WriteLine("</SCRIPT>");
  out.WriteLine("<HR SIZE=5>");
  out.WriteLine("<PRE>");
}

void WritePageFoot(LineSink& out) {
  out.WriteLine("</PRE>");
  out.WriteLine("</BODY>");
  out.WriteLine("</HTML>");
}

void AppendLineNumber(OutBuffer& out, std::uint64_t number) {
  constexpr std::string_view NAME = "<A NAME=\"L";
  constexpr std::string_view NAME_END = "\">";
  constexpr std::string_view ANCHOR_END = "</A> ";
  constexpr std::string_view PAD = "     ";  // the width a number fills at least
  constexpr std::size_t MAX_DIGITS = 20;
  constexpr std::size_t SHORT = 16;  // digits copied in one fixed-size store
  // The digits end at MAX_DIGITS; the SHORT bytes after them may be read.
  char digits[MAX_DIGITS + SHORT] = {};
  char* first = digits + MAX_DIGITS;
  for (; number >= 100; number /= 100) {
    first -= 2;
    std::memcpy(first, DIGIT_PAIRS.data() + 2 * (number % 100), 2);
  }
  if (number >= 10) {
    first -= 2;
    std::memcpy(first, DIGIT_PAIRS.data() + 2 * number, 2);
  } else {
    *--first = static_cast<char>('0' + number);
  }
  const auto size = static_cast<std::size_t>(digits + MAX_DIGITS - first);
  const std::size_t pad = size < PAD.size() ? PAD.size() - size : 0;

  // Fixed-size stores, each of which may run on into the room reserved
  // past the anchor; the next store or the end of the line covers it.
  char* to = out.Room(NAME.size() + 2 * MAX_DIGITS + NAME_END.size() + PAD.size() +
                      ANCHOR_END.size() + SHORT);
  const auto putDigits = [&](char* at) {
    if (size <= SHORT) {
      std::memcpy(at, first, SHORT);
    } else {
      std::memcpy(at, first, size);
    }
    return at + size;
  };
  std::memcpy(to, NAME.data(), NAME.size());
  to = putDigits(to + NAME.size());
  std::memcpy(to, NAME_END.data(), NAME_END.size());
  to += NAME_END.size();
  std::memcpy(to, PAD.data(), PAD.size());
  to = putDigits(to + pad);
  std::memcpy(to, ANCHOR_END.data(), ANCHOR_END.size());
  out.Commit(to + ANCHOR_END.size());
}

std::uint64_t WritePageLines(TextReader& reader, LineSink& out, const PageOptions& options,
                             const KeywordTable& keywords, SourceCharset charset) {
  bool firstLine = true;
  if (options.format == Format::SITE) {
    if (options.syntax == Syntax::MODERN) {
      ModernScanState state;
      return WriteSiteLines(reader, out, charset, ModernScan<SiteFormat>(state, firstLine));
    }
    // Each line stands alone: the runs open before it are opened again at
    // its start, those open after it closed at its end.
    ScanState state;
    FontStack fonts;
    return WriteSiteLines(reader, out, charset, [&](std::string_view line, OutBuffer& outLine) {
      fonts.AppendOpens<SiteFormat>(outLine);
      const std::size_t textStart = outLine.size();
      ScanLineIn<SiteFormat>(state, line, keywords, outLine);
      FollowLine<SiteFormat>(fonts, state, outLine.view().substr(textStart));
      fonts.AppendCloses<SiteFormat>(outLine);
    });
  }
  const bool showBidi = DeclaresUtf8(options.charset);
  if (options.syntax == Syntax::MODERN) {
    ModernScanState state;
    return WriteLines(reader, out, options.lineNumbers, showBidi,
                      ModernScan<ClassicFormat>(state, firstLine));
  }
  ScanState state;
  if (!options.lineNumbers) {
    return WriteLines(reader, out, false, showBidi, [&](std::string_view line, OutBuffer& outLine) {
      ScanLine(state, line, keywords, outLine);
    });
  }
  OutBuffer scratch;
  // Numbered classic lines: no font left open runs into a line's number.
  std::uint64_t count = 0;
  std::string_view line;
  FontStack fonts;
  while (reader.NextLine(line)) {
    OutBuffer& outLine = out.LineBuffer();
    ++count;
    fonts.AppendCloses<ClassicFormat>(outLine);
    AppendLineNumber(outLine, count);
    fonts.AppendOpens<ClassicFormat>(outLine);
    const std::size_t textStart = outLine.size();
    ScanLine(state, line, keywords, outLine);
    FollowLine<ClassicFormat>(fonts, state, outLine.view().substr(textStart));
    if (showBidi && line.find('\xE2') != line.npos) ShowBidiControls(outLine, textStart, scratch);
    out.WriteLineBuffer();
  }
  return count;
}

std::uint64_t WritePage(TextReader& reader, LineSink& out, std::string_view title,
                        std::string_view background, const PageOptions& options,
                        const KeywordTable& keywords, SourceCharset charset) {
  WritePageHead(out, title, background, options.charset, options.bidiControls);
  const std::uint64_t lines = WritePageLines(reader, out, options, keywords, charset);
  WritePageFoot(out);
  return lines;
}

}  // namespace javapage
