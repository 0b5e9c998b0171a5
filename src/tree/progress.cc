#include "tree/progress.h"

#include <algorithm>
#include <cstdio>

#include "platform/platform.h"
#include "util/readable.h"

namespace javapage {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view CLEAR_LINE = "\r\x1b[K";  // to the line's start, then clear it

// The length of the valid UTF-8 sequence of two bytes or more at the start
// of `text`, and its code point; 0 when none starts there.
std::size_t Utf8Sequence(std::string_view text, char32_t& point) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong form
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
  }
  if (length == 0 || text.size() < length || at(1) < low || at(1) > high) return 0;
  point = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
    point = (point << 6) | (at(i) & 0x3F);
  }
  return length;
}

// `text` with each control character shown as '?': C0 and DEL, and C1
// (U+0080 to U+009F) in UTF-8 or as single bytes outside a valid UTF-8
// sequence. Other bytes pass as they are.
std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    char32_t point = 0;
    const std::size_t length = byte < 0x80 ? 0 : Utf8Sequence(text.substr(i), point);
    if (length > 0) {
      if (point <= 0x9F) {
        shown += '?';
      } else {
        shown.append(text.substr(i, length));
      }
      i += length;
      continue;
    }
    shown += byte < 0x20 || byte == 0x7F || (byte >= 0x80 && byte <= 0x9F) ? '?' : text[i];
    ++i;
  }
  return shown;
}

// The columns `text` takes: one for each character (UTF-8 continuation
// bytes take none).
std::size_t Columns(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// `path` in at most `columns` columns: whole when it fits, else its end
// after "…", from a separator where one fits, so that the file's name
// shows ("…/x/VeryLong.java").
std::string ShortenedFromLeft(const std::string& path, std::size_t columns) {
  if (Columns(path) <= columns) return path;
#ifdef _WIN32
  constexpr std::string_view ELLIPSIS = "...";  // a console's code page may lack U+2026
#else
  constexpr std::string_view ELLIPSIS = "\u2026";
#endif
  const std::size_t mark = Columns(ELLIPSIS);
  if (columns <= mark) return columns == mark ? std::string(ELLIPSIS) : std::string();
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (platform::IsPathSeparator(path[i]) && Columns(path.substr(i)) + mark <= columns)
      return std::string(ELLIPSIS) + path.substr(i);
  }
  // The name alone is too long: its end, from the start of a character.
  std::size_t start = path.size();
  for (std::size_t kept = 0; start > 0;) {
    const bool lead = (static_cast<unsigned char>(path[start - 1]) & 0xC0) != 0x80;
    if (lead && kept + 1 > columns - mark) break;
    --start;
    if (lead) ++kept;
  }
  return std::string(ELLIPSIS) + path.substr(start);
}

}  // namespace

Progress::Progress(ProgressStyle style, unsigned width)
    : style_(style), width_(width), start_(Clock::now()), shown_(start_) {}

void Progress::Write(std::string_view text) {
  platform::WriteErr(statusShown_ ? std::string(CLEAR_LINE) + std::string(text) : text);
  statusShown_ = false;
}

void Progress::Report(std::string_view line) {
  std::string text = Printable(line);
  text += '\n';
  const std::lock_guard<std::mutex> hold(lock_);
  ++reported_;
  Write(text);
}

void Progress::Notice(std::string_view line) {
  std::string text = Printable(line);
  text += '\n';
  const std::lock_guard<std::mutex> hold(lock_);
  Write(text);
}

std::size_t Progress::reported() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return reported_;
}

void Progress::Tick(std::size_t done, std::size_t total, std::uint64_t bytes,
                    std::string_view current) {
  if (style_ == ProgressStyle::NONE) return;
  const Clock::time_point now = Clock::now();
  const bool inPlace = style_ == ProgressStyle::IN_PLACE;
  const std::lock_guard<std::mutex> hold(lock_);
  // In place, the first status shows at once; plain lines only in a run
  // that takes a while.
  if (!(inPlace && !everShown_) && now - shown_ < (inPlace ? 100ms : 1s)) return;
  // In place: "\r", the text, then clear the rest of the line.
  std::string text = inPlace ? "\r[" : "[";
  text += std::to_string(done) + "/" + std::to_string(total) + "] " + ReadableSize(bytes) + " ";
  const std::string name = Printable(current);
  shown_ = now;
  everShown_ = true;
  if (!inPlace) {
    Write(text + name + '\n');
    return;
  }
  // Short of the last column, so the terminal does not wrap (the "\r"
  // takes no column); the path is shortened from the left, so that the
  // file's name stays.
  const std::size_t head = Columns(text) - 1;
  if (width_ > 1 && head + Columns(name) > width_ - 1) {
    if (head < width_ - 1) {
      text += ShortenedFromLeft(name, width_ - 1 - head);
    } else {
      std::size_t cut = width_;
      while (cut > 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
      text.resize(cut);
    }
  } else {
    text += name;
  }
  text += CLEAR_LINE.substr(1);
  platform::WriteErr(text);
  statusShown_ = true;
}

void Progress::Clear() {
  const std::lock_guard<std::mutex> hold(lock_);
  if (statusShown_) platform::WriteErr(CLEAR_LINE);
  statusShown_ = false;
}

void Progress::Summary(const RunSummary& run, std::string_view topIndex) {
  if (style_ == ProgressStyle::NONE) return;
  std::string text = CountOf(run.pages, "page", "pages") + ", ";
  if (run.types) text += CountOf(*run.types, "type", "types") + ", ";
  if (run.uses) text += CountOf(*run.uses, "use", "uses") + ", ";
  text += CountOf(run.lines, "line", "lines") + ", " + ReadableSize(run.bytes) + " in " +
          ReadableDuration(Clock::now() - start_) + ": " + Printable(topIndex) + '\n';
  const std::lock_guard<std::mutex> hold(lock_);
  Write(text);
}

}  // namespace javapage
