// One run of a tree, or one step of a tree in shards: what every phase of
// it shares, made once, and the phases every run goes through, in the
// order they come: find the sources, open the output folder, write the
// tree's own files, convert the pages, end the tree.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page/own_files.h"
#include "platform/platform.h"
#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/options.h"
#include "tree/output.h"
#include "tree/progress.h"
#include "tree/report.h"
#include "tree/source_list.h"
#include "tree/types.h"
#include "tree/workers.h"

namespace javapage {

/// What a run over `sources` wrote, for the files at the tree's end.
struct RunPages {
  /// By source: its page's entry (types aside), or one with an empty path
  /// when its page was not written. TreeRun::End lets them go once it
  /// holds them.
  std::vector<ManifestEntry> pages;
  /// The types of the sources (TypeList::Entry::page a source's index), unsorted.
  TypeList types;
};

/// A tree's run, made once at its start. Memory running out (or any other
/// abnormal end) while it stands removes every temporary file and clears
/// the status line before the exception goes on.
class TreeRun {
 public:
  /// The run's exit statuses.
  static constexpr int WRITTEN = 0;  ///< every file was written
  static constexpr int FAILED = 1;   ///< something was reported; the rest was written
  static constexpr int REFUSED = 2;  ///< nothing was written: the input was refused

  /// Starts a run of `asked`: interrupts watched, no more jobs than the
  /// descriptors the workers hold allow, the progress line.
  explicit TreeRun(const TreeOptions& asked);
  ~TreeRun();
  TreeRun(const TreeRun&) = delete;
  TreeRun& operator=(const TreeRun&) = delete;

  const TreeOptions options;
  Progress progress;
  const ReportFn report;  ///< a failure, through the progress line; counted
  const ReportFn notice;  ///< a notice, through the progress line; not counted
  const bool site;        ///< the site format: stylesheet, script, list of types
  /// Type names link to their declarations and uses: a site tree coloured
  /// by the modern rules (the classic rules' tokens have no names to link).
  const bool linked;

  // Set by OpenOutput.
  Manifest record;  ///< the record of earlier runs
  Manifest::Status recordStatus = Manifest::Status::NONE;
  OwnFileNames own;  ///< the names of the tree's own files
  /// The files written that are neither pages nor indexes, for the record.
  std::vector<WrittenFile> others;

  std::string treeName;  ///< set by NameTree
  TreeLinks links;       ///< a linked tree's, set by Link; the caller sizes links.uses

  /// Ends the run now when an interrupt has arrived: no temporary file stays.
  void EndIfInterrupted();

  /// The status of a run that found nothing to do: "javapage: no sources
  /// to `what`" reported unless a failure already was; FAILED.
  int NoSources(std::string_view what);

  /// Makes the output folder, takes its lock (`shared`: with the other
  /// shards that write pages apart), reads the record and chooses the
  /// names of the tree's own files beside the pages of `tree` (the whole
  /// tree's sources, also in a shard) and those of the record. False when
  /// a failure was reported and nothing may be written.
  bool OpenOutput(const SourceList& tree, bool shared);

  /// Names the tree: --title, else `found` (of its folder or its tables),
  /// else the output folder's name.
  void NameTree(const std::optional<std::string>& found);

  /// Makes the links of a linked tree once OpenOutput has named the uses
  /// folder: `table`, the finished declarations of the sources of `tree`
  /// (the whole tree's, also in a shard), `charsets` how each reads, each
  /// type's uses page and the targets of names (members too, unless the
  /// options say not).
  void Link(const TypesTable& table, const SourceList& tree, std::vector<SourceCharset> charsets);

  /// Writes the stylesheet and the script of a site tree; a failure is
  /// reported and counted, and the run goes on.
  void WriteOwnFiles();

  /// Writes the pages of `job` on up to options.jobs workers (no more than
  /// its sources), the progress line ticking and interrupts watched meanwhile.
  Converted Convert(const PageJob& job);

  /// The record's entry of each page written, by source (types and
  /// summaries aside); one with an empty path where a page was not written.
  static std::vector<ManifestEntry> PageEntries(const SourceList& sources,
                                                const Converted& results);

  /// Ends the tree once its pages are written: every index lists its
  /// folder's pages of this run and of earlier runs that still stand; in
  /// the site format the list of types lists their types, and in a linked
  /// tree each type's count of uses and its uses page. Then the stale
  /// temporary files go, the record is written (this run's pages, indexes
  /// and others, and the earlier files that still stand) and the summary
  /// shown. Returns the run's status.
  int End(const SourceList& sources, RunPages& run);

  /// What the writers of the tree's files beside its pages are given, the
  /// files they write added to `others`.
  TreeOutput Output();

  /// WRITTEN when no failure was reported, else FAILED.
  int Status() const;

 private:
  platform::FolderLock lock_;
  const int exceptions_;  // in flight when the run began
};

/// True when the run may hold a scratch file beside its workers' files and
/// its lock: no limit on descriptors, or one of
/// StagedUsesFolder::MIN_DESCRIPTORS at least. Below that the uses stay in
/// memory, as the workers count every descriptor.
bool RoomForScratch();

/// Tells whether a file stands below the output folder, as a file and
/// never reached through a link; asked of paths in order, folder by folder,
/// it opens each folder once.
class StandingFiles {
 public:
  explicit StandingFiles(const std::string& outDir) : outDir_(outDir) {}

  /// True when a file stands at `path` (below the output folder).
  bool Stands(std::string_view path);

  /// The folder and the name of the last path asked about.
  const platform::TreeFolder& folder() const { return folder_; }
  const std::string& name() const { return name_; }

 private:
  const std::string& outDir_;
  platform::TreeFolder folder_;
  std::string open_, name_;
  bool opened_ = false, usable_ = false;
};

}  // namespace javapage
