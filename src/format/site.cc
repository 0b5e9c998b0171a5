#include "format/site.h"

#include <charconv>
#include <cstring>

namespace javapage {

void AppendSiteLineStart(OutBuffer& out, std::uint64_t number) {
  if ((number - 1) % SITE_BLOCK_LINES != 0) return;
  out.Append(number == 1 ? std::string_view("<span class=b>") : "</span><span class=b>");
}

void PlaceSiteLineId(OutBuffer& out, std::size_t from, std::uint64_t number) {
  char digits[20];
  const std::string_view n(
      digits,
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr - digits));
  const bool setsCounter = number > 1 && (number - 1) % SITE_BLOCK_LINES == 0;
  constexpr std::string_view ID = " id=L";
  constexpr std::string_view COUNTER = " style=\"counter-set:line ";
  constexpr std::string_view SPAN = "<span";
  const std::size_t span = out.view().find(SPAN, from);
  const bool onSpan = span != std::string_view::npos;
  // `<a` ID n [COUNTER n "] `></a>`, or ID n [COUNTER n "] inside the span.
  const std::size_t size = (onSpan ? 0 : 2 + 5) + ID.size() + n.size() +
                           (setsCounter ? COUNTER.size() + n.size() + 1 : 0);
  const std::size_t at = onSpan ? span + SPAN.size() : from;
  const std::size_t tail = out.size() - at;
  char* const base = out.Room(size) - out.size();
  std::memmove(base + at + size, base + at, tail);
  char* to = base + at;
  const auto put = [&to](std::string_view part) {
    std::memcpy(to, part.data(), part.size());
    to += part.size();
  };
  if (!onSpan) put("<a");
  put(ID);
  put(n);
  if (setsCounter) {
    put(COUNTER);
    put(n);
    put("\"");
  }
  if (!onSpan) put("></a>");
  out.Commit(base + at + size + tail);
}

void JoinOperatorRuns(OutBuffer& out, std::size_t from) {
  constexpr std::string_view OPEN = "<span class=o>";
  constexpr std::string_view JOIN = "</span><span class=o>";
  const std::string_view all = out.view();
  std::size_t hit = all.find(JOIN, from);
  if (hit == std::string_view::npos) return;
  char* const base = out.Room(0) - out.size();
  std::size_t read = from, write = from;
  // JOIN cannot overlap itself: each search starts past the last hit.
  for (; hit != std::string_view::npos; hit = all.find(JOIN, hit + JOIN.size())) {
    std::memmove(base + write, base + read, hit - read);
    write += hit - read;
    read = hit;
    // The element closed here must be an operator's holding only text, as
    // written so far: an operator's text is one character or an entity.
    const std::string_view written(base + from, write - from);
    const std::size_t open = written.rfind('<');
    if (open == std::string_view::npos || written.substr(open, OPEN.size()) != OPEN) continue;
    read = hit + JOIN.size();
  }
  std::memmove(base + write, base + read, all.size() - read);
  out.Commit(base + write + (all.size() - read));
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
