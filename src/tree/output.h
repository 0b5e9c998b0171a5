// What a tree's run hands the writers of its files beside the pages: where
// the files go and, in a linked tree, its links.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "format/site_text.h"
#include "page/own_files.h"
#include "page/site_links.h"
#include "platform/platform.h"
#include "tree/manifest.h"
#include "tree/report.h"
#include "xref/types_table.h"

namespace javapage {

/// The output folder of a run and what its files are written against.
struct TreeOutput {
  const std::string& outDir;  ///< the output folder
  const OwnFileNames& own;    ///< the names of the tree's own files
  const Manifest& record;     ///< the record of earlier runs: the files that may be replaced
  std::string_view treeName;
  const ReportFn& report;             ///< a failure or a refusal, one line each
  unsigned jobs;                      ///< files written at once, at most
  std::vector<WrittenFile>& written;  ///< each file written is added, for the record
};

class StagedUsesFolder;

/// A linked tree's links (TreeRun::Link): source `i` of the table is the
/// run's source `i`.
struct TreeLinks {
  const TypesTable* table = nullptr;             ///< the tree's declarations, finished
  std::vector<SourceCharset> charsets;           ///< how each source's names and lines read
  std::vector<std::string> usesFileNames;        ///< by type: its uses page's name; empty: none
  LinkTargets targets;                           ///< where each name of a page links
  TreeUses uses;                                 ///< what each written page linked
  const platform::ScratchFile* spill = nullptr;  ///< where the uses' lines were put, if anywhere
  StagedUsesFolder* staged = nullptr;            ///< the uses folder, staged, if it is
};

}  // namespace javapage
