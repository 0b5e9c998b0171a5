#include "format/site.h"

#include <charconv>
#include <cstring>

namespace javapage {

void AppendSiteLineStart(OutBuffer& out, std::uint64_t number) {
  char digits[20];
  const auto size = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
  const std::string_view n(digits, size);
  const bool blockStart = (number - 1) % SITE_BLOCK_LINES == 0;
  if (blockStart && number == 1) out.Append("<span class=b>");
  if (!blockStart || number == 1) {
    out.Append("<a id=L");
    out.Append(n);
    out.Append("></a>");
    return;
  }
  // A block is a scope of counters of its own: its first line sets the
  // number the last block reached.
  out.Append("</span><span class=b><a id=L");
  out.Append(n);
  out.Append(" style=\"counter-set:line ");
  out.Append(n);
  out.Append("\"></a>");
}

void RecodeSiteText(OutBuffer& out, std::size_t from, std::string_view source,
                    SourceCharset charset, OutBuffer& scratch) {
  if (!NeedsSiteText(source, charset)) return;
  scratch.clear();
  scratch.Append(out.view().substr(from));
  out.Commit(out.view().data() + from);
  AppendSiteText(scratch.view(), charset, out);
}

}  // namespace javapage
