/*
 * Writes a numbered line's opening markup straight into the output buffer, and recodes a line's
 * finished markup in place by way of a second buffer.
 */
#include "format/site.h"

#include <cstring>

namespace javapage {

void AppendSiteLineStart(OutBuffer& out, std::uint64_t number) {
  constexpr std::string_view ID = "<span id=L";
  constexpr std::string_view HREF = "><a href=#L";
  constexpr std::string_view LABEL = " aria-label=\"line ";
  constexpr std::string_view END = "\" tabindex=-1></a>";
  // Twenty digits hold the largest 64-bit number; they are filled from the end, so 42 stores '2',
  // then '4' before it.
  char digits[20];
  char* first = digits + sizeof digits;
  do {
    *--first = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  const auto size = static_cast<std::size_t>(digits + sizeof digits - first);
  // One room for the whole piece, then plain copies of known sizes.
  char* to = out.Room(ID.size() + HREF.size() + LABEL.size() + END.size() + 3 * size);
  const auto put = [&to](const char* from, std::size_t n) {
    std::memcpy(to, from, n);
    to += n;
  };
  put(ID.data(), ID.size());
  put(first, size);
  put(HREF.data(), HREF.size());
  put(first, size);
  put(LABEL.data(), LABEL.size());
  put(first, size);
  put(END.data(), END.size());
  out.Commit(to);
}

void RecodeSiteText(OutBuffer& out, std::size_t from, std::string_view source,
                    SourceCharset charset, OutBuffer& scratch) {
  if (!NeedsSiteText(source, charset)) return;
  scratch.clear();
  // Copied before the cut below, since AppendSiteText writes over these bytes and may outgrow
  // them: a DEL's one byte becomes three.
  scratch.Append(out.view().substr(from));
  // Moves the end of `out` back to `from`, keeping what precedes it.
  out.Commit(out.view().data() + from);
  AppendSiteText(scratch.view(), charset, out);
}

}  // namespace javapage
