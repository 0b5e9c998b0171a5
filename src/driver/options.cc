#include "driver/options.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace javapage {
namespace {

// The largest number --jobs takes: 1025 is a usage error and is not cut down to 1024.
constexpr unsigned MAX_JOBS = 1024;

// Where an option may stand: anywhere, or only in a tree's run (--out-dir
// or --declarations); a step of a tree in shards after the first needs
// --out-dir itself.
enum class Scope { ANY, TREE, LATER_STEP };

// What an option does with its value: what is wrong with it, after the
// option's name ("needs ..."), or empty.
using ApplyFn = std::string (*)(Options&, std::string_view value);

// The field an option takes effect in: the tree's options, or the pages'.
template <class T>
T& FieldOf(Options& o, T TreeOptions::*field) {
  return o.*field;
}
template <class T>
T& FieldOf(Options& o, T PageOptions::*field) {
  return o.page.*field;
}

// An option that sets its field to `VALUE`.
template <auto FIELD, bool VALUE = true>
std::string Set(Options& o, std::string_view) {
  FieldOf(o, FIELD) = VALUE;
  return {};
}

// An option whose value its field keeps (a later one replaces it), or,
// for a list, adds to it.
template <auto FIELD>
std::string Keep(Options& o, std::string_view value) {
  auto& field = FieldOf(o, FIELD);
  if constexpr (requires { field.emplace_back(value); }) {
    field.emplace_back(value);
  } else {
    field = value;
  }
  return {};
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  quoted += text;
  quoted += '\'';
  return quoted;
}

std::string Jobs(Options& o, std::string_view value) {
  unsigned jobs = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), jobs);
  if (ec != std::errc() || end != value.data() + value.size() || jobs > MAX_JOBS)
    return "needs a number from 0 to " + std::to_string(MAX_JOBS) + ", not " + Quoted(value);
  o.jobs = jobs;
  return {};
}

// The words --format and --syntax take, each its field's value.
constexpr std::pair<std::string_view, Format> FORMATS[] = {{"classic", Format::CLASSIC},
                                                           {"site", Format::SITE}};
constexpr std::pair<std::string_view, Syntax> SYNTAXES[] = {{"classic", Syntax::CLASSIC},
                                                            {"modern", Syntax::MODERN}};

// An option that takes one of two words, each a value of its field.
template <auto FIELD, const auto& WORDS>
std::string OneOf(Options& o, std::string_view value) {
  for (const auto& [word, meaning] : WORDS) {
    if (value == word) {
      FieldOf(o, FIELD) = meaning;
      return {};
    }
  }
  return "must be " + std::string(WORDS[0].first) + " or " + std::string(WORDS[1].first) +
         ", not " + Quoted(value);
}

template <Options::Progress VALUE>
std::string ProgressOf(Options& o, std::string_view) {
  o.progress = VALUE;
  return {};
}

template <Options::Mode VALUE>
std::string ModeOf(Options& o, std::string_view) {
  o.mode = VALUE;
  return {};
}

struct OptionSpec {
  std::string_view name;
  bool takesValue;
  Scope scope;
  std::string_view needs;  // what an empty value lacks; empty: an empty value is taken
  ApplyFn apply;
  std::string_view help;  // the option's line in --help
};

constexpr OptionSpec OPTIONS[] = {
    {"out-dir", true, Scope::ANY, "a folder", Keep<&TreeOptions::outDir>,
     "  --out-dir=DIR       publish a page per source under DIR, with index pages"},
    {"files-from", true, Scope::TREE, "a file (- for standard input)",
     Keep<&TreeOptions::filesFrom>,
     "  --files-from=FILE   read source paths from FILE, one a line (- is standard input)"},
    {"null", false, Scope::TREE, "", Set<&TreeOptions::nullSeparated>,
     "  --null              paths in --files-from are separated by NUL bytes"},
    {"follow-links", false, Scope::TREE, "", Set<&TreeOptions::followLinks>,
     "  --follow-links      follow links to files that lead out of a walked folder"},
    {"base", true, Scope::TREE, "a folder", Keep<&TreeOptions::base>,
     "  --base=DIR          named and listed files keep their path below DIR (default: .)"},
    {"jobs", true, Scope::TREE, "", Jobs,
     "  --jobs=N            convert N sources at once (default, and 0: one per usable core)"},
    {"background", true, Scope::ANY, "", Keep<&TreeOptions::background>,
     "  --background=IMG    every page's background image"},
    {"title", true, Scope::TREE, "a text", Keep<&TreeOptions::title>,
     "  --title=TEXT        name the tree TEXT in every title and the top heading\n"
     "                      (default: NAME of .../NAME/src/main/java, else the folder's name)"},
    {"line-numbers", false, Scope::ANY, "", Set<&PageOptions::lineNumbers>,
     "  --line-numbers      number each line, with an anchor #L<n> to link to"},
    {"format", true, Scope::ANY, "", OneOf<&PageOptions::format, FORMATS>,
     "  --format=FORMAT     classic (one page's default): HTML 3.2, --syntax=classic;\n"
     "                      site (a tree's default): HTML5 in UTF-8 with a stylesheet,\n"
     "                      linkable lines and ranges, --syntax=modern"},
    {"syntax", true, Scope::ANY, "", OneOf<&PageOptions::syntax, SYNTAXES>,
     "  --syntax=RULES      classic or modern: colour by today's Java tokens"},
    // Its meaning waits for the format: see Resolve.
    {"charset", true, Scope::ANY, "", Keep<&PageOptions::charset>,
     "  --charset=NAME      classic: declare the pages' character set, e.g. utf-8;\n"
     "                      site: read sources as utf-8, windows-1252 or iso-8859-1\n"
     "                      (default: UTF-8 where a source is valid UTF-8, else windows-1252)"},
    {"no-xref", false, Scope::TREE, "", Set<&TreeOptions::xref, false>,
     "  --no-xref           site pages without links from type names to declarations\n"
     "                      and uses"},
    {"no-member-links", false, Scope::TREE, "", Set<&TreeOptions::memberLinks, false>,
     "  --no-member-links   site pages whose names of fields, methods, constructors,\n"
     "                      parameters and locals link to nothing (type names still do)"},
    {"progress", false, Scope::TREE, "", ProgressOf<Options::Progress::ON>,
     "  --progress          show progress, also when standard error is no terminal"},
    {"quiet", false, Scope::TREE, "", ProgressOf<Options::Progress::OFF>,
     "  --quiet             show only the error lines"},
    {"declarations", true, Scope::ANY, "a file", Keep<&TreeOptions::declarationsOut>,
     "  --declarations=FILE write the declarations table of the sources to FILE, no\n"
     "                      pages: the first step of a tree in shards"},
    {"with-declarations", true, Scope::LATER_STEP, "a file", Keep<&TreeOptions::withDeclarations>,
     "  --with-declarations=FILE  a table of the whole tree (repeated, one each): write\n"
     "                      the pages of the sources given, a shard of it"},
    {"uses", true, Scope::LATER_STEP, "a file", Keep<&TreeOptions::usesOut>,
     "  --uses=FILE         with --with-declarations: write the shard's uses table to FILE"},
    {"with-uses", true, Scope::LATER_STEP, "a file", Keep<&TreeOptions::withUses>,
     "  --with-uses=FILE    with --indexes-only: a shard's uses table (repeated, one each)"},
    {"indexes-only", false, Scope::LATER_STEP, "", Set<&TreeOptions::indexesOnly>,
     "  --indexes-only      with --with-declarations and --with-uses: write the indexes,\n"
     "                      the list of types, the stylesheet, script and record"},
    {"help", false, Scope::ANY, "", ModeOf<Options::Mode::HELP>,
     "  --help              show this help"},
    {"version", false, Scope::ANY, "", ModeOf<Options::Mode::VERSION>,
     "  --version           show the version"},
};

// The row of the option `name`: a name not in the table does not compile.
consteval std::size_t Row(std::string_view name) {
  for (std::size_t i = 0; i < std::size(OPTIONS); ++i) {
    if (OPTIONS[i].name == name) return i;
  }
  throw "no such option";
}

// Compares the whole name in exact case, so --out and --JOBS are both unknown. The result points
// into the static table and stays valid for the whole run; null means there is no such option.
const OptionSpec* Find(std::string_view name) {
  for (const OptionSpec& spec : OPTIONS) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

// Compares against ASCII ranges, so the locale has no say. An empty name fails, which makes
// --charset= an error with the classic format; so does a name with a space, a quote or an angle
// bracket.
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

// Changes A to Z only and leaves other bytes alone, whatever the locale.
std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// Starts from a fresh Options, so nothing read before the problem reaches the caller. Clearing
// legacy is right for every caller here, since each has already met a word beginning with "--".
Options Error(std::string message) {
  Options options;
  options.mode = Options::Mode::USAGE_ERROR;
  options.legacy = false;
  options.error = std::move(message);
  return options;
}

// The format's defaults and the meaning of --charset under it, once every
// option is read: an error message, or empty.
std::string Resolve(Options& o, bool formatGiven, bool syntaxGiven, bool charsetGiven) {
  // Needs the final mode. Without --format a tree gets SITE, also when --declarations made it one,
  // and a single page gets CLASSIC.
  if (!formatGiven) o.page.format = o.mode == Options::Mode::TREE ? Format::SITE : Format::CLASSIC;
  if (o.page.format == Format::CLASSIC) {
    if (charsetGiven && !ValidCharset(o.page.charset))
      return "--charset takes letters, digits and - _ . : only, not " + Quoted(o.page.charset);
    return {};
  }
  // Fills the gap only: --format=site --syntax=classic keeps the classic rules.
  if (!syntaxGiven) o.page.syntax = Syntax::MODERN;
  if (charsetGiven) {
    // Lowered for the comparison alone, so UTF-8 matches "utf-8" while the message below still
    // shows the name as typed.
    const std::string name = Lowered(o.page.charset);
    for (const auto& [label, charset] : SITE_CHARSETS) {
      if (name == label) o.page.sourceCharset = charset;
    }
    // Still unset after the loop means that no label matched.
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
  bool given[std::size(OPTIONS)] = {};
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
    std::string wrong = value.empty() && !spec->needs.empty() ? "needs " + std::string(spec->needs)
                                                              : spec->apply(o, value);
    if (!wrong.empty()) return Error("--" + std::string(spec->name) + " " + wrong);
    if (o.mode == Options::Mode::HELP || o.mode == Options::Mode::VERSION) return o;
    given[spec - OPTIONS] = true;
    if (spec->scope != Scope::ANY && !needingOutDir) needingOutDir = spec;
    if (spec->scope == Scope::LATER_STEP && !needingTree) needingTree = spec;
  }
  const bool formatGiven = given[Row("format")];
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
      if (given[Row("background")]) return Error("--background and a background argument given");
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
  if (std::string message = Resolve(o, formatGiven, given[Row("syntax")], given[Row("charset")]);
      !message.empty())
    return Error(std::move(message));
  return o;
}

// Ends in a line feed, so callers can add text directly: HelpText puts the option list after it,
// and Run prints it below a usage error.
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
    // The help texts carry the line ends between their own lines but not the last one.
    text += '\n';
  }
  return text;
}

// The pieces are joined at compile time, so JAVAPAGE_VERSION has to be a macro for a string
// literal.
std::string VersionText() { return "javapage " JAVAPAGE_VERSION "\n"; }

}  // namespace javapage
