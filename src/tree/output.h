// What a writer of a tree's files beside its pages is given of the run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "page/own_files.h"
#include "tree/manifest.h"
#include "tree/report.h"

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

}  // namespace javapage
