#include "page/page.h"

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
  char digits[20];
  int size = 0;
  do {
    digits[size++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  constexpr std::string_view NAME = "<A NAME=\"L";
  out.Append(NAME);
  for (int i = size; i-- > 0;) out.Append(digits[i]);
  out.Append("\">");
  for (int pad = size; pad < 5; ++pad) out.Append(' ');
  for (int i = size; i-- > 0;) out.Append(digits[i]);
  out.Append("</A> ");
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
