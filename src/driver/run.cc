#include "driver/run.h"

#include <new>
#include <string>
#include <string_view>

#include "driver/line_writer.h"
#include "driver/page.h"
#include "driver/text_reader.h"
#include "highlight/keywords.h"
#include "highlight/scanner.h"
#include "platform/platform.h"

namespace javapage {
namespace {

constexpr std::string_view ABNORMAL_END = "\r\nabnormal program termination\r\n";
constexpr int ABNORMAL_STATUS = 3;

int RunSteps(int argc, const char* const* argv, LineWriter& out) {
  const std::string program = argc > 0 && argv[0] ? argv[0] : "";
  if (argc < 2 || !argv[1]) {
    out.WriteLine("Usage: " + program + " sourceFile [background]");
    return 0;
  }
  const std::string path = argv[1];
  const std::string title = platform::StoredName(path);

  platform::Source source;
  if (!source.Open(path)) {
    out.WriteLine("Unable to open input file '" + path + "'");
    return 1;
  }
  const std::string background = argc > 2 && argv[2] ? argv[2] : "";

  KeywordTable keywords;
  LoadKeywords(keywords);
  WritePageHead(out, title, background);

  ScanState state;
  TextReader reader(
      [&source](char* buffer, std::size_t capacity) { return source.Read(buffer, capacity); });
  std::string_view line;
  while (reader.NextLine(line)) {
    // The line is built in the writer's buffer, so it is never copied.
    ScanLine(state, line, keywords, out.LineBuffer());
    out.WriteLineBuffer();
  }

  WritePageFoot(out);
  source.Close();
  return 0;
}

}  // namespace

int Run(int argc, const char* const* argv) {
  platform::InitProcess();
  try {
    LineWriter out(platform::WriteOut);
    return RunSteps(argc, argv, out);
  } catch (const ReadError&) {
  } catch (const std::bad_alloc&) {
  }
  platform::WriteErr(ABNORMAL_END);
  return ABNORMAL_STATUS;
}

}  // namespace javapage
