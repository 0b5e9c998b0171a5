#include "tree/uses_file.h"

#include <charconv>

namespace javapage {
namespace {

constexpr std::string_view HEADER = "javapage-uses ";

bool TakeLine(std::string_view& text, std::string_view& line) {
  const std::size_t end = text.find('\n');
  if (end == text.npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

bool ParseUse(std::string_view line, std::deque<std::string>& store, UseEntry& use) {
  std::string_view f[4];
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t tab = line.find('\t');
    if ((tab == line.npos) != (k == 3)) return false;
    f[k] = line.substr(0, tab);
    line.remove_prefix(k == 3 ? line.size() : tab + 1);
  }
  if (f[0] != "use") return false;
  const auto [end, error] = std::from_chars(f[2].data(), f[2].data() + f[2].size(), use.line);
  if (error != std::errc{} || end != f[2].data() + f[2].size() || f[2].empty()) return false;
  if (!UnescapeInto(f[1], store.emplace_back())) return false;
  use.page = store.back();
  if (!UnescapeInto(f[3], store.emplace_back()) || store.back().empty()) return false;
  use.type = store.back();
  return !use.page.empty();
}

}  // namespace

UsesTable::Status UsesTable::Parse(std::string text, std::string& problem) {
  pages_.clear();
  uses_.clear();
  unescaped_.clear();
  text_ = std::move(text);
  const auto fail = [&](Status status, std::string what) {
    pages_.clear();
    uses_.clear();
    unescaped_.clear();
    text_.clear();
    problem = std::move(what);
    return status;
  };
  std::string_view rest = text_, line;
  if (!TakeLine(rest, line) || !line.starts_with(HEADER))
    return fail(Status::CORRUPT, "not a javapage uses table");
  const std::string_view version = line.substr(HEADER.size());
  if (version != std::to_string(VERSION))
    return fail(Status::OTHER_VERSION, "a table of version " + std::string(version) +
                                           ", this javapage reads version " +
                                           std::to_string(VERSION));
  for (std::size_t number = 2; !rest.empty(); ++number) {
    const std::string where = "line " + std::to_string(number);
    if (!TakeLine(rest, line)) return fail(Status::CORRUPT, where + " does not parse");
    if (line.starts_with("use\t")) {
      if (!ParseUse(line, unescaped_, uses_.emplace_back()))
        return fail(Status::CORRUPT, where + " does not parse");
      continue;
    }
    ManifestEntry entry;
    if (!uses_.empty() || !ParseEntry(line, unescaped_, entry) || !entry.page)
      return fail(Status::CORRUPT, where + " does not parse");
    if (!pages_.empty() && !(pages_.back().path < entry.path))
      return fail(Status::CORRUPT, where + " is out of order");
    pages_.push_back(entry);
  }
  return Status::READ;
}

std::string UsesText(const std::vector<ManifestEntry>& pages, const std::vector<UseEntry>& uses) {
  std::string text(HEADER);
  text += std::to_string(UsesTable::VERSION) + "\n";
  for (const ManifestEntry& page : pages) AppendEntry(text, page);
  for (const UseEntry& use : uses) {
    text += "use\t";
    AppendEscaped(text, use.page);
    text += '\t' + std::to_string(use.line) + '\t';
    AppendEscaped(text, use.type);
    text += '\n';
  }
  return text;
}

}  // namespace javapage
