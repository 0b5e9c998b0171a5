/*
 * Turns pages' links into the text of a uses table and back. UsesText writes the header, then the
 * page lines, then each page's links through AppendPageUses; Parse reads the same order line by
 * line and keeps views rather than copies, so what it returns lives only as long as the table and
 * until the next Parse. A failed Parse leaves the table empty.
 */
#include "tree/uses_file.h"

namespace javapage {
namespace {

constexpr std::string_view HEADER = "javapage-uses ";
// Indexed by the value of SourceCharset when writing and turned back into it when reading, so the
// order must stay that of the enum.
constexpr std::string_view CHARSET_WORDS[] = {"utf-8", "windows-1252", "iso-8859-1"};

}  // namespace

std::string_view CharsetWord(SourceCharset charset) {
  return CHARSET_WORDS[static_cast<std::size_t>(charset)];
}

UsesTable::Status UsesTable::Parse(std::string text, std::string& problem) {
  pages_.clear();
  uses_.clear();
  unescaped_.clear();
  text_ = std::move(text);
  // Callers build `what` before the clearing here, which matters for the version message: it
  // copies from a view into text_.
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
  // Compared as text, so "01" or an empty version counts as another version, not as 1.
  if (version != std::to_string(VERSION))
    return fail(Status::OTHER_VERSION, "a table of version " + std::string(version) +
                                           ", this javapage reads version " +
                                           std::to_string(VERSION));
  for (std::size_t number = 2; !rest.empty(); ++number) {
    const std::string where = "line " + std::to_string(number);
    if (!TakeLine(rest, line)) return fail(Status::CORRUPT, where + " does not parse");
    const std::vector<std::string_view> f = SplitFields(line);
    bool parsed = false;
    if (f[0] == "page") {
      ManifestEntry entry;
      // Once a `uses` line has been read, a further `page` line is refused.
      parsed = uses_.empty() && ParseEntry(line, unescaped_, entry) && entry.page;
      // Strictly less, so a path given twice is refused too.
      if (parsed && !pages_.empty() && !(pages_.back().path < entry.path))
        return fail(Status::CORRUPT, where + " is out of order");
      if (parsed) pages_.push_back(entry);
    } else if (f[0] == "uses" && f.size() == 3) {
      PageUses& uses = uses_.emplace_back();
      parsed = UnescapeField(f[1], unescaped_, uses.page) && !uses.page.empty();
      std::size_t k = 0;
      while (k < std::size(CHARSET_WORDS) && CHARSET_WORDS[k] != f[2]) ++k;
      parsed = parsed && k < std::size(CHARSET_WORDS);
      if (parsed) uses.charset = static_cast<SourceCharset>(k);
    } else if (f[0] == "line" && f.size() == 3 && !uses_.empty()) {
      PageUses::Line& kept = uses_.back().lines.emplace_back();
      parsed = ParseNumber(f[1], kept.number) && UnescapeField(f[2], unescaped_, kept.text);
    } else if (f[0] == "use" && f.size() == 4 && !uses_.empty()) {
      PageUses::Use& use = uses_.back().uses.emplace_back();
      // Checked against the lines read so far: after two `line` lines, 0 and 1 pass and 2 is
      // refused.
      parsed = ParseNumber(f[1], use.line) && use.line < uses_.back().lines.size() &&
               UnescapeField(f[2], unescaped_, use.target) && !use.target.empty() &&
               ParseNumber(f[3], use.ordinal);
    }
    // Also reached by an unknown first word or a wrong field count, which leave `parsed` false.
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
  // Must follow the `line` lines, as Parse takes no index to a line it has yet to read.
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
