/*
 * Writes the fixed HTML around a page's source lines. WritePageHead leaves BODY and PRE open for
 * those lines and WritePageFoot closes them, so the two belong together, in that order. Title and
 * background pass through EscapeMarkup on their way in.
 */
#include "driver/page.h"

namespace javapage {

std::string EscapeMarkup(std::string_view text) {
  std::string escaped;
  // A lower bound only: each & grows from one byte to five, and the string then grows as needed.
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

void WritePageHead(LineWriter& out, std::string_view title, std::string_view background) {
  // Escaped once for both places; a second pass would turn &amp; into &amp;amp;.
  const std::string safeTitle = EscapeMarkup(title);
  out.WriteLine("<HTML>");
  out.WriteLine("<HEAD>");
  out.WriteLine("<TITLE>" + safeTitle + "</TITLE>");
  out.WriteLine("</HEAD>");
  if (background.empty()) {
    out.WriteLine("<BODY >");
  } else {
    out.WriteLine("<BODY BACKGROUND=\"" + EscapeMarkup(background) + "\">");
  }
  out.WriteLine("<CENTER><H1>" + safeTitle + "</H1></CENTER>");
  out.WriteLine("<SCRIPT LANGUAGE=\"JavaScript\">");
  out.WriteLine("<!--  Hide script contents from old browsers");
  out.WriteLine("document.write(\"Modified: \" + document.lastModified)");
  out.WriteLine("// End hiding of contents from old browsers  -->");
  out.WriteLine("</SCRIPT>");
  out.WriteLine("<HR SIZE=5>");
  out.WriteLine("<PRE>");
}

void WritePageFoot(LineWriter& out) {
  out.WriteLine("</PRE>");
  out.WriteLine("</BODY>");
  out.WriteLine("</HTML>");
}

}  // namespace javapage
