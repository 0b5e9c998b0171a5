// A linked site tree's way back from a type to the places that use it:
// where the pages' links lead, and DIR/uses/<qualified name>.html for every
// top-level and member type, from the uses the pages found.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/site_text.h"
#include "page/own_files.h"
#include "page/site_links.h"
#include "tree/manifest.h"
#include "tree/output.h"
#include "tree/report.h"
#include "tree/walk.h"
#include "util/threads.h"
#include "xref/types_table.h"

namespace javapage {

/// The usual name of the folder of the uses pages below the output folder
/// (a tree's own in its OwnFileNames).
inline constexpr std::string_view USES_FOLDER =
    OWN_FILE_NAMES[static_cast<std::size_t>(OwnFile::USES)];

/// The most lines a uses page shows: a type used on more has a page of its
/// files and their counts, and its lines on parts of at most as many each
/// (`X.html`: `X.1.html`, `X.2.html`, ...), so that every page opens fast.
inline constexpr std::size_t USES_PART_LINES = 1000;

/// What marks the used name in each line of a uses page, for a stylesheet
/// to restyle: `<mark class=use>`.
inline constexpr std::string_view USE_MARK_OPEN = "<mark class=use>";
inline constexpr std::string_view USE_MARK_CLOSE = "</mark>";

/// The file name of each type's uses page, by type id, in UTF-8 (names read
/// as `charsets`, by source, say): `java.util.Map.Entry.html`; empty for a
/// local type. Names that differ only in ASCII letter case (or not at all)
/// get `~2`, `~3` before `.html` in byte order of the names, then of their
/// sources' page paths: the same files on every system, whatever its
/// file names' case rules.
std::vector<std::string> UsesFileNames(const TypesTable& table, const SourceList& sources,
                                       const std::vector<SourceCharset>& charsets);

/// Where the pages' links lead: each source's page path and each type's
/// uses page (`usesFolder/` + its file name), percent-encoded.
LinkTargets MakeLinkTargets(const TypesTable& table, const SourceList& sources,
                            const std::vector<std::string>& usesFileNames,
                            std::string_view usesFolder);

/// The uses of every type, gathered from every written page's uses: how
/// many each type has, and the places that refer to the types of one
/// window at a time, by source in byte order of page paths, then by line.
/// A window holds at most windowPlaces places (or one type's, when that
/// type has more), so that the places held stay bounded whatever the
/// tree's size: the uses pages are written a window after another.
class UsesIndex {
 public:
  /// One place: a source and the index of the line in its SourceUses, and
  /// what it uses: the type (0) or its member of that number.
  struct Place {
    std::uint32_t source = 0;
    std::uint32_t line = 0;
    std::uint32_t member = 0;
  };
  /// The most places a window holds, unless one type has more: 8 MB,
  /// the whole of a tree of a million links (the JDK's 970,943 are one
  /// window), for each window is a pass over every page's uses and its
  /// longest page a wait for the others at its end.
  static constexpr std::size_t WINDOW = std::size_t{1} << 20;
  /// The places a window of this process holds: WINDOW, or fewer where the
  /// tests' faults program asks, to write a small tree in many windows.
  static inline std::size_t windowPlaces = WINDOW;

  /// Counts the uses of every type in `uses` (by source; a source whose
  /// page was not written holds none), those put in `spill` read back from
  /// it, in parts of the sources on up to `jobs` threads at once: when that
  /// fails no type has a use and error() tells why.
  UsesIndex(const TypesTable& table, const SourceList& sources, const TreeUses& uses,
            const platform::ScratchFile* spill = nullptr, unsigned jobs = 1);
  /// Why the uses could not be read back; 0 when they were.
  int error() const { return error_; }
  /// The number of links to types of the tree.
  std::uint64_t TotalCount() const {
    std::uint64_t total = 0;
    for (const std::uint32_t count : typeCount_) total += count;
    return total;
  }
  /// The number of links to `type`, not to its members.
  std::uint32_t CountOf(TypeId type) const { return typeCount_[type]; }

  /// The end of the window that begins at type `from`.
  TypeId WindowEnd(TypeId from) const;
  /// Gathers the places of types `from` to `to` (a window), dropping the
  /// window before; false, with error() set, when the uses cannot be read
  /// back.
  bool Gather(TypeId from, TypeId to);
  /// The links to `type` and to its members of the window gathered, in
  /// order; a line with two links to it is there twice.
  const Place* PlacesOf(TypeId type, std::size_t& count) const {
    count = count_[type];
    return places_.data() + (at_[0][type] - windowStart_);
  }

 private:
  // Calls visit(part, source, use) for every use of the sources of each
  // part of `byPath_`, a part to a thread; false when a read back fails.
  template <typename Visit>
  bool InParts(const Visit& visit);

  const TreeUses& uses_;
  const platform::ScratchFile& spill_;
  std::vector<std::uint32_t> byPath_;  // the sources with uses, in byte order of page paths
  std::size_t parts_ = 1;
  std::vector<std::uint32_t> count_;      // by type, its members' uses too
  std::vector<std::uint32_t> typeCount_;  // by type, its own
  // By part and type: where the part's places of the type begin among
  // all places, by type, then part.
  std::vector<std::vector<std::uint32_t>> at_;
  std::uint32_t windowStart_ = 0;  // the place the window gathered begins with
  std::vector<Place> places_;
  int error_ = 0;
};

/// The uses folder of a tree that has none yet, staged (platform::
/// StagedFolder): the names of its pages are made while the tree's pages
/// are written, a few after each, when the folder is otherwise idle, so
/// that the uses pages at the end need not wait, one by one, on the lock of
/// a folder of thousands of files.
class StagedUsesFolder {
 public:
  StagedUsesFolder() = default;
  ~StagedUsesFolder();
  StagedUsesFolder(const StagedUsesFolder&) = delete;
  StagedUsesFolder& operator=(const StagedUsesFolder&) = delete;

  /// Below this limit of open files a run does not stage its uses folder.
  static constexpr unsigned MIN_DESCRIPTORS = 64;

  /// Stages the folder when `top`, the output folder, has nothing named
  /// uses, the system can and the run may hold one more descriptor: false,
  /// and the uses pages are made in place one by one. `pages` is how many
  /// pages make names in turn.
  bool Stage(const platform::TreeFolder& top, std::string_view usesFolder,
             const std::vector<std::string>& usesFileNames, std::size_t pages);
  /// Makes the next few names; from any thread, once a page is done.
  void MakeSome();
  /// Makes the rest of the names on a thread of its own, while the run
  /// does other work and the uses pages are written, until StopMaking.
  void StartMakingRest();
  void StopMaking();
  /// For the writer of `type`'s uses page: true when its name is made,
  /// empty, for the page to be filled in; false when the writer makes the
  /// file itself, and from then on no name is made for it.
  bool TakeMade(TypeId type);
  platform::StagedFolder& folder() { return folder_; }

 private:
  // What became of each type's name; a writer and the maker meet on it.
  enum : std::uint8_t { NOT_MADE, MAKING, MADE, WRITER };

  platform::StagedFolder folder_;
  const std::vector<std::string>* names_ = nullptr;
  std::vector<TypeId> toMake_;                          // the types with a uses page
  std::unique_ptr<std::atomic<std::uint8_t>[]> state_;  // by type
  std::atomic<std::size_t> next_{0};                    // in toMake_
  std::size_t perPage_ = 1;
  std::mutex making_;
  std::atomic<bool> stop_{false};
  std::optional<ThreadPool> maker_;  // small-stacked, as every thread of the run
};

/// Writes the uses page of every non-local type of `links` into the uses
/// folder of `tree`, up to its jobs at once: the site frame titled `Uses of
/// NAME — TREE`, the count of uses, lines and files at the top (or that no
/// file uses it), where it is declared, then each file that uses it, in
/// byte order of page paths: its heading with its count, and each of its
/// lines that does once, the line's number linked to the page's line, then
/// its text coloured as on its page with each name that is the type's
/// simple name marked (USE_MARK_OPEN). A type used on more than
/// USES_PART_LINES lines lists its files and their counts instead, each
/// linked to its lines on a part (`NAME.1.html`, ...). With member links,
/// a section follows for each member the table has of the type, its kind,
/// name and count in a heading whose id is its MemberAnchor, its
/// declaration's line, then its files and lines the same way (on parts of
/// its own after the type's when they are more). Each file written
/// atomically, never through a link and only over a file javapage wrote
/// (MayReplace, by the record); a failure or a refusal is reported. True
/// when all are in place; those written are added to tree.written. Lines
/// the pages put in the links' spill are read back from it. With the links'
/// staged folder, the pages are written into it and the folder put in place
/// whole at the end; when a uses folder appeared meanwhile, they are
/// written into that one by one after all.
bool WriteUsesPages(const TreeOutput& tree, const SourceList& sources, const TreeLinks& links,
                    UsesIndex& index);

}  // namespace javapage
