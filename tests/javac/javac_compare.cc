// Checks pages of the Java-rules scanner against the tokens javac's own
// scanner reads in the same sources (the dump of TokenDump.java): every
// reserved word BLUE, every string, character literal and text block RED,
// every number PURPLE, every comment GREEN, every operator character
// MAROON, annotations OLIVE, every identifier, blank and other byte plain,
// and the contextual words BLUE by the scanner's rule, read here from
// javac's tokens; and each page's text is its source, byte for byte.
//
//   javac_compare DUMP SOURCE_ROOT PAGE_ROOT
//
// The dump names each source relative to SOURCE_ROOT; its page is
// PAGE_ROOT/<name>.html. Prints the first differences and a summary. Exit
// status: 0 when every file agrees, 1 when one does not, 2 on bad input.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

enum Colour : std::uint8_t {
  PLAIN,
  KEYWORD,
  LITERAL,
  COMMENT,
  NUMBER,
  OPERATOR,
  ANNOTATION,
  COLOURS
};

constexpr std::array<std::string_view, COLOURS> COLOUR_NAMES = {
    "plain",           "keyword (blue)",    "literal (red)",     "comment (green)",
    "number (purple)", "operator (maroon)", "annotation (olive)"};

// The font colour a page gives each; plain text has none.
constexpr std::array<std::string_view, COLOURS> COLOUR_VALUES = {
    "", "\"#0000FF\"", "\"#FF0000\"", "\"#008000\"", "\"#800080\"", "\"#800000\"", "\"#808000\""};

struct Token {
  std::string kind;
  std::size_t begin = 0, end = 0;
};

struct Source {
  std::string name;
  std::size_t size = 0;
  std::vector<Token> tokens;
  std::set<std::size_t> keywordUses;  // where javac's parse reads a contextual word as a keyword
  std::string error;                  // why javac gave no tokens, or empty
};

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

/// Reads the next source's entry from the dump; false at its end, or with
/// `bad` set when it is malformed.
bool NextSource(std::istream& dump, Source& source, bool& bad) {
  source = Source{};
  std::string line;
  if (!std::getline(dump, line)) return false;
  const std::size_t space = line.rfind(' ');
  if (line.rfind("FILE ", 0) != 0 || space <= 5) {
    bad = true;
    return false;
  }
  source.name = line.substr(5, space - 5);
  source.size = std::stoul(line.substr(space + 1));
  while (std::getline(dump, line)) {
    if (line == "END") return true;
    if (line.rfind("ERROR ", 0) == 0) {
      source.error = line.substr(6);
      return true;
    }
    if (line.rfind("USE ", 0) == 0) {
      source.keywordUses.insert(std::stoul(line.substr(4)));
      continue;
    }
    Token token;
    const std::size_t first = line.find(' ');
    const std::size_t second = line.find(' ', first + 1);
    if (first == std::string::npos || second == std::string::npos) break;
    token.kind = line.substr(0, first);
    token.begin = std::stoul(line.substr(first + 1, second - first - 1));
    token.end = std::stoul(line.substr(second + 1));
    if (token.begin > token.end || token.end > source.size) break;
    source.tokens.push_back(std::move(token));
  }
  bad = true;
  return false;
}

bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
         u == '$' || u >= 0x80;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordStart(char c) { return IsWordByte(c) && !IsDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\f'; }
bool IsOneOf(char c, std::string_view set) { return set.find(c) != set.npos; }

bool Contains(std::initializer_list<std::string_view> words, std::string_view word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

/// What each byte of one source must look like on its page, from its
/// tokens.
class Expectation {
 public:
  Expectation(const std::string& text, const std::vector<Token>& tokens)
      : text_(text), tokens_(tokens), colour_(text.size(), PLAIN), tokenAt_(text.size(), -1) {
    for (std::size_t k = 0; k < tokens_.size(); ++k) Paint(k, BaseColour(k));
    for (std::size_t k = 0; k < tokens_.size(); ++k) {
      if (Is(k, "MONKEYS_AT")) Annotation(k);
      if (Is(k, "IDENTIFIER")) Contextual(k);
    }
  }

  Colour colour(std::size_t at) const { return colour_[at]; }

  /// The kind of the token that holds byte `at`, or "no token".
  std::string_view KindAt(std::size_t at) const {
    return tokenAt_[at] < 0 ? "no token" : std::string_view(tokens_[tokenAt_[at]].kind);
  }

  /// Where the contextual words that are BLUE begin, with each word.
  const std::map<std::size_t, std::string>& contextual() const { return contextual_; }

 private:
  std::string_view Text(std::size_t k) const {
    return std::string_view(text_).substr(tokens_[k].begin, tokens_[k].end - tokens_[k].begin);
  }
  bool Is(std::size_t k, std::string_view kind) const { return tokens_[k].kind == kind; }

  /// The text of token `k` with its Unicode escapes of ASCII characters
  /// translated, as javac reads it.
  std::string Translated(std::size_t k) const {
    const std::string_view text = Text(k);
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
      std::size_t j = i + 1;
      while (text[i] == '\\' && j < text.size() && text[j] == 'u') ++j;
      const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
      if (j > i + 1 && text.size() - j >= 4 &&
          std::all_of(text.begin() + j, text.begin() + j + 4, hex)) {
        const unsigned long value = std::stoul(std::string(text.substr(j, 4)), nullptr, 16);
        if (value < 0x80) {
          out += static_cast<char>(value);
          i = j + 4;
          continue;
        }
      }
      out += text[i++];
    }
    return out;
  }

  /// A reserved word: javac gives it a kind of its own, and it is letters.
  bool IsReserved(std::size_t k) const {
    const std::string translated = Translated(k);
    const std::string_view text = translated;
    return !Is(k, "IDENTIFIER") && !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  }
  bool IsIdentifier(std::size_t k) const { return Is(k, "IDENTIFIER") || Is(k, "UNDERSCORE"); }
  bool IsName(std::size_t k) const { return IsIdentifier(k) || IsReserved(k); }

  Colour BaseColour(std::size_t k) const {
    const std::string& kind = tokens_[k].kind;
    if (kind == "COMMENT") return COMMENT;
    if (kind == "STRINGLITERAL" || kind == "CHARLITERAL") return LITERAL;
    if (kind == "INTLITERAL" || kind == "LONGLITERAL" || kind == "FLOATLITERAL" ||
        kind == "DOUBLELITERAL")
      return NUMBER;
    if (IsReserved(k)) return KEYWORD;
    if (IsIdentifier(k) || kind == "MONKEYS_AT") return PLAIN;
    return OPERATOR;  // each byte on its own below
  }

  void Paint(std::size_t k, Colour colour) { Paint(k, tokens_[k].begin, tokens_[k].end, colour); }

  void Paint(std::size_t k, std::size_t begin, std::size_t end, Colour colour) {
    // A one-character token written as an escape is coloured whole as its character.
    const std::string translated = Translated(k);
    const bool escaped = translated.size() == 1 && Text(k).size() > 1;
    for (std::size_t at = begin; at < end; ++at) {
      // Of an operator's bytes only the classic operator characters are
      // coloured; '.', '?' and '~' stay plain.
      const bool operatorByte =
          IsOneOf(escaped ? translated[0] : text_[at], "!%&()*+,-:;<=>[]^{|}/");
      colour_[at] = colour == OPERATOR && !operatorByte ? PLAIN : colour;
      tokenAt_[at] = static_cast<int>(k);
    }
  }

  bool BlankBetween(std::size_t from, std::size_t to) const {
    return from <= to && std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(from),
                                     text_.begin() + static_cast<std::ptrdiff_t>(to), IsBlank);
  }
  bool Adjacent(std::size_t k) const {
    return k + 1 < tokens_.size() && tokens_[k].end == tokens_[k + 1].begin;
  }

  /// The token after `k` on its line with only blanks between, or -1.
  long Next(std::size_t k) const {
    return k + 1 < tokens_.size() && BlankBetween(tokens_[k].end, tokens_[k + 1].begin)
               ? static_cast<long>(k + 1)
               : -1;
  }
  /// The token before `k` on its line with only blanks between, or -1.
  long Prev(std::size_t k) const {
    return k > 0 && BlankBetween(tokens_[k - 1].end, tokens_[k].begin) ? static_cast<long>(k - 1)
                                                                       : -1;
  }
  /// Where the line that holds byte `at` begins.
  std::size_t LineStartOf(std::size_t at) const {
    const std::size_t lf = at == 0 ? text_.npos : text_.rfind('\n', at - 1);
    return lf == text_.npos ? 0 : lf + 1;
  }
  /// True when nothing but blanks comes before token `k` on its line.
  bool AtLineStart(std::size_t k) const {
    return BlankBetween(LineStartOf(tokens_[k].begin), tokens_[k].begin);
  }
  /// The token its line starts with (after blanks), or -1 when the line
  /// starts with none (inside a comment or text block, say).
  long LineFirst(std::size_t k) const {
    const std::size_t lineStart = LineStartOf(tokens_[k].begin);
    std::size_t first = k;
    while (first > 0 && tokens_[first - 1].begin >= lineStart) --first;
    if (first > 0 && tokens_[first - 1].end > lineStart) return -1;
    return AtLineStart(first) ? static_cast<long>(first) : -1;
  }

  void Blue(std::size_t k, std::size_t end) {
    Paint(k, tokens_[k].begin, end, KEYWORD);
    contextual_[tokens_[k].begin] = std::string(Text(k));
  }

  /// '@', the name right after it and its adjacent `.name` parts: OLIVE.
  void Annotation(std::size_t k) {
    Paint(k, ANNOTATION);
    if (!Adjacent(k) || !IsName(k + 1)) return;
    std::size_t last = k + 1;
    Paint(last, ANNOTATION);
    while (last + 2 < tokens_.size() && Is(last + 1, "DOT") && Adjacent(last) &&
           Adjacent(last + 1) && IsName(last + 2)) {
      Paint(last + 1, ANNOTATION);
      Paint(last + 2, ANNOTATION);
      last += 2;
    }
  }

  bool IsClassHeaderWord(long k) const {
    return k >= 0 && IsReserved(static_cast<std::size_t>(k)) &&
           Contains({"class", "interface", "abstract", "static", "strictfp", "public", "protected",
                     "private"},
                    Text(static_cast<std::size_t>(k)));
  }

  bool AtStatementStart(std::size_t k) const {
    if (AtLineStart(k)) return true;
    const long p = Prev(k);
    if (p < 0) return false;
    const auto q = static_cast<std::size_t>(p);
    return Is(q, "LBRACE") || Is(q, "RBRACE") || Is(q, "SEMI") || Is(q, "COLON") || Is(q, "ELSE");
  }

  bool ExpressionFollows(std::size_t k) const {
    const long n = Next(k);
    if (n < 0) return false;
    const std::size_t at = tokens_[static_cast<std::size_t>(n)].begin;
    const char c = text_[at];
    if (IsWordStart(c)) return Text(static_cast<std::size_t>(n)) != "instanceof";
    if (c == '+' || c == '-') return !(at + 1 < text_.size() && IsOneOf(text_[at + 1], "+-=>"));
    return IsDigit(c) || IsOneOf(c, "\"'(!~");
  }

  bool OnModuleLine(std::size_t k) const {
    const long first = LineFirst(k);
    if (first < 0) return false;
    const auto f = static_cast<std::size_t>(first);
    const long n = Next(f);
    return IsIdentifier(f) &&
           Contains({"module", "open", "requires", "exports", "opens", "uses", "provides"},
                    Text(f)) &&
           n >= 0 && IsWordStart(text_[tokens_[static_cast<std::size_t>(n)].begin]);
  }

  /// The contextual words, by the scanner's rule, read from the tokens.
  void Contextual(std::size_t k) {
    const std::string_view word = Text(k);
    const long n = Next(k);
    if (Contains({"var", "record", "permits"}, word)) {
      if (n >= 0 && IsIdentifier(static_cast<std::size_t>(n))) Blue(k, tokens_[k].end);
    } else if (word == "sealed") {
      const bool ofNonSealed =
          k >= 2 && Is(k - 1, "SUB") && Adjacent(k - 2) && Adjacent(k - 1) && Text(k - 2) == "non";
      if (!ofNonSealed && IsClassHeaderWord(n)) Blue(k, tokens_[k].end);
    } else if (word == "non") {
      if (Adjacent(k) && Is(k + 1, "SUB") && Adjacent(k + 1) && Is(k + 2, "IDENTIFIER") &&
          Text(k + 2) == "sealed" && IsClassHeaderWord(Next(k + 2)))
        Blue(k, tokens_[k + 2].end);
    } else if (word == "yield") {
      if (AtStatementStart(k) && ExpressionFollows(k)) Blue(k, tokens_[k].end);
    } else if (word == "when") {
      const long first = LineFirst(k);
      const long p = Prev(k);
      if (first >= 0 && Is(static_cast<std::size_t>(first), "CASE") && p >= 0 &&
          (IsWordByte(text_[tokens_[static_cast<std::size_t>(p)].end - 1]) ||
           Is(static_cast<std::size_t>(p), "RPAREN")) &&
          n >= 0) {
        const char c = text_[tokens_[static_cast<std::size_t>(n)].begin];
        if (IsWordStart(c) || IsDigit(c) || IsOneOf(c, "(!")) Blue(k, tokens_[k].end);
      }
    } else if (Contains({"module", "open", "requires", "exports", "opens", "uses", "provides",
                         "transitive", "to", "with"},
                        word)) {
      const std::size_t begin = tokens_[k].begin, end = tokens_[k].end;
      if (OnModuleLine(k) && !(begin > 0 && text_[begin - 1] == '.') &&
          !(end < text_.size() && text_[end] == '.'))
        Blue(k, end);
    }
  }

  const std::string& text_;
  const std::vector<Token>& tokens_;
  std::vector<Colour> colour_;
  std::vector<int> tokenAt_;
  std::map<std::size_t, std::string> contextual_;
};

/// One page line read back: its bytes with the colour of each.
struct PageLine {
  std::string text;
  std::vector<Colour> colours;
  std::string error;  // what in its markup is wrong, or empty
};

PageLine ReadPageLine(std::string_view line) {
  PageLine page;
  Colour current = PLAIN;
  bool open = false;
  for (std::size_t i = 0; i < line.size();) {
    const std::string_view rest = line.substr(i);
    if (rest.starts_with("</FONT>")) {
      if (!open) page.error = "a font closed that is not open";
      open = false;
      current = PLAIN;
      i += 7;
    } else if (rest.starts_with("<FONT COLOR=")) {
      const std::size_t close = rest.find('>');
      const std::string_view value = rest.substr(12, close == rest.npos ? 0 : close - 12);
      const auto found = std::find(COLOUR_VALUES.begin() + 1, COLOUR_VALUES.end(), value);
      if (found == COLOUR_VALUES.end()) page.error = "an unknown font colour";
      if (open) page.error = "a font opened inside another";
      open = true;
      current = static_cast<Colour>(found - COLOUR_VALUES.begin());
      i += close == rest.npos ? rest.size() : close + 1;
    } else if (line[i] == '&') {
      static constexpr std::pair<std::string_view, char> ENTITIES[] = {
          {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
      bool known = false;
      for (const auto& [entity, decoded] : ENTITIES) {
        if (!known && rest.starts_with(entity)) {
          page.text += decoded;
          page.colours.push_back(current);
          i += entity.size();
          known = true;
        }
      }
      if (!known) {
        page.error = "a bare & or an unknown entity";
        ++i;
      }
    } else {
      if (line[i] == '<' || line[i] == '>' || line[i] == '"') page.error = "a bare < > or \"";
      page.text += line[i];
      page.colours.push_back(current);
      ++i;
    }
  }
  if (open) page.error = "a font left open at the line end";
  return page;
}

/// Tallies over all files.
struct Totals {
  std::size_t files = 0, exactFiles = 0, bytes = 0, wrongBytes = 0, reports = 0;
  std::array<std::size_t, COLOURS> byColour{};
  std::map<std::string, int> contextual;  // BLUE, by word
  std::map<std::string, int> missed;      // keywords to javac's parse, plain on the page
  std::vector<std::string> failedFiles;
};

constexpr std::size_t MAX_REPORTS_PER_FILE = 5;
constexpr std::size_t MAX_REPORTS = 100;

void Report(Totals& totals, std::size_t& fileReports, const std::string& text) {
  if (fileReports++ < MAX_REPORTS_PER_FILE && totals.reports++ < MAX_REPORTS)
    std::printf("%s\n", text.c_str());
}

/// Checks one source against its page; returns true when they agree.
bool CheckSource(const Source& source, const std::string& sourceRoot, const std::string& pageRoot,
                 Totals& totals) {
  std::size_t reports = 0;
  const std::string& name = source.name;
  ++totals.files;
  std::string text, page;
  if (!source.error.empty()) {
    Report(totals, reports, name + ": javac gave no tokens: " + source.error);
    return false;
  }
  if (!ReadFile(sourceRoot + "/" + name, text) || text.size() != source.size) {
    Report(totals, reports, name + ": cannot read the source, or it changed");
    return false;
  }
  if (text.find('\0') != text.npos || text.find('\x1A') != text.npos) {
    Report(totals, reports, name + ": holds a NUL or 0x1A byte, which this check does not read");
    return false;
  }
  if (!ReadFile(pageRoot + "/" + name + ".html", page)) {
    Report(totals, reports, name + ": no page");
    return false;
  }

  // The page's lines between the frame's <PRE> and </PRE> lines.
  std::vector<std::string_view> pageLines;
  for (std::string_view rest = page; !rest.empty();) {
    const std::size_t end = rest.find("\r\n");
    pageLines.push_back(rest.substr(0, end));
    rest.remove_prefix(end == rest.npos ? rest.size() : end + 2);
  }
  const auto pre = std::find(pageLines.begin(), pageLines.end(), "<PRE>");
  const auto preEnd = std::find(pageLines.rbegin(), pageLines.rend(), "</PRE>");
  if (pre == pageLines.end() || preEnd == pageLines.rend() || pre >= preEnd.base()) {
    Report(totals, reports, name + ": the page has no <PRE> block");
    return false;
  }

  const Expectation expected(text, source.tokens);
  bool same = true;
  // A contextual word the rule shows as a keyword must be one to javac's
  // parser; the ones the rule leaves plain are counted.
  for (const auto& [at, word] : expected.contextual()) {
    ++totals.contextual[word];
    if (!source.keywordUses.contains(at)) {
      Report(totals, reports,
             name + ": byte " + std::to_string(at) + ": \"" + word +
                 "\" is a keyword by the rule, a name to javac's parser");
      same = false;
    }
  }
  for (const std::size_t at : source.keywordUses) {
    if (!expected.contextual().contains(at)) {
      std::size_t end = at;
      while (end < text.size() && IsWordByte(text[end])) ++end;
      ++totals.missed[text.substr(at, end - at)];
    }
  }
  auto pageLine = pre + 1;
  std::size_t lineNumber = 0;
  for (std::size_t begin = 0; begin < text.size(); ++lineNumber) {
    // A source line: up to LF, a CR just before it dropped.
    std::size_t end = text.find('\n', begin);
    const std::size_t next = end == text.npos ? text.size() : end + 1;
    if (end == text.npos) end = text.size();
    if (end > begin && end < text.size() && text[end - 1] == '\r') --end;
    const std::string_view line = std::string_view(text).substr(begin, end - begin);
    const std::string where = name + ":" + std::to_string(lineNumber + 1);

    if (pageLine == preEnd.base() - 1) {
      Report(totals, reports, where + ": the page has no line for it");
      return false;
    }
    const PageLine read = ReadPageLine(*pageLine++);
    if (!read.error.empty()) {
      Report(totals, reports, where + ": " + read.error);
      same = false;
    }
    if (read.text != line) {
      Report(totals, reports, where + ": the page's text is not the source's");
      same = false;
      begin = next;
      continue;
    }
    // Each run of bytes whose colours differ is one report.
    for (std::size_t k = 0; k < line.size(); ++k) {
      const Colour want = expected.colour(begin + k);
      ++totals.byColour[want];
      if (read.colours[k] == want) continue;
      std::size_t runEnd = k + 1;
      while (runEnd < line.size() && read.colours[runEnd] == read.colours[k] &&
             expected.colour(begin + runEnd) == want)
        ++runEnd;
      Report(totals, reports,
             where + ":" + std::to_string(k + 1) + ": \"" +
                 std::string(line.substr(k, std::min<std::size_t>(runEnd - k, 40))) + "\" is " +
                 std::string(COLOUR_NAMES[read.colours[k]]) + " on the page; javac's " +
                 std::string(expected.KindAt(begin + k)) + " makes it " +
                 std::string(COLOUR_NAMES[want]));
      for (std::size_t at = k + 1; at < runEnd; ++at) ++totals.byColour[want];
      totals.wrongBytes += runEnd - k;
      k = runEnd - 1;
      same = false;
    }
    begin = next;
  }
  totals.bytes += text.size();
  if (pageLine != preEnd.base() - 1) {
    Report(totals, reports, name + ": the page has more lines than the source");
    same = false;
  }
  if (same) ++totals.exactFiles;
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: javac_compare DUMP SOURCE_ROOT PAGE_ROOT\n");
    return 2;
  }
  std::ifstream dump(argv[1]);
  if (!dump) {
    std::fprintf(stderr, "javac_compare: cannot read %s\n", argv[1]);
    return 2;
  }
  Totals totals;
  Source source;
  bool bad = false;
  while (NextSource(dump, source, bad)) {
    if (!CheckSource(source, argv[2], argv[3], totals)) totals.failedFiles.push_back(source.name);
  }
  if (bad) {
    std::fprintf(stderr, "javac_compare: the dump is malformed after %zu files\n", totals.files);
    return 2;
  }

  std::printf("%zu files, %zu bytes: %zu files agree byte for byte with javac's tokens",
              totals.files, totals.bytes, totals.exactFiles);
  std::printf("; %zu bytes differ\nbytes by colour:", totals.wrongBytes);
  for (int c = 0; c < COLOURS; ++c)
    std::printf(" %s %zu%s", COLOUR_NAMES[c].data(), totals.byColour[c],
                c + 1 < COLOURS ? "," : "\n");
  std::printf("contextual words in blue, each a keyword to javac's parser:");
  for (const auto& [word, count] : totals.contextual) std::printf(" %s %d", word.c_str(), count);
  std::printf("\nkeywords to javac's parser that the rule leaves plain:");
  for (const auto& [word, count] : totals.missed) std::printf(" %s %d", word.c_str(), count);
  std::printf("\n");
  for (const std::string& name : totals.failedFiles) std::printf("FAILED: %s\n", name.c_str());
  if (totals.files == 0) {
    std::printf("FAILED: no files in the dump\n");
    return 1;
  }
  return totals.failedFiles.empty() ? 0 : 1;
}
