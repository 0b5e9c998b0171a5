// The declarations table of a shard of a tree: what the pages and indexes
// of the whole tree need of that shard's sources, so that the tree can be
// published in parts, on as many machines (see doc/shards.md).
//
// Version 3 is text, LF line ends, TAB-separated fields with the record's
// escapes (see manifest.h: \\, \t, \n, \r, \xHH), the same bytes for the
// same sources whatever the order they were named in:
//
//   javapage-declarations 3
//   tree<TAB>NAME                      only when the sources were one folder
//   source<TAB>PAGE<TAB>PATH<TAB>NAME<TAB>HOW<TAB>LINES<TAB>BYTES<TAB>CHARSET<TAB>PACKAGE
//   about<TAB>SENTENCE                 only when the source has a summary
//   import<TAB>LINE<TAB>FORM<TAB>NAME
//   type<TAB>KIND<TAB>LINE<TAB>END<TAB>ENCLOSING<TAB>FLAGS<TAB>NAME<TAB>PARAMETERS<TAB>SUPERS<TAB>PERMITS
//   member<TAB>KIND<TAB>TYPE<TAB>LINE<TAB>COLUMN<TAB>FLAGS<TAB>NAME<TAB>VALUE<TAB>PARAMETERS
//
// Sources come in byte order of PAGE (the page's path below the output
// folder), each followed by its summary (the first sentence of its first
// top-level type's doc comment, or of its package's: Declarations::summary,
// bytes as CHARSET reads them), its imports and its types in source order,
// then its members in the order of their names in the source.
// Version 2 is the same without `member` lines, version 1 without `about`
// lines too; both are read still (their sources declare no members).
// PATH is the source's path as the run named it, NAME the name its index
// shows, HOW `walked` or `named`, LINES and BYTES its line count and size
// as its page counts them, CHARSET how its names read (`utf-8`,
// `windows-1252`, `iso-8859-1`; `unread` when it could not be read twice:
// its types are then not listed), PACKAGE dotted or empty. An import's
// FORM is `single`, `on-demand`, `static` or `static-on-demand`, its NAME
// dotted without `.*`. A type's KIND is class, interface, enum, record or
// annotation; LINE that of its name, END that of its closing brace (0: none);
// ENCLOSING the index of the innermost type around it among its source's
// types, from 0, or -1; FLAGS a comma-separated list of local, public,
// private, protected, or `-`; PARAMETERS, SUPERS and PERMITS its type
// parameters' names, its supertypes and its permitted subtypes as written,
// comma-separated (a comma in a name written \x2c), empty when none.
// A member's KIND is field, enum_constant, record_component, method or
// constructor (MemberKindName); TYPE the index of its type among its
// source's types, one not local; LINE and COLUMN those of its name (the
// byte offset in the line, from 0); FLAGS static, private, both
// comma-separated, or `-`; VALUE its type as written (empty for a
// constructor and an enum constant), PARAMETERS a method's or
// constructor's parameter types, comma-separated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/site_text.h"
#include "highlight/declarations.h"

namespace javapage {

/// One source of a table.
struct TableSource {
  std::string pagePath;  ///< below the output folder, '/'-separated, ".html" included
  std::string path;      ///< as the run named it
  std::string name;      ///< the name its index shows
  bool named = false;    ///< named or listed, not walked
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::optional<SourceCharset> charset;  ///< how its names read; none: not read
  Declarations declarations;
};

/// The version of the tables this javapage writes and reads.
inline constexpr int DECLARATIONS_VERSION = 3;

/// What reading a table gave.
enum class TableStatus {
  READ,           ///< read whole
  OTHER_VERSION,  ///< written by a javapage of another table version
  CORRUPT,        ///< its lines do not parse
};

/// The first lines of a table: its version, and the tree's name when the
/// sources were one folder.
std::string DeclarationsHeader(const std::optional<std::string>& treeName);

/// Appends the lines of `source` to `out`. A table is its header, then
/// each source's lines in byte order of page paths.
void AppendSourceLines(std::string& out, const TableSource& source);

/// Reads the text of a table, a source at a time, so that a table's
/// sources are never all held at once.
class TableReader {
 public:
  /// Starts on `text`, which must outlive the reading: reads its first
  /// lines. READ, or what is wrong (see problem()).
  TableStatus Start(std::string_view text);

  /// The tree's name, when the table names one.
  const std::optional<std::string>& treeName() const { return treeName_; }

  /// Reads the next source into `source`; false at the end, or when its
  /// lines do not parse (status() then says so).
  bool Next(TableSource& source);

  TableStatus status() const { return status_; }
  /// What is wrong, for OTHER_VERSION and CORRUPT.
  const std::string& problem() const { return problem_; }

 private:
  bool TakeLine(std::vector<std::string_view>& fields);
  TableStatus Fail(TableStatus status, std::string problem);

  std::string_view text_;   // what is still to read
  std::size_t number_ = 1;  // the line that comes next
  std::string lastPage_;
  int version_ = DECLARATIONS_VERSION;  // of the table being read
  std::optional<std::string> treeName_;
  TableStatus status_ = TableStatus::READ;
  std::string problem_;
};

}  // namespace javapage
