#include "driver/run.h"

#include <new>
#include <string>
#include <string_view>

#include "driver/options.h"
#include "highlight/keywords.h"
#include "page/line_writer.h"
#include "page/source_page.h"
#include "platform/platform.h"
#include "tree/publish.h"
#include "tree/shards.h"

namespace javapage {
namespace {

constexpr std::string_view ABNORMAL_END = "\r\nabnormal program termination\r\n";
constexpr int ABNORMAL_STATUS = 3;
constexpr int USAGE_STATUS = 2;

// One page on standard output: title, open, the conversion, statuses.
int RunSingle(const Options& options, const std::string& program, LineWriter& out) {
  // Only the plain filter's command line gets here without a source, since ParseOptions refuses
  // that once an option is given.
  if (options.sources.empty()) {
    out.WriteLine("Usage: " + program + " sourceFile [background]");
    return 0;
  }
  const std::string& path = options.sources.front();
  const std::string title = platform::StoredName(path);

  // A name with a wildcard is a pattern here, and no file is opened for it.
  SourcePage source;
  // The order matters: for a path like "a*.java" Open is never called. Open returns true when it
  // fails.
  if (path.find_first_of("*?") != std::string::npos || source.Open(path)) {
    out.WriteLine("Unable to open input file '" + path + "'");
    return 1;
  }

  KeywordTable keywords;
  LoadKeywords(keywords);
  const SourceFailure failure =
      options.page.format == Format::SITE
          ? source.WriteSite(out, {title, {}}, options.page, keywords)
          : source.Write(out, title, options.background, options.page, keywords);
  // Thrown so that Run's handler reports it and returns 3, apart from the 1 for a source that did
  // not open.
  if (failure) throw ReadError();
  return 0;
}

// The progress style for the option, given whether standard error is a
// terminal that can redraw a line.
ProgressStyle ChooseProgressStyle(Options::Progress option, bool smartTerminal) {
  switch (option) {
    case Options::Progress::OFF:
      return ProgressStyle::NONE;
    case Options::Progress::ON:
      return smartTerminal ? ProgressStyle::IN_PLACE : ProgressStyle::LINES;
    case Options::Progress::AUTO:
      break;
  }
  // AUTO differs from ON only without a smart terminal, where it shows nothing and ON gives lines.
  return smartTerminal ? ProgressStyle::IN_PLACE : ProgressStyle::NONE;
}

// The tree's options as the command line gave them, with what it leaves to
// this machine decided.
TreeOptions ToTreeOptions(const Options& options) {
  TreeOptions tree = options;
  if (tree.jobs == 0) tree.jobs = platform::UsableCores();
  tree.progressStyle = ChooseProgressStyle(options.progress, platform::ErrIsSmartTerminal());
  return tree;
}

}  // namespace

int Run(int argc, const char* const* argv) {
  // Comes before the other platform calls and stands outside the try, so the handlers below do not
  // cover it.
  platform::InitProcess();
  try {
    const std::string program = argc > 0 && argv[0] ? argv[0] : "";
    const Options options = ParseOptions(argc, argv);
    switch (options.mode) {
      case Options::Mode::USAGE_ERROR:
        platform::WriteErr("javapage: " + options.error + "\n" + UsageText(program));
        return USAGE_STATUS;
      case Options::Mode::HELP:
        platform::WriteOut(HelpText(program));
        return 0;
      case Options::Mode::VERSION:
        platform::WriteOut(VersionText());
        return 0;
      case Options::Mode::TREE:
        if (options.filesFrom == "-" && platform::InWasClosed()) {
          platform::WriteErr("javapage: --files-from=-: standard input is closed\n");
          return USAGE_STATUS;
        }
        if (!options.declarationsOut.empty()) return WriteDeclarations(ToTreeOptions(options));
        // Has to precede the withDeclarations test: --indexes-only requires --with-declarations,
        // so in the other order it would publish a shard.
        if (options.indexesOnly) return PublishIndexes(ToTreeOptions(options));
        if (!options.withDeclarations.empty()) return PublishShard(ToTreeOptions(options));
        return Publish(ToTreeOptions(options));
      case Options::Mode::SINGLE:
        break;
    }
    LineWriter out(platform::WriteOut);
    return RunSingle(options, program, out);
  } catch (const ReadError&) {
  } catch (const std::bad_alloc&) {
  }
  // Reached only through the two empty handlers above; other exceptions leave Run.
  platform::WriteErr(ABNORMAL_END);
  return ABNORMAL_STATUS;
}

}  // namespace javapage
