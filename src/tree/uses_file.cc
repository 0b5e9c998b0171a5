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

bool UsesTableReader::Fail(Status status, std::string what) {
  status_ = status;
  problem_ = std::move(what);
  return false;
}

bool UsesTableReader::Feed(std::string_view bytes) {
  if (status_ != Status::READ) return false;
  // A line that began in an earlier piece: ended by this one, or longer still.
  if (!partial_.empty()) {
    const std::size_t end = bytes.find('\n');
    if (end == bytes.npos) {
      partial_ += bytes;
      return true;
    }
    partial_ += bytes.substr(0, end);
    bytes.remove_prefix(end + 1);
    const std::string line = std::move(partial_);
    partial_.clear();
    if (!Line(line)) return false;
  }
  for (std::string_view line; TakeLine(bytes, line);) {
    if (!Line(line)) return false;
  }
  partial_ = bytes;
  return true;
}

UsesTableReader::Status UsesTableReader::Finish(std::string& problem) {
  if (status_ == Status::READ) {
    if (number_ == 0) {
      Fail(Status::CORRUPT, "not a javapage uses table");
    } else if (!partial_.empty()) {
      Fail(Status::CORRUPT, "line " + std::to_string(number_ + 1) + " does not parse");
    } else {
      HandOnUses();
    }
  }
  problem = problem_;
  return status_;
}

void UsesTableReader::HandOnUses() {
  if (!uses_.page.empty()) onUses_(uses_);
  uses_ = PageUses();
  kept_.clear();
}

bool UsesTableReader::Line(std::string_view line) {
  if (++number_ == 1) {
    if (!line.starts_with(HEADER)) return Fail(Status::CORRUPT, "not a javapage uses table");
    const std::string_view version = line.substr(HEADER.size());
    if (version != std::to_string(UsesTable::VERSION))
      return Fail(Status::OTHER_VERSION, "a table of version " + std::string(version) +
                                             ", this javapage reads version " +
                                             std::to_string(UsesTable::VERSION));
    return true;
  }
  const std::vector<std::string_view> f = SplitFields(line);
  bool parsed = false;
  if (f[0] == "page") {
    ManifestEntry entry;
    std::deque<std::string> unescaped;
    parsed = uses_.page.empty() && ParseEntry(line, unescaped, entry) && entry.page;
    if (parsed && number_ > 2 && !(lastPage_ < entry.path))
      return Fail(Status::CORRUPT, "line " + std::to_string(number_) + " is out of order");
    if (parsed) {
      lastPage_ = entry.path;
      onPage_(entry);
    }
  } else if (f[0] == "uses" && f.size() == 3) {
    HandOnUses();
    std::string_view page;
    parsed = UnescapeField(f[1], kept_, page) && !page.empty();
    std::size_t k = 0;
    while (k < std::size(CHARSET_WORDS) && CHARSET_WORDS[k] != f[2]) ++k;
    parsed = parsed && k < std::size(CHARSET_WORDS);
    if (parsed) {
      uses_.page = kept_.emplace_back(page);
      uses_.charset = static_cast<SourceCharset>(k);
    }
  } else if (f[0] == "line" && f.size() == 3 && !uses_.page.empty()) {
    PageUses::Line& kept = uses_.lines.emplace_back();
    parsed = ParseNumber(f[1], kept.number) && UnescapeField(f[2], kept_, kept.text);
    if (parsed) kept.text = kept_.emplace_back(kept.text);  // past this piece of the table
  } else if (f[0] == "use" && f.size() == 5 && !uses_.page.empty()) {
    PageUses::Use& use = uses_.uses.emplace_back();
    parsed = ParseNumber(f[1], use.line) && use.line < uses_.lines.size() &&
             UnescapeField(f[2], kept_, use.target) && !use.target.empty() &&
             ParseNumber(f[3], use.ordinal) && ParseNumber(f[4], use.member);
    if (parsed) use.target = kept_.emplace_back(use.target);
  }
  if (!parsed) return Fail(Status::CORRUPT, "line " + std::to_string(number_) + " does not parse");
  return true;
}

UsesTable::Status UsesTable::Parse(std::string_view text, std::string& problem) {
  kept_.clear();
  pages_.clear();
  uses_.clear();
  const auto keep = [this](std::string_view part) {
    return std::string_view(kept_.emplace_back(part));
  };
  UsesTableReader reader(
      [&](const ManifestEntry& page) {
        ManifestEntry& entry = pages_.emplace_back(page);
        entry.path = keep(page.path);
        entry.name = keep(page.name);
        entry.source = keep(page.source);
      },
      [&](const PageUses& page) {
        PageUses& uses = uses_.emplace_back(page);
        uses.page = keep(page.page);
        for (PageUses::Line& line : uses.lines) line.text = keep(line.text);
        for (PageUses::Use& use : uses.uses) use.target = keep(use.target);
      });
  reader.Feed(text);
  const Status status = reader.Finish(problem);
  if (status != Status::READ) {
    kept_.clear();
    pages_.clear();
    uses_.clear();
  }
  return status;
}

void AppendPageUses(std::string& text, const PageUses& uses) {
  text += "uses\t";
  AppendRecordEscaped(text, uses.page);
  text += '\t';
  text += CharsetWord(uses.charset);
  text += '\n';
  for (const PageUses::Line& line : uses.lines) {
    text += "line\t" + std::to_string(line.number) + '\t';
    AppendRecordEscaped(text, line.text);
    text += '\n';
  }
  for (const PageUses::Use& use : uses.uses) {
    text += "use\t" + std::to_string(use.line) + '\t';
    AppendRecordEscaped(text, use.target);
    text += '\t' + std::to_string(use.ordinal) + '\t' + std::to_string(use.member) + '\n';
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
