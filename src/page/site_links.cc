#include "page/site_links.h"

#include <algorithm>
#include <charconv>
#include <span>

#include "format/emit.h"
#include "format/escape.h"
#include "format/site.h"
#include "highlight/modern_scanner.h"
#include "highlight/tokens.h"
#include "page/site_file.h"

namespace javapage {
namespace {

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A TokenSink that appends each token as AppendRun<SiteFormat> does, the
// names of the line's links inside it wrapped in their links.
class LinkedRunWriter final : public TokenSink {
 public:
  LinkedRunWriter(const LinkTargets& targets, std::uint32_t source, std::string_view up,
                  std::string_view line, std::span<const Link> links,
                  std::span<const MemberId> members, const std::string* anchors, OutBuffer& out)
      : targets_(targets),
        source_(source),
        up_(up),
        line_(line),
        links_(links),
        members_(members),
        anchors_(anchors),
        out_(out) {}

  void Add(Token kind, std::string_view text) override {
    const auto start = static_cast<std::size_t>(text.data() - line_.data());
    const std::size_t end = start + text.size();
    const TypesTable& table = *targets_.table;
    while (nextMember_ < members_.size() && table.MemberOf(members_[nextMember_]).column < start)
      ++nextMember_;
    if (kind == Token::NAME && nextMember_ < members_.size() &&
        table.MemberOf(members_[nextMember_]).column == start) {
      // A member's declaration: to its section of its type's uses page.
      out_.Append("<a href=\"");
      out_.Append(up_);
      out_.Append(targets_.UsesLink(table.MemberOf(members_[nextMember_]).owner));
      out_.Append("#");
      out_.Append(anchors_[nextMember_]);
      out_.Append("\">");
      AppendRun<SiteFormat>(out_, kind, text);
      out_.Append("</a>");
      return;
    }
    while (next_ < links_.size() && links_[next_].column < start) ++next_;
    if (next_ == links_.size() || links_[next_].column >= end) {
      AppendRun<SiteFormat>(out_, kind, text);
      return;
    }
    if (IsColoured(kind)) out_.Append(OpenTag<SiteFormat>(kind));
    std::size_t at = start;
    for (; next_ < links_.size() && links_[next_].column + links_[next_].size <= end; ++next_) {
      const Link& link = links_[next_];
      AppendHtmlEscaped(out_, line_.substr(at, link.column - at));
      const std::string_view name = line_.substr(link.column, link.size);
      at = link.column + link.size;
      if (!AppendOpen(link)) {
        AppendHtmlEscaped(out_, name);
        continue;
      }
      AppendHtmlEscaped(out_, name);
      out_.Append("</a>");
    }
    AppendHtmlEscaped(out_, line_.substr(at, end - at));
    if (IsColoured(kind)) out_.Append(SiteFormat::CLOSE);
  }

 private:
  // Appends the link's opening tag; false when it leads nowhere.
  bool AppendOpen(const Link& link) {
    const TypesTable& table = *targets_.table;
    if (link.declaration) {
      const std::string_view uses = targets_.UsesLink(link.target);
      if (uses.empty()) return false;
      out_.Append("<a href=\"");
      out_.Append(up_);
      out_.Append(uses);
      out_.Append("\">");
      return true;
    }
    std::uint32_t source = link.targetSource, line = link.targetLine;
    if (link.kind == LinkKind::TYPE) {
      const TypesTable::Type& type = table.TypeOf(link.target);
      source = type.source;
      line = type.line;
    }
    out_.Append("<a href=\"");
    // A declaration of the page itself: its line only, so the page is not loaded again.
    if (source != source_) {
      out_.Append(up_);
      out_.Append(targets_.PageLink(source));
    }
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, line);
    out_.Append("#L");
    out_.Append(std::string_view(digits, static_cast<std::size_t>(written.ptr - digits)));
    out_.Append("\">");
    return true;
  }

  const LinkTargets& targets_;
  std::uint32_t source_;  // the page's own
  std::string_view up_;
  std::string_view line_;
  std::span<const Link> links_;
  std::size_t next_ = 0;
  std::span<const MemberId> members_;  // declared on the line
  const std::string* anchors_;         // theirs
  std::size_t nextMember_ = 0;
  OutBuffer& out_;
};

// Whether a link to a declaration of `kind` is listed as a use: members,
// not parameters and locals, which have no uses page to be listed on.
bool IsMemberUse(LinkKind kind) {
  return kind == LinkKind::FIELD || kind == LinkKind::ENUM_CONSTANT || kind == LinkKind::METHOD ||
         kind == LinkKind::CONSTRUCTOR;
}

// Keeps `line` as the text of a line that holds uses.
void KeepLine(SourceUses& uses, std::uint32_t number, std::string_view line) {
  const std::size_t blank = line.find_first_not_of(" \t\f");
  // A line of blanks alone has no first other character and becomes empty.
  line.remove_prefix(blank == line.npos ? line.size() : blank);
  if (line.size() > SourceUses::TEXT_ROOM) {
    // The line is longer than the room, so line[cut] exists. If bytes 199 to 201 form one
    // character, the cut moves from 200 back to 199 and the character is left out whole.
    std::size_t cut = SourceUses::TEXT_ROOM;
    // Not inside a UTF-8 sequence: a continuation byte is no place to cut.
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
    line = line.substr(0, cut);
  }
  // The start is the size of the text before this line is added, so the entry must be pushed
  // before the bytes are appended.
  uses.lines.push_back({number, static_cast<std::uint32_t>(uses.text.size()),
                        static_cast<std::uint32_t>(line.size())});
  uses.text += line;
}

}  // namespace

std::string MemberAnchor(std::string_view name, std::uint32_t overload) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string anchor = "m-";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || c == '_') {
      anchor += c;
    } else {
      anchor += '.';
      anchor += HEX[byte >> 4];
      anchor += HEX[byte & 0xF];
    }
  }
  if (overload > 1) {
    anchor += '-';
    anchor += std::to_string(overload);
  }
  return anchor;
}

bool SourceUses::Spill(platform::ScratchFile& spill) {
  std::string record;
  record.reserve(lines.size() * sizeof(Line) + uses.size() * sizeof(Use) + text.size());
  record.append(reinterpret_cast<const char*>(lines.data()), lines.size() * sizeof(Line));
  record.append(reinterpret_cast<const char*>(uses.data()), uses.size() * sizeof(Use));
  record += text;
  // One append for all three parts, so a single offset finds them. The counts are taken after it
  // succeeds and before the vectors are emptied.
  if (!spill.Append(record, spilledAt)) return false;
  lineCount = static_cast<std::uint32_t>(lines.size());
  useCount = static_cast<std::uint32_t>(uses.size());
  textSize = static_cast<std::uint32_t>(text.size());
  // Their room too: a move from here must carry none.
  std::vector<Line>().swap(lines);
  std::vector<Use>().swap(uses);
  std::string().swap(text);
  return true;
}

bool SourceUses::ReadUses(const platform::ScratchFile& spill, std::vector<Use>& buffer,
                          std::span<const Use>& out, int& error) const {
  if (spilledAt == NOT_SPILLED) {
    // Views the object's own vector, so the span holds only until the uses change; the buffer
    // stays untouched.
    out = uses;
    return true;
  }
  buffer.resize(useCount);
  // The uses follow the lines: after three lines of 12 bytes each, they start 36 bytes past
  // spilledAt.
  if (!spill.ReadAt(spilledAt + lineCount * sizeof(Line), reinterpret_cast<char*>(buffer.data()),
                    useCount * sizeof(Use), error))
    return false;
  // The result views the caller's buffer, which must outlive it.
  out = buffer;
  return true;
}

bool SourceUses::ReadLines(const platform::ScratchFile& spill, std::uint32_t first,
                           std::uint32_t count, std::vector<Line>& lineBuffer,
                           std::string& textBuffer, std::span<const Line>& linesOut,
                           std::string_view& textOut, std::uint32_t& textBase, int& error) const {
  if (count == 0) {
    linesOut = {};
    textOut = {};
    textBase = 0;
    return true;
  }
  if (spilledAt == NOT_SPILLED) {
    linesOut = std::span<const Line>(lines).subspan(first, count);
  } else {
    lineBuffer.resize(count);
    if (!spill.ReadAt(spilledAt + std::uint64_t{first} * sizeof(Line),
                      reinterpret_cast<char*>(lineBuffer.data()), count * sizeof(Line), error))
      return false;
    linesOut = lineBuffer;
  }
  textBase = linesOut.front().textStart;
  const std::uint32_t textEnd = linesOut.back().textStart + linesOut.back().textSize;
  if (spilledAt == NOT_SPILLED) {
    textOut = std::string_view(text).substr(textBase, textEnd - textBase);
    return true;
  }
  textBuffer.resize(textEnd - textBase);
  if (!spill.ReadAt(spilledAt + std::uint64_t{lineCount} * sizeof(Line) +
                        std::uint64_t{useCount} * sizeof(Use) + textBase,
                    textBuffer.data(), textBuffer.size(), error))
    return false;
  textOut = textBuffer;
  return true;
}

void SiteLinker::FindAnchors(std::uint32_t source) {
  const TypesTable& table = *targets_.table;
  anchors_.clear();
  if (!targets_.members) return;
  for (const MemberId id : table.SourceMembers(source)) {
    const TypesTable::MemberEntry& member = table.MemberOf(id);
    const std::string_view name = table.MemberName(id);
    const std::span<const MemberId> named = table.FindMembers(member.owner, name);
    const auto overload = static_cast<std::uint32_t>(
        std::lower_bound(named.begin(), named.end(), id) - named.begin() + 1);
    anchors_.push_back(MemberAnchor(name, overload));
  }
}

MemberId SiteLinker::MemberOf(const Link& link, std::string_view name) const {
  // The member of that name declared on the link's target line; a
  // constructor's link is its `this`, `super` or `new`.
  const TypesTable& table = *targets_.table;
  if (link.kind != LinkKind::CONSTRUCTOR)
    return table.FindMemberAt(link.targetSource, link.targetLine, name);
  const std::span<const MemberId> members = table.SourceMembers(link.targetSource);
  auto k = std::lower_bound(
      members.begin(), members.end(), link.targetLine,
      [&](MemberId m, std::uint32_t line) { return table.MemberOf(m).line < line; });
  for (; k != members.end() && table.MemberOf(*k).line == link.targetLine; ++k) {
    if (table.MemberOf(*k).kind == MemberKind::CONSTRUCTOR) return *k;
  }
  return NO_MEMBER;
}

void SiteLinker::AppendOverrideNotes(MemberId method, std::string_view up, OutBuffer& out) const {
  // After the line's code, an empty link that the stylesheet draws: what
  // a reader selects and copies of the code stays the code.
  const TypesTable& table = *targets_.table;
  const std::uint32_t source = table.MemberSource(method);
  for (const MemberId overridden : targets_.overrides->Overridden(method)) {
    const TypesTable::MemberEntry& o = table.MemberOf(overridden);
    const std::uint32_t there = table.MemberSource(overridden);
    const SourceCharset charset =
        targets_.charsets != nullptr ? (*targets_.charsets)[there] : SourceCharset::UTF8;
    std::string note = "<a class=ov href=\"";
    if (there != source) {
      note += up;
      note += targets_.PageLink(there);
    }
    note += "#L" + std::to_string(o.line) + "\" aria-label=\"overrides ";
    AppendNameText(EscapeMarkup(table.Name(o.owner)), charset, note);
    note += '.';
    AppendNameText(EscapeMarkup(table.MemberName(overridden)), charset, note);
    note += "\"></a>";
    out.Append(note);
  }
}

std::uint64_t SiteLinker::WriteLines(std::uint32_t source, std::string_view up, TextReader& first,
                                     TextReader& second, LineSink& out, SourceCharset charset,
                                     SourceUses& uses) {
  uses.Clear();
  uses.charset = charset;
  resolver_.Start(source);
  std::string_view line;
  for (bool firstLine = true; first.NextLine(line); firstLine = false) {
    if (firstLine && line.starts_with(BYTE_ORDER_MARK)) line.remove_prefix(BYTE_ORDER_MARK.size());
    resolver_.AddLine(line);
  }
  resolver_.Resolve();
  FindAnchors(source);
  const TypesTable& table = *targets_.table;
  const std::span<const MemberId> declared =
      targets_.members ? table.SourceMembers(source) : std::span<const MemberId>();
  std::size_t nextMember = 0;

  ModernScanState state;
  OutBuffer text;  // a line's code, while it is rewritten
  std::uint64_t count = 0;
  while (second.NextLine(line)) {
    const std::string_view whole = line;  // a byte-order mark is text too
    OutBuffer& outLine = out.LineBuffer();
    ++count;
    AppendSiteLineStart(outLine, count);
    const std::size_t codeStart = outLine.size();
    if (count == 1 && line.starts_with(BYTE_ORDER_MARK)) {
      outLine.Append(BYTE_ORDER_MARK);
      line.remove_prefix(BYTE_ORDER_MARK.size());
    }
    const auto number = static_cast<std::uint32_t>(count);
    const std::span<const Link> links = resolver_.LinksOnLine(number);
    while (nextMember < declared.size() && table.MemberOf(declared[nextMember]).line < number)
      ++nextMember;
    std::size_t membersEnd = nextMember;
    while (membersEnd < declared.size() && table.MemberOf(declared[membersEnd]).line == number)
      ++membersEnd;
    if (links.empty() && membersEnd == nextMember) {
      ScanLineModernIn<SiteFormat>(state, line, outLine);
    } else {
      LinkedRunWriter writer(targets_, source, up, line, links,
                             declared.subspan(nextMember, membersEnd - nextMember),
                             anchors_.data() + nextMember, outLine);
      ScanTokensModern(state, line, writer);
      bool kept = false;
      for (const Link& link : links) {
        if (link.declaration) continue;
        SourceUses::Use use{link.target, 0, 0};
        if (link.kind != LinkKind::TYPE) {
          const MemberId found = IsMemberUse(link.kind)
                                     ? MemberOf(link, line.substr(link.column, link.size))
                                     : NO_MEMBER;
          if (found == NO_MEMBER) continue;
          const TypeId owner = table.MemberOf(found).owner;
          use = {owner, 0, found - table.TypeOf(owner).members + 1};
        }
        if (!kept) KeepLine(uses, number, line);
        kept = true;
        use.line = static_cast<std::uint32_t>(uses.lines.size() - 1);
        if (use.member != 0) ++uses.memberUses;
        uses.uses.push_back(use);
      }
    }
    EndSiteLine(outLine, codeStart, whole, charset, text, count);
    if (targets_.overrides) {
      for (std::size_t k = nextMember; k < membersEnd; ++k)
        AppendOverrideNotes(declared[k], up, outLine);
    }
    out.WriteLineBuffer();
  }
  return count;
}

}  // namespace javapage
