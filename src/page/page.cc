#include "page/page.h"

#include <algorithm>

#include "highlight/modern_scanner.h"
#include "highlight/scanner.h"

namespace javapage {
namespace {

// The line loop for one set of scanning rules.
template <typename ScanFn>
std::uint64_t WriteLines(TextReader& reader, LineSink& out, bool lineNumbers, ScanFn scan) {
  std::uint64_t count = 0;
  std::string_view line;
  while (reader.NextLine(line)) {
    OutBuffer& outLine = out.LineBuffer();
    ++count;
    if (lineNumbers) AppendLineNumber(outLine, count);
    scan(line, outLine);
    out.WriteLineBuffer();
  }
  return count;
}

}  // namespace

std::string EscapeMarkup(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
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
                   std::string_view charset) {
  WriteHtmlHead(out, title, charset);
  WriteBodyStart(out, background);
  out.WriteLine("<CENTER><H1>" + EscapeMarkup(title) + "</H1></CENTER>");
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
  constexpr std::size_t WIDTH = 5;
  constexpr std::size_t MAX_DIGITS = 20;
  char digits[MAX_DIGITS];
  char* first = digits + MAX_DIGITS;
  do {
    *--first = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  const std::string_view text(first, static_cast<std::size_t>(digits + MAX_DIGITS - first));
  // One reservation for the whole anchor, then plain stores.
  char* to = out.Room(NAME.size() + NAME_END.size() + WIDTH + 2 * text.size() + ANCHOR_END.size());
  to = std::copy(NAME.begin(), NAME.end(), to);
  to = std::copy(text.begin(), text.end(), to);
  to = std::copy(NAME_END.begin(), NAME_END.end(), to);
  if (text.size() < WIDTH) to = std::fill_n(to, WIDTH - text.size(), ' ');
  to = std::copy(text.begin(), text.end(), to);
  to = std::copy(ANCHOR_END.begin(), ANCHOR_END.end(), to);
  out.Commit(to);
}

std::uint64_t WritePage(TextReader& reader, LineSink& out, std::string_view title,
                        std::string_view background, const PageOptions& options,
                        const KeywordTable& keywords) {
  WritePageHead(out, title, background, options.charset);
  std::uint64_t lines = 0;
  if (options.syntax == Syntax::MODERN) {
    ModernScanState state;
    lines = WriteLines(
        reader, out, options.lineNumbers,
        [&](std::string_view line, OutBuffer& outLine) { ScanLineModern(state, line, outLine); });
  } else {
    ScanState state;
    lines = WriteLines(reader, out, options.lineNumbers,
                       [&](std::string_view line, OutBuffer& outLine) {
                         ScanLine(state, line, keywords, outLine);
                       });
  }
  WritePageFoot(out);
  return lines;
}

}  // namespace javapage
