#include "tree/manifest.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <vector>

#include "tree/paths.h"
#include "util/digest.h"

namespace javapage {
namespace {

constexpr std::string_view HEADER = "javapage-manifest ";
// After the version on the first line: the record's digests are XXH3's.
constexpr std::string_view XXH3_NAME = " xxh3";
constexpr std::string_view PAGE_KIND = "page";
constexpr std::string_view FILE_KIND = "file";
constexpr std::string_view TYPE_KIND = "type";
constexpr std::string_view ABOUT_KIND = "about";
constexpr std::string_view MEMBER_KIND = "member";
constexpr TypeKind TYPE_KINDS[] = {TypeKind::CLASS, TypeKind::INTERFACE, TypeKind::ENUM,
                                   TypeKind::RECORD, TypeKind::ANNOTATION};
constexpr MemberKind MEMBER_KINDS[] = {MemberKind::FIELD, MemberKind::ENUM_CONSTANT,
                                       MemberKind::RECORD_COMPONENT, MemberKind::METHOD,
                                       MemberKind::CONSTRUCTOR};
constexpr std::string_view HEX = "0123456789abcdef";

// How much of a file's start the marks are looked for in.
constexpr std::size_t MARK_WINDOW = 8192;

// Uppercase digits give -1 like any other character, so an escape has only the lowercase spelling
// that AppendEscaped writes.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// On success the texts of `type` are views into `line` or `store`, so both must outlive it. On
// failure `type` may be partly filled, and the caller must drop it.
bool ParseType(std::string_view line, std::deque<std::string>& store, RecordedType& type) {
  const std::vector<std::string_view> fields = SplitFields(line);
  if (fields.size() != 6 || fields[0] != TYPE_KIND) return false;
  std::uint64_t number = 0;
  if (!ParseNumber(fields[1], number) || number == 0 || number > UINT32_MAX) return false;
  type.line = static_cast<std::uint32_t>(number);
  // Kinds are matched through TypeKindName, the function AppendEntry writes them with, so a new
  // kind only has to be added to TYPE_KINDS to be read back.
  const auto kind = std::find_if(std::begin(TYPE_KINDS), std::end(TYPE_KINDS),
                                 [&](TypeKind k) { return TypeKindName(k) == fields[2]; });
  if (kind == std::end(TYPE_KINDS)) return false;
  type.kind = *kind;
  return UnescapeField(fields[3], store, type.package) &&
         UnescapeField(fields[4], store, type.enclosing) &&
         UnescapeField(fields[5], store, type.name) && !type.name.empty();
}

// A member line of a page with `types` type lines.
bool ParseMember(std::string_view line, std::size_t types, std::deque<std::string>& store,
                 RecordedMember& member) {
  const std::vector<std::string_view> fields = SplitFields(line);
  if (fields.size() != 6 || fields[0] != MEMBER_KIND) return false;
  std::uint64_t number = 0, type = 0;
  if (!ParseNumber(fields[1], number) || number == 0 || number > UINT32_MAX) return false;
  if (!ParseNumber(fields[3], type) || type >= types) return false;
  member.line = static_cast<std::uint32_t>(number);
  member.type = static_cast<std::uint32_t>(type);
  const auto kind = std::find_if(std::begin(MEMBER_KINDS), std::end(MEMBER_KINDS),
                                 [&](MemberKind k) { return MemberKindName(k) == fields[2]; });
  if (kind == std::end(MEMBER_KINDS)) return false;
  member.kind = *kind;
  return UnescapeField(fields[4], store, member.name) && !member.name.empty() &&
         UnescapeField(fields[5], store, member.parameters);
}

// The classic page's and index's fixed opening lines: the head, the BODY
// line, then the page's centred heading or the index's heading.
bool ClassicOpening(std::string_view bytes) {
  // Takes one CRLF-ended line off `bytes` if it begins with `start` and ends with `end`. The
  // length test keeps the two from overlapping: "<BODY " and ">" need at least 7 characters before
  // the line end. A bare LF inside the line fails it, so a file whose line ends were converted
  // does not match.
  const auto take = [&bytes](std::string_view start, std::string_view end) {
    if (!bytes.starts_with(start)) return false;
    const std::size_t stop = bytes.find("\r\n");
    if (stop == bytes.npos || stop < start.size() + end.size() ||
        bytes.substr(stop - end.size(), end.size()) != end ||
        bytes.substr(0, stop).find('\n') != bytes.npos)
      return false;
    bytes.remove_prefix(stop + 2);
    return true;
  };
  if (!take("<HTML>", "") || !take("<HEAD>", "")) return false;
  // The charset line is optional, but once a META line is present it must have exactly this form.
  if (bytes.starts_with("<META")) {
    if (!take("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=", "\">"))
      return false;
  }
  return take("<TITLE>", "</TITLE>") && take("</HEAD>", "") && take("<BODY ", ">") &&
         (bytes.starts_with("<CENTER><H1>") || bytes.starts_with("<H1>"));
}

std::string RecordPath(const std::string& outDir) {
  return ShownPath(outDir, InFolder(MANIFEST_FOLDER, MANIFEST_NAME));
}

}  // namespace

bool UnescapeField(std::string_view field, std::deque<std::string>& store, std::string_view& text) {
  if (field.find('\\') == field.npos) {
    text = field;
    return true;
  }
  // A deque leaves its elements where they are when it grows at the end. In a vector, growth would
  // move short strings, whose characters lie inside the object, and leave earlier views dangling.
  std::string& unescaped = store.emplace_back();
  if (!UnescapeInto(field, unescaped)) return false;
  text = unescaped;
  return true;
}

std::vector<std::string_view> SplitFields(std::string_view line, char separator) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t at = line.find(separator, start);
    // At least one field is pushed even for an empty line, so callers may read fields[0]
    // unchecked. Neighbouring separators give empty fields: "a\t\tb" yields "a", "" and "b".
    fields.push_back(line.substr(start, at - start));
    if (at == line.npos) return fields;
    start = at + 1;
  }
}

bool TakeLine(std::string_view& text, std::string_view& line) {
  const std::size_t end = text.find('\n');
  // A last line without its LF is not handed out, which lets Parse reject a record that was cut
  // off in the middle of a line.
  if (end == text.npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

bool ParseEntry(std::string_view line, std::deque<std::string>& store, ManifestEntry& entry) {
  const std::vector<std::string_view> fields = SplitFields(line);
  entry.page = fields[0] == PAGE_KIND;
  if (fields.size() != (entry.page ? 7u : 3u) || (!entry.page && fields[0] != FILE_KIND))
    return false;
  if (!UnescapeField(fields[1], store, entry.path) || !StaysBelowTop(entry.path)) return false;
  if (fields[2].size() != 16 || fields[2].find_first_not_of(HEX) != fields[2].npos ||
      !ParseNumber(fields[2], entry.digest, 16))
    return false;
  if (!entry.page) return true;
  return ParseNumber(fields[3], entry.lines) && ParseNumber(fields[4], entry.bytes) &&
         UnescapeField(fields[5], store, entry.name) && !entry.name.empty() &&
         UnescapeField(fields[6], store, entry.source);
}

void AppendRecordEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\x";
          out += HEX[byte >> 4];
          out += HEX[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
}

// `out` is cleared before `text` is read, so `text` must not be a view into `out`. After a failure
// `out` holds the part decoded so far.
bool UnescapeInto(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the text is malformed.
    if (++i == text.size()) return false;
    switch (text[i]) {
      case '\\':
        out += '\\';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        // Here `i` stands on the 'x' and both digits must follow. For \x1f alone, i is 1 and the
        // size 4, so 3 is still inside; the byte is 1 * 16 + 15 = 31.
        if (i + 2 >= text.size()) return false;
        const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

Manifest::Status Manifest::Parse(std::string text, std::string& problem) {
  entries_.clear();
  unescaped_.clear();
  text_ = std::move(text);
  std::string_view rest = text_;
  std::string_view line;
  types_.clear();
  members_.clear();
  const auto fail = [&](Status status, std::string what) {
    entries_.clear();
    unescaped_.clear();
    types_.clear();
    members_.clear();
    text_.clear();
    problem = std::move(what);
    return status;
  };
  if (!TakeLine(rest, line) || !line.starts_with(HEADER))
    return fail(Status::CORRUPT, "not a javapage record");
  std::string_view version = line.substr(HEADER.size());
  DigestKind digestKind = DigestKind::XXH64;
  if (version.ends_with(XXH3_NAME)) {
    version.remove_suffix(XXH3_NAME.size());
    digestKind = DigestKind::XXH3;
  }
  if (version != std::to_string(VERSION) && version != "2" && version != "1") {
    return fail(Status::OTHER_VERSION, "a record of version " + std::string(version) +
                                           ", this javapage reads version " +
                                           std::to_string(VERSION));
  }
  // Each page's types and members are counted as they come and spanned
  // once all are read.
  std::vector<std::size_t> typeCounts, memberCounts;
  for (std::size_t number = 2; !rest.empty(); ++number) {
    ManifestEntry entry;
    if (!TakeLine(rest, line))
      return fail(Status::CORRUPT, "line " + std::to_string(number) + " is not an entry");
    if (line.starts_with(ABOUT_KIND) && line.substr(ABOUT_KIND.size()).starts_with('\t')) {
      // A page's summary, before its types.
      const std::string_view field = line.substr(ABOUT_KIND.size() + 1);
      std::string_view about;
      if (entries_.empty() || !entries_.back().page || !entries_.back().about.empty() ||
          typeCounts.back() != 0 || field.find('\t') != field.npos ||
          !UnescapeField(field, unescaped_, about) || about.empty())
        return fail(Status::CORRUPT, "line " + std::to_string(number) + " is not an entry");
      entries_.back().about = about;
      continue;
    }
    if (line.starts_with(TYPE_KIND) && line.substr(TYPE_KIND.size()).starts_with('\t')) {
      RecordedType type;
      if (entries_.empty() || !entries_.back().page || memberCounts.back() != 0 ||
          !ParseType(line, unescaped_, type))
        return fail(Status::CORRUPT, "line " + std::to_string(number) + " is not an entry");
      types_.push_back(type);
      ++typeCounts.back();
      continue;
    }
    if (line.starts_with(MEMBER_KIND) && line.substr(MEMBER_KIND.size()).starts_with('\t')) {
      // A member of one of the page's types, after them.
      RecordedMember member;
      if (entries_.empty() || !ParseMember(line, typeCounts.back(), unescaped_, member))
        return fail(Status::CORRUPT, "line " + std::to_string(number) + " is not an entry");
      members_.push_back(member);
      ++memberCounts.back();
      continue;
    }
    if (!ParseEntry(line, unescaped_, entry))
      return fail(Status::CORRUPT, "line " + std::to_string(number) + " is not an entry");
    entry.digestKind = digestKind;
    if (!entries_.empty() && !(entries_.back().path < entry.path))
      return fail(Status::CORRUPT, "line " + std::to_string(number) + " is out of order");
    entries_.push_back(entry);
    typeCounts.push_back(0);
    memberCounts.push_back(0);
  }
  std::span<const RecordedType> types = types_;
  std::span<const RecordedMember> members = members_;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    entries_[i].types = types.first(typeCounts[i]);
    types = types.subspan(typeCounts[i]);
    entries_[i].members = members.first(memberCounts[i]);
    members = members.subspan(memberCounts[i]);
  }
  return Status::READ;
}

const ManifestEntry* Manifest::Find(std::string_view path) const {
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), path,
      [](const ManifestEntry& entry, std::string_view p) { return entry.path < p; });
  return found == entries_.end() || found->path != path ? nullptr : &*found;
}

void SortEntries(std::vector<ManifestEntry>& entries) {
  // The sort has to be stable: `unique` keeps the first of each run of equal paths, which is then
  // the one that was added first.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ManifestEntry& a, const ManifestEntry& b) { return a.path < b.path; });
  entries.erase(
      std::unique(entries.begin(), entries.end(),
                  [](const ManifestEntry& a, const ManifestEntry& b) { return a.path == b.path; }),
      entries.end());
}

void AppendEntry(std::string& text, const ManifestEntry& entry) {
  text += entry.page ? PAGE_KIND : FILE_KIND;
  text += '\t';
  AppendRecordEscaped(text, entry.path);
  text += '\t';
  for (int shift = 60; shift >= 0; shift -= 4) text += HEX[(entry.digest >> shift) & 0xF];
  if (entry.page) {
    text += '\t' + std::to_string(entry.lines) + '\t' + std::to_string(entry.bytes) + '\t';
    AppendRecordEscaped(text, entry.name);
    text += '\t';
    AppendRecordEscaped(text, entry.source);
  }
  text += '\n';
  if (entry.page && !entry.about.empty()) {
    text += ABOUT_KIND;
    text += '\t';
    AppendRecordEscaped(text, entry.about);
    text += '\n';
  }
  for (const RecordedType& type : entry.types) {
    text += TYPE_KIND;
    text += '\t' + std::to_string(type.line) + '\t';
    text += TypeKindName(type.kind);
    text += '\t';
    AppendRecordEscaped(text, type.package);
    text += '\t';
    AppendRecordEscaped(text, type.enclosing);
    text += '\t';
    AppendRecordEscaped(text, type.name);
    text += '\n';
  }
  for (const RecordedMember& member : entry.members) {
    text += MEMBER_KIND;
    text += '\t' + std::to_string(member.line) + '\t';
    text += MemberKindName(member.kind);
    text += '\t' + std::to_string(member.type) + '\t';
    AppendRecordEscaped(text, member.name);
    text += '\t';
    AppendRecordEscaped(text, member.parameters);
    text += '\n';
  }
}

std::string RecordText(const std::vector<ManifestEntry>& entries) {
  std::string text(HEADER);
  text += std::to_string(Manifest::VERSION) + std::string(XXH3_NAME) + "\n";
  for (const ManifestEntry& entry : entries) AppendEntry(text, entry);
  return text;
}

Manifest::Status ReadManifest(const std::string& outDir, Manifest& into, const ReportFn& report) {
  const std::string path = RecordPath(outDir);
  platform::TreeFolder top;
  if (!top.Open(outDir, {}, false)) return Manifest::Status::NONE;  // the run reports it
  const platform::EntryKind folderKind = platform::KindIn(top, std::string(MANIFEST_FOLDER));
  // A missing folder or record is the normal state before a first run, so both are looked for
  // beforehand and return NONE without a report.
  if (folderKind == platform::EntryKind::NONE) return Manifest::Status::NONE;
  platform::TreeFolder folder;
  std::string text;
  int error = 0;
  bool read = folder.Open(outDir, MANIFEST_FOLDER, false);
  if (read && platform::KindIn(folder, std::string(MANIFEST_NAME)) == platform::EntryKind::NONE)
    return Manifest::Status::NONE;
  if (read) {
    read = platform::ReadFileIn(
        folder, std::string(MANIFEST_NAME), [&text](std::string_view data) { text += data; },
        error);
  } else {
    error = folder.error();
  }
  if (!read) {
    // When a link on the way to the folder caused the failure, the message names that link rather
    // than the record's path.
    report(FailureLine(
        error == platform::FAILED_LINK && !folder.failedPath().empty() ? folder.failedPath() : path,
        "cannot read the record", error));
    return Manifest::Status::CORRUPT;
  }
  std::string problem;
  const Manifest::Status status = into.Parse(std::move(text), problem);
  if (status != Manifest::Status::READ) {
    report("javapage: '" + path + "': " + problem + ": not used");
  }
  return status;
}

bool WriteManifest(const std::string& outDir, const std::vector<ManifestEntry>& entries,
                   const ReportFn& report) {
  const std::string path = RecordPath(outDir);
  platform::TreeFolder folder;
  if (!folder.Open(outDir, MANIFEST_FOLDER, true)) {
    report(FailureLine(folder.failedPath(), "cannot make the folder", folder.error()));
    return false;
  }
  const std::string name(MANIFEST_NAME);
  platform::NewFile file;
  bool written = file.Create(folder, name);
  // Written in blocks: the record of a large tree is never whole in memory.
  constexpr std::size_t BLOCK = 64 * 1024;
  std::string block(HEADER);
  block += std::to_string(Manifest::VERSION) + std::string(XXH3_NAME) + "\n";
  for (std::size_t i = 0; written && i <= entries.size(); ++i) {
    if (i < entries.size()) AppendEntry(block, entries[i]);
    if (block.size() >= BLOCK || i == entries.size()) {
      written = file.Write(block);
      block.clear();
    }
  }
  if (written && platform::KindIn(folder, name) == platform::EntryKind::LINK) {
    file.Discard();
    report(RefusalLine(path, Replace::LINK));
    return false;
  }
  written = written && file.Commit();
  if (!written) report(FailureLine(path, "cannot write the record", file.error()));
  return written;
}

bool PutTreeFile(const platform::TreeFolder& folder, const std::string& name,
                 const std::function<bool(platform::NewFile&)>& fill, const ManifestEntry* recorded,
                 const ReportFn& report, std::string_view cannotWrite,
                 std::string_view cannotRename, std::uint64_t& digest) {
  const std::string fullPath = folder.path() + name;
  platform::NewFile file;
  // `fill` runs only once the file has been created. `digest` is set only after the file is in
  // place, so callers must not use it after false.
  if (!file.Create(folder, name) || !fill(file)) {
    report(FailureLine(fullPath, cannotWrite, file.error()));
    return false;
  }
  if (!PlaceTreeFile(folder, name, file, recorded, fullPath, cannotRename, report)) return false;
  digest = file.digest();
  return true;
}

bool PlaceTreeFile(const platform::TreeFolder& folder, const std::string& name,
                   platform::NewFile& file, const ManifestEntry* recorded,
                   const std::string& fullPath, std::string_view cannotRename,
                   const ReportFn& report) {
  // Tries first to take a free name, which spares reading any existing file. NOT_YET leads on to
  // the comparison with what stands there.
  switch (file.CommitIfFree()) {
    case platform::NewFile::Placed::DONE:
      return true;
    case platform::NewFile::Placed::FAILED:
      report(FailureLine(fullPath, cannotRename, file.error()));
      return false;
    case platform::NewFile::Placed::NOT_YET:
      break;
  }
  if (const Replace replace = MayReplace(folder, name, recorded, file.digest());
      replace != Replace::YES) {
    file.Discard();
    report(RefusalLine(fullPath, replace));
    return false;
  }
  if (!file.Commit()) {
    report(FailureLine(fullPath, cannotRename, file.error()));
    return false;
  }
  return true;
}

bool WriteTreeFile(const std::string& outDir, std::string_view path, std::string_view bytes,
                   const Manifest* record, const ReportFn& report,
                   std::vector<WrittenFile>* written) {
  const std::optional<TreePath> to = ToTreePath(path);
  if (!to) {
    report(LeavesTopLine(PathBelow(outDir, path)));
    return false;
  }
  const std::string name(to->name);
  platform::TreeFolder folder;
  if (!folder.Open(outDir, to->folder, true)) {
    report(FailureLine(folder.failedPath(), "cannot make the folder", folder.error()));
    return false;
  }
  std::uint64_t digest = 0;
  if (!PutTreeFile(
          folder, name, [bytes](platform::NewFile& file) { return file.Write(bytes); },
          record ? record->Find(path) : nullptr, report, "cannot write", "cannot rename", digest))
    return false;
  if (written) written->push_back({std::string(path), digest});
  return true;
}

bool CarriesMark(std::string_view bytes) {
  // The cut matches what MayReplace collects, so a generator line that crosses the 8192-byte limit
  // is not found.
  bytes = bytes.substr(0, MARK_WINDOW);
  return bytes.starts_with("/* javapage ") ||
         bytes.find("<meta name=\"generator\" content=\"javapage ") != bytes.npos ||
         ClassicOpening(bytes);
}

Replace MayReplace(const platform::TreeFolder& folder, const std::string& name,
                   const ManifestEntry* recorded, std::uint64_t written) {
  switch (platform::KindIn(folder, name)) {
    case platform::EntryKind::NONE:
    case platform::EntryKind::DIRECTORY:  // putting the file in place fails and says why
      return Replace::YES;
    case platform::EntryKind::LINK:
      return Replace::LINK;
    case platform::EntryKind::OTHER:
      return Replace::NOT_OURS;
    case platform::EntryKind::FILE:
      break;
  }
  Digest digest;
  // A record of an earlier version holds another digest.
  const bool otherKind = recorded && recorded->digestKind != DigestKind::XXH3;
  Digest asRecorded(otherKind ? recorded->digestKind : DigestKind::XXH3);
  std::string start;
  int error = 0;
  const bool read = platform::ReadFileIn(
      folder, name,
      [&](std::string_view data) {
        digest.Add(data);
        if (otherKind) asRecorded.Add(data);
        if (start.size() < MARK_WINDOW) start += data.substr(0, MARK_WINDOW - start.size());
      },
      error);
  if (!read) return error == platform::FAILED_LINK ? Replace::LINK : Replace::NOT_OURS;
  const std::uint64_t found = digest.Value();
  if (found == written) return Replace::YES;
  if (recorded)
    return (otherKind ? asRecorded.Value() : found) == recorded->digest ? Replace::YES
                                                                        : Replace::CHANGED;
  return CarriesMark(start) ? Replace::YES : Replace::NOT_OURS;
}

ManifestEntry InXxh3(const platform::TreeFolder& folder, const std::string& name,
                     ManifestEntry recorded) {
  if (recorded.digestKind == DigestKind::XXH3) return recorded;
  Digest now, then(recorded.digestKind);
  int error = 0;
  const bool read = platform::ReadFileIn(
      folder, name,
      [&](std::string_view data) {
        now.Add(data);
        then.Add(data);
      },
      error);
  if (read && then.Value() == recorded.digest) recorded.digest = now.Value();
  recorded.digestKind = DigestKind::XXH3;
  return recorded;
}

std::string RefusalLine(std::string_view path, Replace refusal) {
  switch (refusal) {
    case Replace::LINK:
      return FailureLine(path, {}, platform::FAILED_LINK);
    case Replace::CHANGED:
      return "javapage: '" + std::string(path) + "': changed since javapage wrote it: kept";
    // YES would also end up here with a misleading text, so callers must test for it first, as
    // PlaceTreeFile does.
    default:
      return "javapage: '" + std::string(path) + "': not written by javapage: kept";
  }
}

}  // namespace javapage
