#include "tree/progress.h"

#include <cstdio>

#include "platform/platform.h"

namespace javapage {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view CLEAR_LINE = "\r\x1b[K";  // to the line's start, then clear it

// `text` with each control byte shown as '?'.
std::string Printable(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return shown;
}

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + ' ' + std::string(count == 1 ? one : many);
}

std::string Bytes(std::uint64_t bytes) {
  static constexpr struct {
    double size;
    const char* unit;
  } UNITS[] = {{1e9, "GB"}, {1e6, "MB"}, {1e3, "kB"}};
  for (const auto& unit : UNITS) {
    if (static_cast<double>(bytes) >= unit.size) {
      char text[32];
      std::snprintf(text, sizeof text, "%.1f %s", static_cast<double>(bytes) / unit.size,
                    unit.unit);
      return text;
    }
  }
  return Counted(bytes, "byte", "bytes");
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
  text += std::to_string(done) + "/" + std::to_string(total) + "] " + Bytes(bytes) + " " +
          Printable(current);
  shown_ = now;
  everShown_ = true;
  if (!inPlace) {
    Write(text + '\n');
    return;
  }
  if (width_ > 1 && text.size() > width_) {
    // Short of the last column, so the terminal does not wrap; not inside
    // a UTF-8 sequence.
    std::size_t cut = width_;  // the "\r" takes no column
    while (cut > 1 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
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

void Progress::Summary(std::size_t pages, std::uint64_t lines, std::uint64_t bytes,
                       std::string_view topIndex) {
  if (style_ == ProgressStyle::NONE) return;
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  char took[32];
  std::snprintf(took, sizeof took, "%.1f s", seconds);
  std::string text = Counted(pages, "page", "pages") + ", " + Counted(lines, "line", "lines") +
                     ", " + Bytes(bytes) + " in " + took + ": " + Printable(topIndex) + '\n';
  const std::lock_guard<std::mutex> hold(lock_);
  Write(text);
}

}  // namespace javapage
