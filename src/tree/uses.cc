#include "tree/uses.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdint>
#include <new>
#include <span>
#include <thread>
#include <unordered_map>

#include "format/emit.h"
#include "format/escape.h"
#include "format/site.h"
#include "highlight/tokens.h"
#include "page/page.h"
#include "page/site_file.h"
#include "platform/platform.h"
#include "tree/index.h"
#include "tree/paths.h"
#include "tree/types.h"
#include "util/ascii.h"
#include "util/out_buffer.h"
#include "util/readable.h"
#include "util/threads.h"

namespace javapage {
namespace {

// Appends the name a uses page shows of `type`, as `charset` reads its
// bytes: its qualified name; of a type nested deeper than IN_TYPES, as
// types.html does, its package, an ellipsis and the IN_TYPES innermost
// enclosing types, so that the page stays its own size however deep.
void AppendShownName(const TypesTable& table, TypeId type, SourceCharset charset,
                     std::string& out) {
  const std::string qualified = table.QualifiedName(type);
  std::size_t chainBytes = table.Name(type).size(), innerBytes = chainBytes, depth = 0;
  if (!table.TypeOf(type).local) {
    for (TypeId k = table.TypeOf(type).enclosing; k != NO_ID; k = table.TypeOf(k).enclosing) {
      chainBytes += 1 + table.Name(k).size();
      if (++depth <= IN_TYPES) innerBytes = chainBytes;
    }
  }
  if (depth <= IN_TYPES) {
    AppendNameText(qualified, charset, out);
    return;
  }
  const std::size_t rest = qualified.size() - chainBytes;  // the package and its dot
  AppendNameText(std::string_view(qualified).substr(0, rest), charset, out);
  out += "\xE2\x80\xA6";  // an ellipsis
  AppendNameText(std::string_view(qualified).substr(qualified.size() - innerBytes), charset, out);
}

// Where the pages' kept lines were put when they were not held: nowhere.
const platform::ScratchFile NO_SPILL;

// A TokenSink that appends each token as AppendRun<SiteFormat> does, each
// name that is `name` marked as the use of the page's type or member; a
// constructor's `this` and `super` too.
class UseMarker final : public TokenSink {
 public:
  UseMarker(std::string_view name, bool constructor, OutBuffer& out)
      : name_(name), constructor_(constructor), out_(out) {}
  void Add(Token kind, std::string_view text) override {
    const bool call = constructor_ && kind == Token::KEYWORD && (text == "this" || text == "super");
    if (!call && (kind != Token::NAME || text != name_)) {
      AppendRun<SiteFormat>(out_, kind, text);
      return;
    }
    if (IsColoured(kind)) out_.Append(OpenTag<SiteFormat>(kind));  // a keyword keeps its colour
    out_.Append(USE_MARK_OPEN);
    AppendHtmlEscaped(out_, text);
    out_.Append(USE_MARK_CLOSE);
    if (IsColoured(kind)) out_.Append(SiteFormat::CLOSE);
  }

 private:
  std::string_view name_;
  bool constructor_;
  OutBuffer& out_;
};

// The places of one file on a uses page, or of a stretch of its lines
// where they are more than a part holds: places [first, end) of the type's.
struct UsesChunk {
  std::size_t first = 0, end = 0;
  std::size_t file = 0;    // the file's number among those that use the type
  std::size_t part = 0;    // the part page it is shown on, from 1; 0: the page itself
  bool continued = false;  // the file's lines began on a chunk before
};

// The places of `type`, cut into chunks of at most UsesPageLayout::PART_LINES
// lines, and those chunks into parts of as many lines at most, unless all
// lines fit on the page itself.
struct UsesPageLayout {
  std::vector<UsesChunk> chunks;
  std::size_t parts = 0, lines = 0, files = 0;

  // Parts are numbered from partBase + 1, after those of the sections before.
  UsesPageLayout(const UsesIndex::Place* places, std::size_t count, std::size_t partBase) {
    std::vector<std::size_t> chunkLines;
    for (std::size_t k = 0; k < count; ++k) {
      const bool newFile = k == 0 || places[k].source != places[k - 1].source;
      const bool newLine = newFile || places[k].line != places[k - 1].line;
      if (newLine) ++lines;
      if (newFile) ++files;
      if (newFile || (newLine && chunkLines.back() == USES_PART_LINES)) {
        chunks.push_back({k, k, files - 1, 0, !newFile});
        chunkLines.push_back(0);
      }
      chunks.back().end = k + 1;
      if (newLine) ++chunkLines.back();
    }
    if (lines <= USES_PART_LINES) return;
    std::size_t held = USES_PART_LINES;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      if (held + chunkLines[c] > USES_PART_LINES) {
        ++parts;
        held = 0;
      }
      held += chunkLines[c];
      chunks[c].part = partBase + parts;
    }
  }
};

// The files a list of a uses page's files holds.
constexpr std::size_t USES_FILES_BLOCK = 200;

// The file name of part `part` of a uses page named `name`: "X.html" gives
// "X.2.html", which no type's page can have (no name starts with a digit).
std::string PartName(std::string_view name, std::size_t part) {
  std::string partName(name.substr(0, name.size() - std::string_view(".html").size()));
  partName += '.';
  partName += std::to_string(part);
  partName += ".html";
  return partName;
}

// What writing a type's uses files reads and reuses.
struct UsesPageWriting {
  const TypesTable& table;
  const SourceList& sources;
  const TreeUses& uses;
  const std::vector<SourceCharset>& charsets;
  bool members;  // the members' links were made: each member has its section
  const TreeOverrides* overrides;  // with them, the overriders each method's section lists
  const platform::ScratchFile& spill;
  std::string_view treeName;
  const OwnFileNames& own;
  OutBuffer& escaped;
  std::vector<SourceUses::Line>& lineBuffer;
  std::string& textBuffer;
};

// Writes the heading of a chunk's file, its count, and its lines, each
// coloured and the type's name marked; false, with `error` set, when the
// lines cannot be read back.
bool WriteChunk(LineSink& out, const UsesChunk& chunk, const UsesIndex::Place* places,
                std::string_view typeName, std::uint32_t fileUses, const UsesPageWriting& w,
                int& error, bool inMember = false, bool constructor = false) {
  const std::string UP = UpFromFolder(w.own[OwnFile::USES]);
  const std::uint32_t source = places[chunk.first].source;
  const std::string_view page = w.sources.pagePath(source);
  std::string link(UP);
  link += PercentEncodePath(page);
  // A member's section of the page itself: its files a level below it.
  out.WriteLine((inMember ? "<h3>" : "<h2 id=f" + std::to_string(chunk.file + 1) + ">") +
                "<a href=\"" + link + "\">" + NameText(SourcePathOf(page)) +
                "</a> <span class=use-n>" + CountOf(fileUses, "use", "uses") +
                (chunk.continued ? ", continued" : "") + "</span>" +
                (inMember ? "</h3>" : "</h2>"));
  out.WriteLine("<ul class=uses>");
  const SourceUses& of = *w.uses[source];
  const std::uint32_t firstLine = places[chunk.first].line;
  std::span<const SourceUses::Line> fileLines;
  std::string_view fileText;
  std::uint32_t textBase = 0;
  if (!of.ReadLines(w.spill, firstLine, places[chunk.end - 1].line - firstLine + 1, w.lineBuffer,
                    w.textBuffer, fileLines, fileText, textBase, error))
    return false;
  char digits[16];
  for (std::size_t k = chunk.first; k < chunk.end; ++k) {
    if (k > chunk.first && places[k].line == places[k - 1].line) continue;
    const SourceUses::Line& line = fileLines[places[k].line - firstLine];
    const std::string_view text = fileText.substr(line.textStart - textBase, line.textSize);
    const std::string_view number(
        digits, static_cast<std::size_t>(
                    std::to_chars(digits, digits + sizeof digits, line.number).ptr - digits));
    OutBuffer& row = out.LineBuffer();
    row.Append("<li><a href=\"");
    row.Append(link);
    row.Append("#L");
    row.Append(number);
    row.Append("\">");
    row.Append(number);
    row.Append("</a> <code>");
    const std::size_t textStart = row.size();
    // A kept line is code where its link is: read from the start of a line.
    ModernScanState state;
    UseMarker marker(typeName, constructor, row);
    ScanTokensModern(state, text, marker);
    RecodeSiteText(row, textStart, text, of.charset, w.escaped);
    row.Append("</code>");
    out.WriteLineBuffer();
  }
  out.WriteLine("</ul>");
  return true;
}

// The uses of each file of `layout`, by its number.
std::vector<std::uint32_t> FileUseCounts(const UsesPageLayout& layout) {
  std::vector<std::uint32_t> counts(layout.files, 0);
  for (const UsesChunk& chunk : layout.chunks)
    counts[chunk.file] += static_cast<std::uint32_t>(chunk.end - chunk.first);
  return counts;
}

// One section of a uses page: the uses of the type itself, or of one of
// its members, each cut into chunks and parts of its own.
struct UsesSection {
  const TypesTable::MemberEntry* member = nullptr;  // none: the type's own
  std::string anchor;                               // a member's
  std::string_view name;                            // what its lines mark
  const UsesIndex::Place* places = nullptr;
  std::size_t count = 0;
  UsesPageLayout layout;
  std::size_t partEnd = 0;  // the last part of its own or before it
};

bool IsConstructor(const UsesSection& section) {
  return section.member && section.member->kind == MemberKind::CONSTRUCTOR;
}

// What a uses page calls a member's kind.
std::string_view MemberKindWords(MemberKind kind) {
  switch (kind) {
    case MemberKind::FIELD:
      return "field";
    case MemberKind::ENUM_CONSTANT:
      return "enum constant";
    case MemberKind::RECORD_COMPONENT:
      return "record component";
    case MemberKind::METHOD:
      return "method";
    case MemberKind::CONSTRUCTOR:
      break;
  }
  return "constructor";
}

// Writes a section's files: each with its lines, or where they are more
// than a part holds, the files with their counts, each linked to the part
// that shows its lines.
bool WriteSectionFiles(LineSink& out, const UsesSection& section, std::string_view fileName,
                       const UsesPageWriting& w, int& error) {
  const UsesPageLayout& layout = section.layout;
  const std::vector<std::uint32_t> fileUses = FileUseCounts(layout);
  if (layout.parts == 0) {
    for (const UsesChunk& chunk : layout.chunks) {
      if (!WriteChunk(out, chunk, section.places, section.name, fileUses[chunk.file], w, error,
                      section.member != nullptr, IsConstructor(section)))
        return false;
    }
    return true;
  }
  // In lists of a few hundred files, which the browser lays out only as
  // they come into view: thousands of files open as fast as a few.
  std::size_t listed = 0;
  for (const UsesChunk& chunk : layout.chunks) {
    if (chunk.continued) continue;
    if (listed % USES_FILES_BLOCK == 0) {
      if (listed > 0) out.WriteLine("</ul>");
      out.WriteLine("<ul class=files>");
    }
    ++listed;
    const std::string_view page = w.sources.pagePath(section.places[chunk.first].source);
    out.WriteLine("<li><a href=\"" + PercentEncode(PartName(fileName, chunk.part)) + "#f" +
                  std::to_string(chunk.file + 1) + "\">" + NameText(SourcePathOf(page)) +
                  "</a> <span class=use-n>" + CountOf(fileUses[chunk.file], "use", "uses") +
                  "</span>");
  }
  out.WriteLine("</ul>");
  return true;
}

// Writes the methods that override `method`, each a link to its line
// named by its type and its name, in the order of their ids (of the
// sources and their types); nothing when none does.
void WriteOverriders(LineSink& out, const TypesTable::MemberEntry& method, std::string_view up,
                     const UsesPageWriting& w) {
  const MemberId id = static_cast<MemberId>(&method - &w.table.MemberOf(0));
  const std::span<const MemberId> overriders = w.overrides->Overriders(id);
  if (overriders.empty()) return;
  std::string text = "<p class=ov-by>Overridden by";
  for (std::size_t k = 0; k < overriders.size(); ++k) {
    const TypesTable::MemberEntry& o = w.table.MemberOf(overriders[k]);
    const std::uint32_t source = w.table.MemberSource(overriders[k]);
    text += k == 0 ? " " : ", ";
    text += "<a href=\"" + std::string(up) + PercentEncodePath(w.sources.pagePath(source)) + "#L" +
            std::to_string(o.line) + "\">";
    AppendShownName(w.table, o.owner, w.charsets[source], text);
    text += '.';
    AppendNameText(EscapeMarkup(w.table.MemberName(overriders[k])), w.charsets[source], text);
    text += "</a>";
  }
  out.WriteLine(text + "</p>");
}

// Writes the uses page of `type` into `out`: its counts, its declaration,
// its files; then a section for each member the type declares, headed by
// its kind and name, with its declaration's line and its files the same way.
bool WriteUsesPage(LineSink& out, TypeId type, const std::vector<UsesSection>& sections,
                   std::string_view name, std::string_view fileName, const UsesPageWriting& w,
                   int& error) {
  const std::string UP = UpFromFolder(w.own[OwnFile::USES]);
  const std::string what = "Uses of " + std::string(name);
  WriteSiteFileStart(out, {.treeName = w.treeName,
                           .path = what,
                           .what = what,
                           .up = UP,
                           .mainClass = "uses",
                           .own = &w.own});
  const TypesTable::Type& declared = w.table.TypeOf(type);
  const std::string_view declaredPage = w.sources.pagePath(declared.source);
  const std::string pageLink = std::string(UP) + PercentEncodePath(declaredPage);
  const UsesSection& own = sections.front();
  if (own.count == 0) {
    out.WriteLine("<p id=use-count>No uses in the tree</p>");
  } else {
    out.WriteLine("<p id=use-count>" + CountOf(own.count, "use", "uses") + " on " +
                  CountOf(own.layout.lines, "line", "lines") + " in " +
                  CountOf(own.layout.files, "file", "files") + "</p>");
  }
  out.WriteLine("<p>Declared in <a href=\"" + pageLink + "#L" + std::to_string(declared.line) +
                "\">" + NameText(SourcePathOf(declaredPage)) + "</a>, line " +
                std::to_string(declared.line) + "</p>");
  if (!WriteSectionFiles(out, own, fileName, w, error)) return false;
  for (std::size_t k = 1; k < sections.size(); ++k) {
    const UsesSection& section = sections[k];
    const TypesTable::MemberEntry& member = *section.member;
    std::string shownName;
    AppendNameText(EscapeMarkup(section.name), w.charsets[declared.source], shownName);
    out.WriteLine("<section>");
    out.WriteLine("<h2 id=\"" + section.anchor + "\">" + std::string(MemberKindWords(member.kind)) +
                  " <code>" + shownName + "</code> <span class=use-n>" +
                  (section.count == 0 ? std::string("no uses")
                                      : CountOf(section.count, "use", "uses") + " on " +
                                            CountOf(section.layout.lines, "line", "lines")) +
                  "</span></h2>");
    out.WriteLine("<p>Declared on <a href=\"" + pageLink + "#L" + std::to_string(member.line) +
                  "\">line " + std::to_string(member.line) + "</a></p>");
    if (w.overrides != nullptr) WriteOverriders(out, *section.member, UP, w);
    if (!WriteSectionFiles(out, section, fileName, w, error)) return false;
    out.WriteLine("</section>");
  }
  WriteSiteFileEnd(out);
  return true;
}

// Writes part `part` of `type`'s uses page (of `parts`): the lines of its
// section's chunks, with links to the page itself and to the parts before
// and after.
bool WriteUsesPart(LineSink& out, TypeId type, const UsesSection& section, std::size_t part,
                   std::size_t parts, std::string_view name, std::string_view fileName,
                   const UsesPageWriting& w, int& error) {
  const std::string UP = UpFromFolder(w.own[OwnFile::USES]);
  std::string what = "Uses of " + std::string(name);
  if (section.member) {
    what += '.';
    AppendNameText(EscapeMarkup(section.name), w.charsets[w.table.TypeOf(type).source], what);
  }
  what += ", part " + std::to_string(part) + " of " + std::to_string(parts);
  std::string nav = "<nav aria-label=Parts><p><a href=\"" + PercentEncode(fileName) +
                    (section.member ? "#" + section.anchor : std::string()) + "\">All files</a>";
  if (part > 1)
    nav += " · <a href=\"" + PercentEncode(PartName(fileName, part - 1)) + "\">Part " +
           std::to_string(part - 1) + "</a>";
  if (part < parts)
    nav += " · <a href=\"" + PercentEncode(PartName(fileName, part + 1)) + "\">Part " +
           std::to_string(part + 1) + "</a>";
  nav += "</p></nav>";
  WriteSiteFileStart(out, {.treeName = w.treeName,
                           .path = what,
                           .what = what,
                           .up = UP,
                           .notice = nav,
                           .mainClass = "uses",
                           .own = &w.own});
  const std::vector<std::uint32_t> fileUses = FileUseCounts(section.layout);
  for (const UsesChunk& chunk : section.layout.chunks) {
    if (chunk.part != part) continue;
    if (!WriteChunk(out, chunk, section.places, section.name, fileUses[chunk.file], w, error, false,
                    IsConstructor(section)))
      return false;
  }
  WriteSiteFileEnd(out);
  return true;
}

// The sections of `type`'s page from its places (`sorted`, put in order of
// member here): the type's own, then, where members link, one for each
// member the table has of it, in their order. A place of no such member is
// left out.
std::vector<UsesSection> MakeSections(TypeId type, std::vector<UsesIndex::Place>& sorted,
                                      const UsesPageWriting& w) {
  std::stable_sort(
      sorted.begin(), sorted.end(),
      [](const UsesIndex::Place& a, const UsesIndex::Place& b) { return a.member < b.member; });
  std::vector<UsesSection> sections;
  const TypesTable::Type& declared = w.table.TypeOf(type);
  // Each member of the type, and its anchor: its number among those of its name.
  std::vector<MemberId> members;
  std::vector<std::string> anchors;
  if (w.members) {
    std::unordered_map<std::string_view, std::uint32_t> overloads;
    for (MemberId id = declared.members; id < declared.members + declared.memberCount; ++id) {
      const std::string_view name = w.table.MemberName(id);
      members.push_back(id);
      anchors.push_back(MemberAnchor(name, ++overloads[name]));
    }
  }
  std::size_t at = 0, parts = 0;
  for (std::uint32_t k = 0; k <= members.size(); ++k) {
    const std::size_t first = at;
    while (at < sorted.size() && sorted[at].member == k) ++at;
    UsesSection section{k == 0 ? nullptr : &w.table.MemberOf(members[k - 1]),
                        k == 0 ? std::string() : std::move(anchors[k - 1]),
                        k == 0 ? w.table.Name(type) : w.table.MemberName(members[k - 1]),
                        sorted.data() + first,
                        at - first,
                        UsesPageLayout(sorted.data() + first, at - first, parts)};
    parts += section.layout.parts;
    section.partEnd = parts;
    sections.push_back(std::move(section));
  }
  return sections;
}

}  // namespace

std::vector<std::string> UsesFileNames(const TypesTable& table, const SourceList& sources,
                                       const std::vector<SourceCharset>& charsets) {
  const std::size_t count = table.TypeCount();
  std::vector<std::string> names(count);
  std::vector<TypeId> order;
  std::vector<std::string> folded(count);
  // A name far longer than a file's name can be is kept as its bounded
  // form from the start (its digest tells it apart, and its folded form's
  // digest finds the names that differ from it in case only), so that
  // types nested ever deeper hold no more than that each.
  constexpr std::size_t KEPT_WHOLE = 4 * NAME_MAX_BYTES;
  std::string whole;
  for (TypeId t = 0; t < static_cast<TypeId>(count); ++t) {
    const TypesTable::Type& type = table.TypeOf(t);
    if (type.local) continue;
    whole.clear();
    AppendNameText(table.QualifiedName(t), charsets[type.source], whole);
    if (whole.size() <= KEPT_WHOLE) {
      names[t] = whole;
      folded[t] = AsciiLowered(whole);
    } else {
      names[t] = BoundedName(whole, "");
      folded[t] = BoundedName(AsciiLowered(whole), "");
    }
    order.push_back(t);
  }
  std::sort(order.begin(), order.end(), [&](TypeId a, TypeId b) {
    if (const int c = folded[a].compare(folded[b]); c != 0) return c < 0;
    if (const int c = names[a].compare(names[b]); c != 0) return c < 0;
    const TypesTable::Type &ta = table.TypeOf(a), &tb = table.TypeOf(b);
    if (const int c = sources.pagePath(ta.source).compare(sources.pagePath(tb.source)); c != 0)
      return c < 0;
    return ta.line < tb.line;
  });
  for (std::size_t k = 0, same = 0; k < order.size(); ++k) {
    same = k > 0 && folded[order[k]] == folded[order[k - 1]] ? same + 1 : 1;
    if (same > 1) {
      names[order[k]] += '~';
      names[order[k]] += std::to_string(same);
    }
  }
  // A name longer than a file system holds is made shorter, links and all.
  for (const TypeId t : order) names[t] = BoundedName(names[t], ".html");
  return names;
}

LinkTargets MakeLinkTargets(const TypesTable& table, const SourceList& sources,
                            const std::vector<std::string>& usesFileNames,
                            std::string_view usesFolder) {
  LinkTargets targets;
  targets.table = &table;
  const auto mark = [&targets](std::vector<std::uint32_t>& at) {
    if (targets.pool.size() > UINT32_MAX) throw std::bad_alloc();
    at.push_back(static_cast<std::uint32_t>(targets.pool.size()));
  };
  targets.pageAt.reserve(sources.size() + 1);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    mark(targets.pageAt);
    targets.pool += PercentEncodePath(sources.pagePath(i));
  }
  mark(targets.pageAt);
  targets.usesAt.reserve(usesFileNames.size() + 1);
  for (const std::string& name : usesFileNames) {
    mark(targets.usesAt);
    if (name.empty()) continue;
    targets.pool += InFolder(usesFolder, PercentEncode(name));
  }
  mark(targets.usesAt);
  targets.pool.shrink_to_fit();
  return targets;
}

UsesIndex::UsesIndex(const TypesTable& table, const SourceList& sources, const TreeUses& uses,
                     const platform::ScratchFile* spill, unsigned jobs)
    : uses_(uses), spill_(spill ? *spill : NO_SPILL) {
  for (std::uint32_t i = 0; i < uses.size(); ++i) {
    if (uses[i]) byPath_.push_back(i);
  }
  std::sort(byPath_.begin(), byPath_.end(), [&](std::uint32_t a, std::uint32_t b) {
    return sources.pagePath(a) < sources.pagePath(b);
  });
  // A counting sort in parts of the sources by path, each part on a
  // thread: counted by type, then each part's places put at its own
  // offsets, so that a type's places come by path whatever the threads.
  const std::size_t types = table.TypeCount();
  parts_ = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(1, byPath_.size() / 64));
  at_.assign(parts_, std::vector<std::uint32_t>(types, 0));
  count_.assign(types, 0);
  std::vector<std::vector<std::uint32_t>> own(parts_, std::vector<std::uint32_t>(types, 0));
  if (!InParts([this, &own](std::size_t p, std::uint32_t, const SourceUses::Use& use) {
        ++at_[p][use.target];
        if (use.member == 0) ++own[p][use.target];
      })) {
    at_.assign(parts_, std::vector<std::uint32_t>(types, 0));
    own.assign(parts_, std::vector<std::uint32_t>(types, 0));
  }
  typeCount_.assign(types, 0);
  for (const std::vector<std::uint32_t>& part : own)
    for (std::size_t t = 0; t < types; ++t) typeCount_[t] += part[t];
  std::uint32_t total = 0;
  for (std::size_t t = 0; t < types; ++t) {
    const std::uint32_t first = total;
    for (std::vector<std::uint32_t>& part : at_) {
      const std::uint32_t count = part[t];
      part[t] = total;  // where this part's places of t begin
      total += count;
    }
    count_[t] = total - first;
  }
}

template <typename Visit>
bool UsesIndex::InParts(const Visit& visit) {
  std::atomic<int> failed{0};
  std::vector<std::vector<SourceUses::Use>> buffers(parts_);
  ForEachParallel(
      static_cast<unsigned>(parts_), parts_,
      [&](unsigned worker, std::size_t p) {
        std::vector<SourceUses::Use>& buffer = buffers[worker];
        std::span<const SourceUses::Use> found;
        for (std::size_t k = byPath_.size() * p / parts_; k < byPath_.size() * (p + 1) / parts_;
             ++k) {
          int error = 0;
          if (!uses_[byPath_[k]]->ReadUses(spill_, buffer, found, error)) {
            int none = 0;
            failed.compare_exchange_strong(none, error);
            return;
          }
          for (const SourceUses::Use& use : found) visit(p, byPath_[k], use);
        }
      },
      [&failed] { return failed == 0; });
  error_ = failed;
  return error_ == 0;
}

TypeId UsesIndex::WindowEnd(TypeId from) const {
  const auto types = static_cast<TypeId>(count_.size());
  std::size_t held = 0;
  TypeId to = from;
  while (to < types && (to == from || held + count_[to] <= windowPlaces)) held += count_[to++];
  return to;
}

bool UsesIndex::Gather(TypeId from, TypeId to) {
  std::vector<Place>().swap(places_);
  if (error_ != 0) return false;
  if (from >= to) return true;
  // A type's places start at part 0's and are together: the window's run
  // from its first type's to its last's end.
  windowStart_ = at_[0][from];
  places_.resize(at_[0][to - 1] + count_[to - 1] - windowStart_);
  // Each part's next place of each type of the window, from its offsets.
  std::vector<std::vector<std::uint32_t>> next(parts_);
  for (std::size_t p = 0; p < parts_; ++p)
    next[p].assign(at_[p].begin() + from, at_[p].begin() + to);
  return InParts([&](std::size_t p, std::uint32_t source, const SourceUses::Use& use) {
    if (use.target >= from && use.target < to)
      places_[next[p][use.target - from]++ - windowStart_] = {source, use.line, use.member};
  });
}

bool StagedUsesFolder::Stage(const platform::TreeFolder& top, std::string_view usesFolder,
                             const std::vector<std::string>& usesFileNames, std::size_t pages) {
  // The staged folder holds a descriptor for the whole run: not where they
  // are so few that the workers count them.
  const unsigned descriptors = platform::DescriptorLimit();
  if ((descriptors != 0 && descriptors < MIN_DESCRIPTORS) ||
      platform::KindIn(top, std::string(usesFolder)) != platform::EntryKind::NONE ||
      !folder_.Create(top, usesFolder))
    return false;
  names_ = &usesFileNames;
  state_.reset(new std::atomic<std::uint8_t>[usesFileNames.size()]());
  for (TypeId t = 0; t < static_cast<TypeId>(usesFileNames.size()); ++t) {
    if (!usesFileNames[t].empty()) toMake_.push_back(t);
  }
  perPage_ = 16 * (toMake_.size() / std::max<std::size_t>(pages, 1) + 1);
  return true;
}

void StagedUsesFolder::MakeSome() {
  // One thread at a time: more would only wait on the folder's lock.
  const std::unique_lock<std::mutex> alone(making_, std::try_to_lock);
  if (!alone.owns_lock()) return;
  for (std::size_t n = 0; n < perPage_; ++n) {
    const std::size_t k = next_.fetch_add(1, std::memory_order_relaxed);
    if (k >= toMake_.size()) return;
    const TypeId type = toMake_[k];
    std::uint8_t expected = NOT_MADE;
    if (!state_[type].compare_exchange_strong(expected, MAKING)) continue;  // its writer's
    // Not made: its writer makes it.
    const std::string& name = (*names_)[type];
    state_[type].store(IsFileName(name) && folder_.MakeEmpty(name) ? MADE : WRITER,
                       std::memory_order_release);
  }
}

// Tells a writer whether the empty file is there to be filled. On false the type is marked as the
// writer's own, so the maker will pass it over and the writer must create the file itself. A type
// being made is waited for, as its outcome is not yet known.
bool StagedUsesFolder::TakeMade(TypeId type) {
  for (;;) {
    std::uint8_t now = state_[type].load(std::memory_order_acquire);
    if (now == MADE) return true;
    if (now == WRITER) return false;
    // The weak exchange may fail without cause, or because the maker came first; either way the
    // loop looks again.
    if (now == NOT_MADE && state_[type].compare_exchange_weak(now, WRITER)) return false;
    if (now == MAKING) std::this_thread::yield();  // a moment: one file made
  }
}

StagedUsesFolder::~StagedUsesFolder() {
  // Set before the join, or the maker would go on through all the names left.
  stop_ = true;
  maker_.reset();  // joined
}

void StagedUsesFolder::StartMakingRest() {
  // No thread to spare: the uses pages' writers make the names.
  maker_.emplace(1, [this] {
    while (!stop_ && !platform::Interrupted() && next_ < toMake_.size()) MakeSome();
  });
}

// Must come before the folder is committed or discarded, so that no file is still being made in
// it.
void StagedUsesFolder::StopMaking() {
  stop_ = true;
  if (maker_) maker_->Join();
  maker_.reset();
}

namespace {

// WriteUsesPages, into `staged` when not null.
bool WriteUsesPagesIn(const TreeOutput& tree, const SourceList& sources, const TreeLinks& links,
                      UsesIndex& index, StagedUsesFolder* staged) {
  const std::string& outDir = tree.outDir;
  const ReportFn& report = tree.report;
  const TypesTable& table = *links.table;
  const std::vector<std::string>& usesFileNames = links.usesFileNames;
  const auto typeCount = static_cast<TypeId>(usesFileNames.size());
  if (std::all_of(usesFileNames.begin(), usesFileNames.end(),
                  [](const std::string& name) { return name.empty(); }))
    return true;
  platform::TreeFolder open;
  const std::string& usesFolder = tree.own[OwnFile::USES];
  if (!staged && !open.Open(outDir, usesFolder, true)) {
    report(FailureLine(open.failedPath(), "cannot make the folder", open.error()));
    return false;
  }
  const platform::TreeFolder& folder = staged ? staged->folder().folder() : open;
  // Files as messages name them: where they are put in the end.
  const std::string shownFolder = PathBelow(outDir, usesFolder) + '/';
  std::vector<std::vector<WrittenFile>> done(std::max(1u, tree.jobs));
  std::vector<TypeId> types;  // of the window being written
  std::atomic<bool> failed{false};
  // What each thread keeps from one page to the next: the escaped text, a
  // file's lines read back from `spill`.
  struct Buffers {
    OutBuffer escaped;
    std::vector<SourceUses::Line> lineBuffer;
    std::string textBuffer;
  };
  std::vector<Buffers> buffers(done.size());
  const auto write = [&](unsigned worker, std::size_t k) {
    std::vector<WrittenFile>& mine = done[worker];
    Buffers& kept = buffers[worker];
    const TypeId type = types[k];
    const std::string& name = usesFileNames[type];
    const std::string path = shownFolder + name;
    if (!IsFileName(name)) {
      report(LeavesTopLine(path));
      failed = true;
      return;
    }
    std::string shown;
    AppendShownName(table, type, links.charsets[table.TypeOf(type).source], shown);
    std::size_t count = 0;
    const UsesIndex::Place* places = index.PlacesOf(type, count);
    const UsesPageWriting writing{table,
                                  sources,
                                  links.uses,
                                  links.charsets,
                                  links.targets.members,
                                  links.targets.overrides.get(),
                                  links.spill ? *links.spill : NO_SPILL,
                                  tree.treeName,
                                  tree.own,
                                  kept.escaped,
                                  kept.lineBuffer,
                                  kept.textBuffer};
    std::vector<UsesIndex::Place> sorted(places, places + count);
    const std::vector<UsesSection> sections = MakeSections(type, sorted, writing);
    std::size_t parts = 0;
    for (const UsesSection& section : sections) parts += section.layout.parts;
    // The page, then its parts; a staged name is the page's only.
    for (std::size_t part = 0, in = 0; part <= parts; ++part) {
      while (part > 0 && sections[in].partEnd < part) ++in;
      const std::string fileName = part == 0 ? name : PartName(name, part);
      const std::string fileBelow = InFolder(usesFolder, fileName);
      const std::string filePath = shownFolder + fileName;
      platform::NewFile file;
      const bool fill = part == 0 && staged && staged->TakeMade(type);
      bool ok = fill ? file.Fill(folder, fileName) : file.Create(folder, fileName);
      int readError = 0;
      if (ok) {
        BlockWriter out([&file](std::string_view data) { return file.Write(data); });
        const bool whole = part == 0
                               ? WriteUsesPage(out, type, sections, shown, name, writing, readError)
                               : WriteUsesPart(out, type, sections[in], part, parts, shown, name,
                                               writing, readError);
        if (!whole) {
          file.Discard();
          report(FailureLine(filePath, "cannot read back the lines of its uses", readError));
          failed = true;
          return;
        }
        ok = out.Flush();
      }
      if (ok && fill) ok = file.Commit();
      if (!ok) report(FailureLine(filePath, "cannot write the uses page", file.error()));
      if (!ok || (!fill && !PlaceTreeFile(folder, fileName, file, tree.record.Find(fileBelow),
                                          filePath, "cannot write the uses page", report))) {
        failed = true;
        return;
      }
      mine.push_back({fileBelow, file.digest()});
    }
  };
  // A window of the index after another, each on the threads.
  bool unread = false;
  bool outOfMemory = false;
  for (TypeId from = 0, to; from < typeCount && !platform::Interrupted(); from = to) {
    to = index.WindowEnd(from);
    if (!index.Gather(from, to)) {
      report(
          FailureLine(PathBelow(outDir, usesFolder), "cannot read back the uses", index.error()));
      unread = true;
      break;
    }
    types.clear();
    for (TypeId t = from; t < to; ++t) {
      if (!usesFileNames[t].empty()) types.push_back(t);
    }
    // The longest first: the last to end is then no long one begun late.
    std::stable_sort(types.begin(), types.end(),
                     [&](TypeId a, TypeId b) { return index.CountOf(a) > index.CountOf(b); });
    const auto threads =
        std::max(1u, static_cast<unsigned>(std::min<std::size_t>(done.size(), types.size())));
    try {
      ForEachParallel(threads, types.size(), write, [] { return !platform::Interrupted(); });
    } catch (const std::bad_alloc&) {
      outOfMemory = true;  // the index and the staged folder are let go of first
      break;
    }
  }
  index.Gather(0, 0);                // the last window's places go
  if (staged) staged->StopMaking();  // it made names beside the writers until now
  if (outOfMemory) throw std::bad_alloc();
  // Not a staged folder of pages left empty; those written one by one
  // stand, and go in the record below.
  if (unread && staged) {
    staged->folder().Discard();
    return false;
  }
  if (staged && !platform::Interrupted()) {
    int error = 0;
    bool exists = false;
    if (!staged->folder().Commit(error, exists)) {
      staged->folder().Discard();
      // Another run made the folder meanwhile: into it, as a rerun writes.
      if (exists) return WriteUsesPagesIn(tree, sources, links, index, nullptr);
      report(FailureLine(PathBelow(outDir, usesFolder), "cannot put the folder in place", error));
      return false;
    }
  }
  for (std::vector<WrittenFile>& files : done)
    tree.written.insert(tree.written.end(), files.begin(), files.end());
  return !failed && !unread;
}

}  // namespace

bool WriteUsesPages(const TreeOutput& tree, const SourceList& sources, const TreeLinks& links,
                    UsesIndex& index) {
  return WriteUsesPagesIn(tree, sources, links, index, links.staged);
}

}  // namespace javapage
