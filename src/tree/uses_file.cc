#include "tree/uses_file.h"

#include <charconv>

namespace javapage {
namespace {

constexpr std::string_view HEADER = "javapage-uses ";
constexpr std::string_view CHARSET_WORDS[] = {"utf-8", "windows-1252", "iso-8859-1"};

bool TakeLine(std::string_view& text, std::string_view& line) {
  const std::size_t end = text.find('\n');
  if (end == text.npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t from = 0;;) {
    const std::size_t tab = line.find('\t', from);
    fields.push_back(line.substr(from, tab - from));
    if (tab == line.npos) return fields;
    from = tab + 1;
  }
}

bool Number(std::string_view text, std::uint32_t& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

bool Unescaped(std::string_view field, std::deque<std::string>& store, std::string_view& text) {
  if (field.find('\\') == field.npos) {
    text = field;
    return true;
  }
  if (!UnescapeInto(field, store.emplace_back())) return false;
  text = store.back();
  return true;
}

}  // namespace

std::string_view CharsetWord(SourceCharset charset) {
  return CHARSET_WORDS[static_cast<std::size_t>(charset)];
}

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
    const std::vector<std::string_view> f = Fields(line);
    bool parsed = false;
    if (f[0] == "page") {
      ManifestEntry entry;
      parsed = uses_.empty() && ParseEntry(line, unescaped_, entry) && entry.page;
      if (parsed && !pages_.empty() && !(pages_.back().path < entry.path))
        return fail(Status::CORRUPT, where + " is out of order");
      if (parsed) pages_.push_back(entry);
    } else if (f[0] == "uses" && f.size() == 3) {
      PageUses& uses = uses_.emplace_back();
      parsed = Unescaped(f[1], unescaped_, uses.page) && !uses.page.empty();
      std::size_t k = 0;
      while (k < std::size(CHARSET_WORDS) && CHARSET_WORDS[k] != f[2]) ++k;
      parsed = parsed && k < std::size(CHARSET_WORDS);
      if (parsed) uses.charset = static_cast<SourceCharset>(k);
    } else if (f[0] == "line" && f.size() == 3 && !uses_.empty()) {
      PageUses::Line& kept = uses_.back().lines.emplace_back();
      parsed = Number(f[1], kept.number) && Unescaped(f[2], unescaped_, kept.text);
    } else if (f[0] == "use" && f.size() == 4 && !uses_.empty()) {
      PageUses::Use& use = uses_.back().uses.emplace_back();
      parsed = Number(f[1], use.line) && use.line < uses_.back().lines.size() &&
               Unescaped(f[2], unescaped_, use.target) && !use.target.empty() &&
               Number(f[3], use.ordinal);
    }
    if (!parsed) return fail(Status::CORRUPT, where + " does not parse");
  }
  return Status::READ;
}

void AppendPageUses(std::string& text, const PageUses& uses) {
  text += "uses\t";
  AppendEscaped(text, uses.page);
  text += '\t';
  text += CharsetWord(uses.charset);
  text += '\n';
  for (const PageUses::Line& line : uses.lines) {
    text += "line\t" + std::to_string(line.number) + '\t';
    AppendEscaped(text, line.text);
    text += '\n';
  }
  for (const PageUses::Use& use : uses.uses) {
    text += "use\t" + std::to_string(use.line) + '\t';
    AppendEscaped(text, use.target);
    text += '\t' + std::to_string(use.ordinal) + '\n';
  }
}

std::string UsesText(const std::vector<ManifestEntry>& pages, const std::vector<PageUses>& uses) {
  std::string text(HEADER);
  text += std::to_string(UsesTable::VERSION) + "\n";
  for (const ManifestEntry& page : pages) AppendEntry(text, page);
  for (const PageUses& page : uses) AppendPageUses(text, page);
  return text;
}

}  // namespace javapage
