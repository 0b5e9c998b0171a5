// Publishing a tree: a page per source under the output folder, with
// index pages.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "tree/index.h"
#include "tree/manifest.h"
#include "tree/options.h"
#include "tree/report.h"
#include "tree/types.h"
#include "tree/uses.h"
#include "tree/walk.h"
#include "tree/workers.h"

namespace javapage {

/// Publishes the tree `options` asks for and returns the exit
/// status: 0 when every page and index was written, 1 when some source or
/// page failed and the rest were written, 3 after an abnormal end (memory
/// running out), with every temporary file removed.
int Publish(const TreeOptions& options);

// The parts of a run that the steps of a tree published in shards share
// with Publish (tree/shards.h).
class Progress;

/// No more workers than `jobs` and than the descriptors they would hold allow.
unsigned WorkersForDescriptors(unsigned jobs);

/// What a step of a tree's run is given: its options (no more jobs than
/// descriptors allow), its progress line, and the report of failures and
/// the notice that go through that line.
using TreeStep = std::function<int(TreeOptions& options, Progress& progress, const ReportFn& report,
                                   const ReportFn& notice)>;

/// Runs `step` with interrupts watched and returns its status; memory
/// running out removes every temporary file and clears the line before
/// bad_alloc goes on.
int RunTreeStep(const TreeOptions& asked, const TreeStep& step);

/// Writes the pages of `job` on up to `jobs` workers (no more than its
/// sources), the progress line ticking and interrupts watched meanwhile.
Converted ConvertWatched(const PageJob& job, unsigned jobs, Progress& progress,
                         const ReportFn& report);

/// The project a folder of the Maven and Gradle layouts belongs to: NAME
/// of `.../NAME/src/main/java` or `.../NAME/src/test/java`, trailing
/// separators ignored; none for any other path.
std::optional<std::string> ProjectName(std::string_view dir);

/// The name `options` give the tree, when they give one: --title, else for
/// one folder published its project's name (ProjectName, of the path as
/// given or else of its real path), else the folder's own name.
std::optional<std::string> FolderTreeName(const TreeOptions& options);

/// The tree's name: FolderTreeName, else that of the output folder.
std::string TreeName(const TreeOptions& options);

/// Ends an interrupted run now: no temporary file stays, whatever a worker
/// is blocked in.
[[noreturn]] void EndInterrupted(Progress& progress);

/// Ends the run when an interrupt has arrived.
void EndIfInterrupted(Progress& progress);

/// Removes the temporary files of runs that ended without removing them
/// (killed, or the power cut) from every folder of the pages: the output
/// folder and each folder of a page's path.
void RemoveStaleTemporaryFiles(const std::string& outDir, const std::vector<IndexedPage>& pages);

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

/// The entries of `record` whose file still stands below `outDir` as a file
/// (never reached through a link) and that `replaced` (sorted) does not hold.
std::vector<ManifestEntry> StillStanding(const std::string& outDir, const Manifest& record,
                                         const std::vector<ManifestEntry>& replaced);

/// What a run over `sources` wrote, for the files at the tree's end.
struct RunPages {
  /// By source: its page's entry (types aside), or one with an empty path
  /// when its page was not written. EndTree lets them go once it holds them.
  std::vector<ManifestEntry> pages;
  /// The types of the sources (TypeList::Entry::page a source's index), unsorted.
  TypeList types;
};

/// A linked tree's links, for its list of types and its uses pages: source
/// `i` of the table is the run's source `i`.
struct TreeEndLinks {
  const TypesTable& table;
  const LinkTargets& targets;
  const std::vector<std::string>& usesFileNames;
  const std::vector<SourceCharset>& charsets;    ///< how each source's names and lines read
  const TreeUses& uses;                          ///< what each written page linked
  const platform::ScratchFile* spill = nullptr;  ///< where the uses' lines were put, if anywhere
  StagedUsesFolder* staged = nullptr;            ///< the uses folder, staged, if it is
};

/// Ends a tree's run once its pages are written: every index lists its
/// folder's pages of this run and of earlier runs that still stand; in the
/// site format the list of types lists their types, and with `links` each
/// type's count of uses and its uses page. Then the stale temporary files
/// go, the record is written (this run's pages, indexes and `others`, and
/// the earlier files that still stand) and the summary shown. Returns the
/// run's status: 0 when nothing was reported.
int EndTree(const TreeOptions& options, const SourceList& sources, RunPages& run,
            const TreeEndLinks* links, bool site, std::string_view treeName, const Manifest& record,
            Manifest::Status recordStatus, std::vector<WrittenFile>& others, Progress& progress,
            const ReportFn& report);

}  // namespace javapage
