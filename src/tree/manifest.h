// The record of what javapage wrote below a tree's output folder, and the
// rule it follows before it replaces a file there.
//
// The record is OUT/.javapage/manifest, rewritten whole (to a temporary
// file, then renamed) at the end of each run. Version 3 is text, LF line
// ends, one entry a line after the first, sorted by output path in byte
// order, so that the same tree gives the same record:
//
//   javapage-manifest 3 xxh3
//   page<TAB>PATH<TAB>DIGEST<TAB>LINES<TAB>BYTES<TAB>NAME<TAB>SOURCE
//   about<TAB>SENTENCE
//   type<TAB>LINE<TAB>KIND<TAB>PACKAGE<TAB>ENCLOSING<TAB>TYPE
//   member<TAB>LINE<TAB>KIND<TAB>OWNER<TAB>NAME<TAB>PARAMETERS
//   file<TAB>PATH<TAB>DIGEST
//
// PATH is the file's path below OUT, '/'-separated; DIGEST the XXH3 64-bit
// digest (seed 0) of its bytes as javapage wrote them, 16 lowercase hex
// digits (a first line without " xxh3", as earlier versions wrote it, says
// the digests are XXH64's, seed 0: such a record is read, its files judged
// by that digest, and what it holds is written again with XXH3);
// a page also has its source's line count and size in bytes, the name its
// index shows and the source's path as the run named it, and when it has
// one the summary its index shows beside it, on an `about` line. The type lines
// after a page line are the types that page lists in the site format's
// list of types, in the source's order: the line of the name, the kind
// (class, interface, enum, record, annotation), the package and the
// enclosing types ('.'-separated, either may be empty) and the simple
// name, as the list shows them. The member lines after them are those
// types' members, for the search index, in the source's order: the line of
// the name, the kind (field, enum_constant, record_component, method,
// constructor), the place of its type among the page's type lines (from
// 0), the name and, for a method or constructor, its parameter types
// joined by ", ". In the texts a backslash, a tab, LF and CR
// are written \\, \t, \n, \r and every other byte below 0x20 and 0x7F as
// \xHH. Version 2 is the same without `member` lines, version 1 without
// `about` lines either; both are read still. A
// record whose first line is not that of version 1 or 2, or whose lines
// do not parse, is not used.
#pragma once

#include <charconv>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/declarations.h"
#include "platform/platform.h"
#include "tree/report.h"
#include "util/digest.h"

namespace javapage {

/// A type that a page of the record lists, its texts as the list of types
/// shows them (views, as those of ManifestEntry).
struct RecordedType {
  std::uint32_t line = 0;  ///< the line of its name, from 1
  TypeKind kind = TypeKind::CLASS;
  std::string_view package;    ///< empty in the unnamed package
  std::string_view enclosing;  ///< the enclosing types joined by '.', empty for a top-level type
  std::string_view name;       ///< the simple name
};

/// A member of a type that a page of the record lists, for the search
/// index (views, as those of ManifestEntry).
struct RecordedMember {
  std::uint32_t line = 0;  ///< the line of its name, from 1
  MemberKind kind = MemberKind::FIELD;
  std::uint32_t type = 0;       ///< its type's place among the page's types, from 0
  std::string_view name;        ///< the simple name
  std::string_view parameters;  ///< a method's or constructor's, joined by ", "
};

/// One file of the record. The texts are views: into the record read
/// (Manifest), or into the run's own texts while it writes the record.
struct ManifestEntry {
  std::string_view path;  ///< below the output folder, '/'-separated
  std::uint64_t digest = 0;
  bool page = false;  ///< a source's page; the fields below are a page's
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;                    ///< the source's size
  std::string_view name;                      ///< shown in the index
  std::string_view source;                    ///< the source's path as the run named it
  std::span<const RecordedType> types{};      ///< the page's, for the list of types
  std::string_view about{};                   ///< its summary in UTF-8 (Declarations::summary)
  DigestKind digestKind = DigestKind::XXH3;   ///< what `digest` was made with
  std::span<const RecordedMember> members{};  ///< the members of `types`
};

/// A record as read: its entries sorted by path, their texts kept here
/// (not copyable or movable: the entries point into it).
class Manifest {
 public:
  static constexpr int VERSION = 3;

  /// What reading a record gave.
  enum class Status {
    NONE,           ///< there is no record
    READ,           ///< read whole
    OTHER_VERSION,  ///< written by a javapage of another record version
    CORRUPT,        ///< not a record that parses, or it could not be read
  };

  Manifest() = default;
  Manifest(const Manifest&) = delete;
  Manifest& operator=(const Manifest&) = delete;

  /// Reads the text of a record (left empty unless READ); for
  /// OTHER_VERSION and CORRUPT, `problem` says what is wrong.
  Status Parse(std::string text, std::string& problem);

  /// The entry of `path`, or null.
  const ManifestEntry* Find(std::string_view path) const;

  /// Sorted by path, one per path.
  const std::vector<ManifestEntry>& entries() const { return entries_; }

 private:
  std::string text_;
  std::deque<std::string> unescaped_;  // the fields that held escapes
  std::vector<ManifestEntry> entries_;
  std::vector<RecordedType> types_;      // the pages' types, in the record's order
  std::vector<RecordedMember> members_;  // and their members
};

/// Appends `text` to `out` with the record's escapes (see above): for
/// every text file of javapage's that is one entry a line of TAB-separated fields.
void AppendRecordEscaped(std::string& out, std::string_view text);

/// Sets `out` to `text` with the record's escapes undone; false when an
/// escape is malformed.
bool UnescapeInto(std::string_view text, std::string& out);

/// A field as it reads: `field` itself when it holds no escape, else
/// unescaped into a text kept in `store`; false when an escape is malformed.
bool UnescapeField(std::string_view field, std::deque<std::string>& store, std::string_view& text);

/// The parts of `line` between each `separator` (a field of such files).
std::vector<std::string_view> SplitFields(std::string_view line, char separator = '\t');

/// Takes the line that begins `text` off it; false when no line end is left.
bool TakeLine(std::string_view& text, std::string_view& line);

/// Reads all of `text` as a number in `base`; false when it is empty or
/// holds anything else.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value, int base = 10) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc{} && end == text.data() + text.size();
}

/// Reads one entry line (no line end) into `entry`, its unescaped fields
/// kept in `store`; false when it does not parse.
bool ParseEntry(std::string_view line, std::deque<std::string>& store, ManifestEntry& entry);

/// Sorts `entries` by path and keeps the first of each path, in place.
void SortEntries(std::vector<ManifestEntry>& entries);

/// Appends the record line of `entry` to `out`.
void AppendEntry(std::string& out, const ManifestEntry& entry);

/// The text of a record of `entries` (sorted by path, one per path).
std::string RecordText(const std::vector<ManifestEntry>& entries);

/// A file other than a page that a run wrote: its path below the output
/// folder and its digest, for the record.
struct WrittenFile {
  std::string path;
  std::uint64_t digest = 0;
};

/// The record's folder below the output folder, and its file there.
inline constexpr std::string_view MANIFEST_FOLDER = ".javapage";
inline constexpr std::string_view MANIFEST_NAME = "manifest";
/// The file in the record's folder that a run writing into the folder locks.
inline constexpr std::string_view LOCK_NAME = "lock";

/// Reads the record of `outDir` into `into`. A record that cannot be used
/// (another version, corrupt, unreadable, or a link) is reported, and the
/// run then goes on as if there were none.
Manifest::Status ReadManifest(const std::string& outDir, Manifest& into, const ReportFn& report);

/// Writes the record of `entries` (sorted by path, one per path) as the
/// record of `outDir`, atomically; a failure is reported and false.
bool WriteManifest(const std::string& outDir, const std::vector<ManifestEntry>& entries,
                   const ReportFn& report);

/// What MayReplace answers.
enum class Replace {
  YES,
  LINK,      ///< a link stands there
  NOT_OURS,  ///< a file javapage did not write
  CHANGED,   ///< a file javapage wrote, changed since
};

/// May the run put a new file at `name` in `folder`? Yes when nothing
/// stands there or javapage wrote what does: its digest is the one
/// `recorded` (null when the record has none) or `written` (the new file's,
/// so an unchanged tree never conflicts), or, for a file the record does
/// not name, it carries javapage's mark: the generator meta of a page, the
/// first comment line of the stylesheet or script, or the fixed opening
/// lines of a classic page or index (which have no mark, as pages of 1.1).
/// A recorded file whose digest differs was changed by hand and is kept.
/// (A run killed after putting pages in place but before writing the
/// record leaves pages whose digest is not recorded; the next run writes
/// the same bytes for an unchanged source, so only a source changed again
/// meanwhile makes its page count as changed by hand.)
Replace MayReplace(const platform::TreeFolder& folder, const std::string& name,
                   const ManifestEntry* recorded, std::uint64_t written);

/// `recorded`, whose file `name` stands in the opened `folder`, as a record
/// of XXH3 digests holds it: itself when its digest is XXH3's; else, when
/// the file still holds the bytes its digest was made of, with their XXH3
/// digest; else as it is (a digest the file does not give: still changed).
ManifestEntry InXxh3(const platform::TreeFolder& folder, const std::string& name,
                     ManifestEntry recorded);

/// Puts `file`, written in full for `name` in the opened `folder`, in
/// place there, replacing what stands there only as MayReplace allows by
/// `recorded` (looked at only when something stands there). A refusal is
/// reported by RefusalLine on `fullPath`, a failure as `cannotRename`
/// (FailureLine); either way the file is gone. True when it is in place.
bool PlaceTreeFile(const platform::TreeFolder& folder, const std::string& name,
                   platform::NewFile& file, const ManifestEntry* recorded,
                   const std::string& fullPath, std::string_view cannotRename,
                   const ReportFn& report);

/// Puts the file `name` in place whole in the opened `folder`: `fill`
/// writes its bytes into the new file (false when that fails), then it
/// replaces what stands there only as MayReplace allows by `recorded`. A
/// failure to write is reported as `cannotWrite`, one to put it in place as
/// `cannotRename` (FailureLine), a refusal by RefusalLine. True, with the
/// file's digest in `digest`, when it is in place.
bool PutTreeFile(const platform::TreeFolder& folder, const std::string& name,
                 const std::function<bool(platform::NewFile&)>& fill, const ManifestEntry* recorded,
                 const ReportFn& report, std::string_view cannotWrite,
                 std::string_view cannotRename, std::uint64_t& digest);

/// Writes `bytes` as the file `path` ('/'-separated, below `outDir`; its
/// folders made as needed) atomically, never through a link, and only over
/// a file javapage wrote (MayReplace, by `record`): for the tree's files
/// other than pages and indexes. A failure or a refusal is reported and
/// false; a file written is added to `written` when given.
bool WriteTreeFile(const std::string& outDir, std::string_view path, std::string_view bytes,
                   const Manifest* record, const ReportFn& report,
                   std::vector<WrittenFile>* written = nullptr);

/// The line that reports a refused replacement of `path` (not for YES).
std::string RefusalLine(std::string_view path, Replace refusal);

/// True when `bytes`, the start of a file, carries javapage's mark (see
/// MayReplace).
bool CarriesMark(std::string_view bytes);

}  // namespace javapage
