/*
 * Starts the program under test and builds the page text expected of it. Settings come from the
 * environment at each call, and RunJavapage turns them into an argument list for RunChild. Head,
 * the lines and FOOT make up a page, with \r\n after each line.
 */
#include "e2e_support.h"

#include <sys/stat.h>

#include <cstdlib>

namespace javapage::testing {

std::string Env(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string Binary() { return Env("JAVAPAGE_BINARY", JAVAPAGE_BINARY); }
std::string InvokedName() { return Env("JAVAPAGE_INVOKED_NAME", Binary()); }
bool UnderRunner() { return !Env("JAVAPAGE_RUNNER", "").empty(); }

ChildResult RunJavapage(const std::vector<std::string>& args, ChildOptions options) {
  std::vector<std::string> argv{Binary()};
  // JAVAPAGE_EXTRA_OPTION goes before a source given without options, so
  // the whole suite can show that an option changes nothing ("-h" alone is
  // --help).
  const std::string extra = Env("JAVAPAGE_EXTRA_OPTION", "");
  // Looks at the first argument: {"-h", "A.java"} still gets the extra option, as -h counts only
  // when alone.
  const bool optionFirst =
      !args.empty() && (args.front().rfind("--", 0) == 0 || (args.size() == 1 && args[0] == "-h"));
  if (!extra.empty() && !args.empty() && !optionFirst) argv.push_back(extra);
  argv.insert(argv.end(), args.begin(), args.end());
  options.runner = true;
  return RunChild(std::move(argv), options);
}

std::string Head(const std::string& title, const std::string& body) {
  return "<HTML>\r\n<HEAD>\r\n<TITLE>" + title + "</TITLE>\r\n</HEAD>\r\n" + body +
         "\r\n<CENTER><H1>" + title +
         "</H1></CENTER>\r\n"
         "<SCRIPT LANGUAGE=\"JavaScript\">\r\n"
         "<!--  Hide script contents from old browsers\r\n"
         "document.write(\"Modified: \" + document.lastModified)\r\n"
         "// End hiding of contents from old browsers  -->\r\n"
         "</SCRIPT>\r\n"
         "<HR SIZE=5>\r\n"
         "<PRE>\r\n";
}

// The extern in the header makes this const visible to other files. It is built at startup, so
// initializers of globals elsewhere must not use it.
const std::string FOOT = "</PRE>\r\n</BODY>\r\n</HTML>\r\n";

std::string Page(const std::string& title, const std::vector<std::string>& lines) {
  std::string page = Head(title);
  for (const std::string& line : lines) page += line + "\r\n";
  return page + FOOT;
}

// The members are set before this body runs, so dir already names the folder.
E2eTest::E2eTest() { chmod(dir.c_str(), 0755); }

std::string E2eTest::Write(const std::string& name, const std::string& bytes) const {
  return scratch.Write(name, bytes);
}

}  // namespace javapage::testing
