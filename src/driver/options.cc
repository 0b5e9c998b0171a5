#include "driver/options.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace javapage {
namespace {

constexpr unsigned MAX_JOBS = 1024;

enum class Id {
  OUT_DIR,
  FILES_FROM,
  NUL,
  FOLLOW_LINKS,
  BASE,
  JOBS,
  BACKGROUND,
  LINE_NUMBERS,
  FORMAT,
  SYNTAX,
  CHARSET,
  NO_XREF,
  NO_MEMBER_LINKS,
  PROGRESS,
  QUIET,
  DECLARATIONS,
  WITH_DECLARATIONS,
  USES,
  WITH_USES,
  INDEXES_ONLY,
  HELP,
  VERSION
};

struct OptionSpec {
  std::string_view name;
  Id id;
  bool takesValue;
  bool needsOutDir;
  std::string_view help;  // the option's line in --help
};

constexpr OptionSpec OPTIONS[] = {
    {"out-dir", Id::OUT_DIR, true, false,
     "  --out-dir=DIR       publish a page per source under DIR, with index pages"},
    {"files-from", Id::FILES_FROM, true, true,
     "  --files-from=FILE   read source paths from FILE, one a line (- is standard input)"},
    {"null", Id::NUL, false, true,
     "  --null              paths in --files-from are separated by NUL bytes"},
    {"follow-links", Id::FOLLOW_LINKS, false, true,
     "  --follow-links      follow links to files that lead out of a walked folder"},
    {"base", Id::BASE, true, true,
     "  --base=DIR          named and listed files keep their path below DIR (default: .)"},
    {"jobs", Id::JOBS, true, true,
     "  --jobs=N            convert N sources at once (default, and 0: one per usable core)"},
    {"background", Id::BACKGROUND, true, false,
     "  --background=IMG    every page's background image"},
    {"line-numbers", Id::LINE_NUMBERS, false, false,
     "  --line-numbers      number each line, with an anchor #L<n> to link to"},
    {"format", Id::FORMAT, true, false,
     "  --format=FORMAT     classic (one page's default): HTML 3.2, --syntax=classic;\n"
     "                      site (a tree's default): HTML5 in UTF-8 with a stylesheet,\n"
     "                      linkable lines and ranges, --syntax=modern"},
    {"syntax", Id::SYNTAX, true, false,
     "  --syntax=RULES      classic or modern: colour by today's Java tokens"},
    {"charset", Id::CHARSET, true, false,
     "  --charset=NAME      classic: declare the pages' character set, e.g. utf-8;\n"
     "                      site: read sources as utf-8, windows-1252 or iso-8859-1\n"
     "                      (default: UTF-8 where a source is valid UTF-8, else windows-1252)"},
    {"no-xref", Id::NO_XREF, false, true,
     "  --no-xref           site pages without links from type names to declarations\n"
     "                      and uses"},
    {"no-member-links", Id::NO_MEMBER_LINKS, false, true,
     "  --no-member-links   site pages whose names of fields, methods, constructors,\n"
     "                      parameters and locals link to nothing (type names still do)"},
    {"progress", Id::PROGRESS, false, true,
     "  --progress          show progress, also when standard error is no terminal"},
    {"quiet", Id::QUIET, false, true, "  --quiet             show only the error lines"},
    {"declarations", Id::DECLARATIONS, true, false,
     "  --declarations=FILE write the declarations table of the sources to FILE, no\n"
     "                      pages: the first step of a tree in shards"},
    {"with-declarations", Id::WITH_DECLARATIONS, true, true,
     "  --with-declarations=FILE  a table of the whole tree (repeated, one each): write\n"
     "                      the pages of the sources given, a shard of it"},
    {"uses", Id::USES, true, true,
     "  --uses=FILE         with --with-declarations: write the shard's uses table to FILE"},
    {"with-uses", Id::WITH_USES, true, true,
     "  --with-uses=FILE    with --indexes-only: a shard's uses table (repeated, one each)"},
    {"indexes-only", Id::INDEXES_ONLY, false, true,
     "  --indexes-only      with --with-declarations and --with-uses: write the indexes,\n"
     "                      the list of types, the stylesheet, script and record"},
    {"help", Id::HELP, false, false, "  --help              show this help"},
    {"version", Id::VERSION, false, false, "  --version           show the version"},
};

const OptionSpec* Find(std::string_view name) {
  for (const OptionSpec& spec : OPTIONS) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

bool ValidCharset(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == ':';
    if (!ok) return false;
  }
  return true;
}

// The names --charset takes with the site format.
constexpr std::pair<std::string_view, SourceCharset> SITE_CHARSETS[] = {
    {"utf-8", SourceCharset::UTF8},
    {"windows-1252", SourceCharset::WINDOWS_1252},
    {"iso-8859-1", SourceCharset::ISO_8859_1},
};

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

Options Error(std::string message) {
  Options options;
  options.mode = Options::Mode::USAGE_ERROR;
  options.legacy = false;
  options.error = std::move(message);
  return options;
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

// Applies one option with its value; an error message, or empty.
std::string Apply(Options& o, const OptionSpec& spec, std::string_view value) {
  const std::string name = "--" + std::string(spec.name);
  switch (spec.id) {
    case Id::OUT_DIR:
      if (value.empty()) return name + " needs a folder";
      o.outDir = value;
      break;
    case Id::FILES_FROM:
      if (value.empty()) return name + " needs a file (- for standard input)";
      o.filesFrom = value;
      break;
    case Id::NUL:
      o.nullSeparated = true;
      break;
    case Id::FOLLOW_LINKS:
      o.followLinks = true;
      break;
    case Id::BASE:
      if (value.empty()) return name + " needs a folder";
      o.base = value;
      break;
    case Id::JOBS: {
      unsigned jobs = 0;
      const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
      if (ec != std::errc() || end != value.data() + value.size() || jobs > MAX_JOBS)
        return name + " needs a number from 0 to " + std::to_string(MAX_JOBS) + ", not " +
               Quoted(value);
      o.jobs = jobs;
      break;
    }
    case Id::BACKGROUND:
      o.background = value;
      break;
    case Id::LINE_NUMBERS:
      o.page.lineNumbers = true;
      break;
    case Id::FORMAT:
      if (value == "classic") {
        o.page.format = Format::CLASSIC;
      } else if (value == "site") {
        o.page.format = Format::SITE;
      } else {
        return name + " must be classic or site, not " + Quoted(value);
      }
      break;
    case Id::SYNTAX:
      if (value == "classic") {
        o.page.syntax = Syntax::CLASSIC;
      } else if (value == "modern") {
        o.page.syntax = Syntax::MODERN;
      } else {
        return name + " must be classic or modern, not " + Quoted(value);
      }
      break;
    case Id::CHARSET:
      o.page.charset = value;  // its meaning waits for the format: see Resolve
      break;
    case Id::NO_XREF:
      o.xref = false;
      break;
    case Id::NO_MEMBER_LINKS:
      o.memberLinks = false;
      break;
    case Id::PROGRESS:
      o.progress = Options::Progress::ON;
      break;
    case Id::QUIET:
      o.progress = Options::Progress::OFF;
      break;
    case Id::DECLARATIONS:
      if (value.empty()) return name + " needs a file";
      o.declarationsOut = value;
      break;
    case Id::WITH_DECLARATIONS:
      if (value.empty()) return name + " needs a file";
      o.withDeclarations.emplace_back(value);
      break;
    case Id::USES:
      if (value.empty()) return name + " needs a file";
      o.usesOut = value;
      break;
    case Id::WITH_USES:
      if (value.empty()) return name + " needs a file";
      o.withUses.emplace_back(value);
      break;
    case Id::INDEXES_ONLY:
      o.indexesOnly = true;
      break;
    case Id::HELP:
      o.mode = Options::Mode::HELP;
      break;
    case Id::VERSION:
      o.mode = Options::Mode::VERSION;
      break;
  }
  return {};
}

// The format's defaults and the meaning of --charset under it, once every
// option is read: an error message, or empty.
std::string Resolve(Options& o, bool formatGiven, bool syntaxGiven, bool charsetGiven) {
  if (!formatGiven) o.page.format = o.mode == Options::Mode::TREE ? Format::SITE : Format::CLASSIC;
  if (o.page.format == Format::CLASSIC) {
    if (charsetGiven && !ValidCharset(o.page.charset))
      return "--charset takes letters, digits and - _ . : only, not " + Quoted(o.page.charset);
    return {};
  }
  if (!syntaxGiven) o.page.syntax = Syntax::MODERN;
  if (charsetGiven) {
    const std::string name = Lowered(o.page.charset);
    for (const auto& [label, charset] : SITE_CHARSETS) {
      if (name == label) o.page.sourceCharset = charset;
    }
    if (!o.page.sourceCharset)
      return "--charset with the site format must be utf-8, windows-1252 or iso-8859-1, not " +
             Quoted(o.page.charset);
  }
  o.page.charset.clear();  // a site page declares UTF-8 itself
  return {};
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv) {
  Options o;
  // "-h" alone is the one short word that is no path.
  if (argc == 2 && argv[1] && std::string_view(argv[1]) == "-h") {
    o.mode = Options::Mode::HELP;
    o.legacy = false;
    return o;
  }
  bool optionsEnded = false;
  bool sawBackgroundOption = false;
  bool formatGiven = false, syntaxGiven = false, charsetGiven = false;
  const OptionSpec* needingOutDir = nullptr;
  const OptionSpec* needingTree = nullptr;  // an option of the shards' steps 2 and 3
  for (int i = 1; i < argc && argv[i]; ++i) {
    const std::string_view word = argv[i];
    if (optionsEnded || word.size() < 2 || word.substr(0, 2) != "--") {
      o.sources.emplace_back(word);
      continue;
    }
    o.legacy = false;
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(2, equals == word.npos ? word.npos : equals - 2);
    const OptionSpec* spec = Find(name);
    if (!spec) return Error("unknown option " + Quoted(word.substr(0, equals)));
    std::string_view value;
    if (spec->takesValue) {
      if (equals != word.npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < argc && argv[i + 1]) {
        value = argv[++i];
      } else {
        return Error("--" + std::string(spec->name) + " needs a value");
      }
    } else if (equals != word.npos) {
      return Error("--" + std::string(spec->name) + " takes no value");
    }
    if (std::string message = Apply(o, *spec, value); !message.empty())
      return Error(std::move(message));
    if (o.mode == Options::Mode::HELP || o.mode == Options::Mode::VERSION) return o;
    if (spec->id == Id::BACKGROUND) sawBackgroundOption = true;
    if (spec->id == Id::FORMAT) formatGiven = true;
    if (spec->id == Id::SYNTAX) syntaxGiven = true;
    if (spec->id == Id::CHARSET) charsetGiven = true;
    if (spec->needsOutDir && !needingOutDir) needingOutDir = spec;
    const bool shardStep = spec->id == Id::WITH_DECLARATIONS || spec->id == Id::USES ||
                           spec->id == Id::WITH_USES || spec->id == Id::INDEXES_ONLY;
    if (shardStep && !needingTree) needingTree = spec;
  }
  const bool shards = !o.declarationsOut.empty() || needingTree;
  if (shards && formatGiven && o.page.format != Format::SITE)
    return Error("a tree in shards is of the site format only");

  if (!o.declarationsOut.empty()) {
    if (!o.outDir.empty()) return Error("--declarations writes a table, no tree: no --out-dir");
    if (needingTree) return Error("--" + std::string(needingTree->name) + " needs --out-dir");
    o.mode = Options::Mode::TREE;
    if (o.nullSeparated && o.filesFrom.empty()) return Error("--null needs --files-from");
    if (o.sources.empty() && o.filesFrom.empty())
      return Error("--declarations needs a PATH to declare, or --files-from");
  } else if (o.outDir.empty()) {
    if (needingOutDir) return Error("--" + std::string(needingOutDir->name) + " needs --out-dir");
    if (o.legacy) {
      // The plain filter: source and background, any further words ignored.
      if (o.sources.size() > 1) o.background = o.sources[1];
      if (o.sources.size() > 1) o.sources.resize(1);
      return o;
    }
    if (o.sources.empty()) return Error("no source file given");
    if (o.sources.size() > 1) {
      if (sawBackgroundOption) return Error("--background and a background argument given");
      o.background = o.sources[1];
    }
    o.sources.resize(1);
  } else {
    o.mode = Options::Mode::TREE;
    if (o.nullSeparated && o.filesFrom.empty()) return Error("--null needs --files-from");
    if (o.indexesOnly) {
      if (o.withDeclarations.empty()) return Error("--indexes-only needs --with-declarations");
      if (!o.sources.empty() || !o.filesFrom.empty())
        return Error("--indexes-only takes no PATH: the tables name the pages");
      if (!o.usesOut.empty()) return Error("--uses goes with the pages, not --indexes-only");
    } else {
      if (!o.withUses.empty()) return Error("--with-uses needs --indexes-only");
      if (!o.usesOut.empty() && o.withDeclarations.empty())
        return Error("--uses needs --with-declarations");
      if (o.sources.empty() && o.filesFrom.empty())
        return Error("--out-dir needs a PATH to publish, or --files-from");
    }
  }
  if (std::string message = Resolve(o, formatGiven, syntaxGiven, charsetGiven); !message.empty())
    return Error(std::move(message));
  return o;
}

std::string UsageText(const std::string& program) {
  return "Usage: " + program +
         " [--format=FORMAT] [--line-numbers] [--syntax=RULES] [--charset=NAME] " +
         "sourceFile [background]\n" + "       " + program +
         " --out-dir=DIR [OPTION]... PATH...\n" + "       " + program +
         " --declarations=FILE [OPTION]... PATH...\n" + "       " + program +
         " --out-dir=DIR --with-declarations=FILE... [--uses=FILE] [OPTION]... PATH...\n" +
         "       " + program +
         " --out-dir=DIR --indexes-only --with-declarations=FILE... --with-uses=FILE...\n" +
         "       " + program + " --help | --version\n";
}

std::string HelpText(const std::string& program) {
  std::string text = UsageText(program);
  text +=
      "\nWrites a Java source file as an HTML page with coloured syntax on standard\n"
      "output, or with --out-dir a page for every source of a tree, with index pages.\n\n"
      "Options:\n";
  for (const OptionSpec& spec : OPTIONS) {
    text += spec.help;
    text += '\n';
  }
  return text;
}

std::string VersionText() { return "javapage " JAVAPAGE_VERSION "\n"; }

}  // namespace javapage
