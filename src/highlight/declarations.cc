#include "highlight/declarations.h"

#include <algorithm>
#include <utility>

namespace javapage {

std::string_view TypeKindName(TypeKind kind) {
  switch (kind) {
    case TypeKind::CLASS:
      return "class";
    case TypeKind::INTERFACE:
      return "interface";
    case TypeKind::ENUM:
      return "enum";
    case TypeKind::RECORD:
      return "record";
    case TypeKind::ANNOTATION:
      return "annotation";
  }
  return "class";
}

std::string_view MemberKindName(MemberKind kind) {
  switch (kind) {
    case MemberKind::FIELD:
      return "field";
    case MemberKind::ENUM_CONSTANT:
      return "enum_constant";
    case MemberKind::RECORD_COMPONENT:
      return "record_component";
    case MemberKind::METHOD:
      return "method";
    case MemberKind::CONSTRUCTOR:
      return "constructor";
  }
  return "field";
}

void Declarations::Clear() {
  package.clear();
  imports.clear();
  types.clear();
  members.clear();
  summary.clear();
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// True when the tag at the start of `tag` ("<p>", "</ul ...>") is one of
// the HTML block elements that end a first sentence.
bool IsBlockTag(std::string_view tag) {
  tag.remove_prefix(1);
  if (!tag.empty() && tag[0] == '/') tag.remove_prefix(1);
  static constexpr std::string_view BLOCKS[] = {"p",  "pre", "ul", "ol",         "dl",     "table",
                                                "h1", "h2",  "h3", "h4",         "h5",     "h6",
                                                "hr", "div", "li", "blockquote", "section"};
  for (const std::string_view block : BLOCKS) {
    if (StartsWithIgnoringCase(tag, block) &&
        (tag.size() == block.size() || !((tag[block.size()] >= 'a' && tag[block.size()] <= 'z') ||
                                         (tag[block.size()] >= 'A' && tag[block.size()] <= 'Z') ||
                                         (tag[block.size()] >= '0' && tag[block.size()] <= '9'))))
      return true;
  }
  return false;
}

// The comment's text: its delimiters, each line's leading blanks and
// asterisks left out, up to the first line that starts a block tag; lines
// joined by '\n'.
std::string CommentText(std::string_view comment) {
  if (comment.starts_with("/**")) comment.remove_prefix(3);
  if (comment.ends_with("*/")) comment.remove_suffix(2);
  std::string text;
  for (std::size_t from = 0; from <= comment.size();) {
    std::size_t end = comment.find('\n', from);
    if (end == std::string_view::npos) end = comment.size();
    std::string_view line = comment.substr(from, end - from);
    std::size_t k = 0;
    while (k < line.size() && IsBlank(line[k])) ++k;
    while (k < line.size() && line[k] == '*') ++k;
    line.remove_prefix(k);
    std::size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first < line.size() && line[first] == '@') break;
    text += line;
    text += '\n';
    from = end + 1;
  }
  return text;
}

constexpr std::pair<std::string_view, std::string_view> ENTITIES[] = {
    {"&lt;", "<"},    {"&gt;", ">"},   {"&amp;", "&"},
    {"&quot;", "\""}, {"&apos;", "'"}, {"&nbsp;", " "},
};

}  // namespace

std::string FirstSentence(std::string_view comment) {
  const std::string text = CommentText(comment);
  std::string out;
  const auto put = [&out](std::string_view piece) {
    for (const char c : piece) {
      if (IsBlank(c)) {
        if (!out.empty() && out.back() != ' ') out += ' ';
      } else {
        out += c;
      }
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{' && i + 1 < text.size() && text[i + 1] == '@') {
      // An inline tag to its matching brace: its name, then its text.
      std::size_t end = i + 1;
      for (int depth = 1; ++end < text.size() && depth > 0;) {
        if (text[end] == '{') ++depth;
        if (text[end] == '}' && --depth == 0) break;
      }
      const std::string_view tag(text.data() + i + 2, std::min(end, text.size()) - i - 2);
      std::size_t nameEnd = 0;
      while (nameEnd < tag.size() && !IsBlank(tag[nameEnd])) ++nameEnd;
      const std::string_view name = tag.substr(0, nameEnd);
      std::string_view body = tag.substr(nameEnd);
      while (!body.empty() && IsBlank(body.front())) body.remove_prefix(1);
      if (name == "link" || name == "linkplain") {
        // A reference, then its label when one is given.
        std::size_t refEnd = 0;
        for (int parens = 0; refEnd < body.size() && (parens > 0 || !IsBlank(body[refEnd]));
             ++refEnd) {
          if (body[refEnd] == '(') ++parens;
          if (body[refEnd] == ')') --parens;
        }
        std::string_view label = body.substr(refEnd);
        while (!label.empty() && IsBlank(label.front())) label.remove_prefix(1);
        if (!label.empty()) {
          put(label);
        } else {
          std::string reference(body.substr(0, refEnd));
          if (reference.starts_with('#')) reference.erase(0, 1);
          for (char& r : reference) {
            if (r == '#') r = '.';
          }
          put(reference);
        }
      } else if (name == "code" || name == "literal" || name == "value" || name == "index" ||
                 name == "summary") {
        put(body);
      }
      i = end + 1;
      continue;
    }
    if (c == '<') {
      const std::size_t close = text.find('>', i);
      if (close != std::string::npos) {
        if (IsBlockTag(std::string_view(text).substr(i, close - i)) && !out.empty()) break;
        i = close + 1;
        continue;
      }
    }
    if (c == '&') {
      bool matched = false;
      for (const auto& [entity, character] : ENTITIES) {
        if (std::string_view(text).substr(i).starts_with(entity)) {
          put(character);
          i += entity.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    if (c == '.' && (i + 1 == text.size() || IsBlank(text[i + 1]))) {
      // As a sentence iterator reads it: "e.g. the" goes on.
      std::size_t next = i + 1;
      while (next < text.size() && IsBlank(text[next])) ++next;
      if (next == text.size() || !(text[next] >= 'a' && text[next] <= 'z')) {
        out += '.';
        break;
      }
    }
    put(std::string_view(&text[i], 1));
    ++i;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.size() > MAX_SENTENCE) {
    std::size_t cut = MAX_SENTENCE;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "...";
  }
  return out;
}

void Declarations::QualifiedName(std::size_t index, std::string& out) const {
  // The chain is walked outward, so it is written inward from the end.
  std::size_t size = package.size();
  for (std::int32_t k = static_cast<std::int32_t>(index); k != TypeDeclaration::NONE;
       k = types[k].enclosing) {
    size += (size != 0) + types[k].name.size();
  }
  out.assign(size, '.');
  out.replace(0, package.size(), package);
  std::size_t end = size;
  for (std::int32_t k = static_cast<std::int32_t>(index); k != TypeDeclaration::NONE;
       k = types[k].enclosing) {
    end -= types[k].name.size();
    out.replace(end, types[k].name.size(), types[k].name);
    --end;
  }
}

void DeclarationReader::Start(Declarations& out) {
  out.Clear();
  out_ = &out;
  scanState_ = ModernScanState();
  frames_.clear();
  line_ = 0;
  afterDot_ = afterAt_ = false;
  sawPublic_ = sawPrivate_ = sawProtected_ = false;
  statement_ = Statement::NONE;
  awaitingName_ = false;
  recordStage_ = 0;
  inHeader_ = false;
  seekingSummary_ = true;
  inDoc_ = false;
  doc_.clear();
}

void DeclarationReader::AddLine(std::string_view line) {
  ++line_;
  // Inside a block comment a line that can hold no end of it (no '/', and
  // no '\\' that could start an escaped one) is comment whole: most of a
  // documented source's lines, and nothing to read.
  if (scanState_.inBlockComment && line.find('/') == std::string_view::npos &&
      line.find('\\') == std::string_view::npos) {
    // Unless it is the doc comment of what comes next.
    if (inDoc_) {
      doc_ += '\n';
      doc_ += line;
    }
    return;
  }
  lineInComment_ = scanState_.inBlockComment;
  ScanTokensModern(scanState_, line, *this);
}

DeclarationReader::Frame DeclarationReader::Top() const {
  return frames_.empty() ? Frame{TypeDeclaration::NONE, false, false} : frames_.back();
}

void DeclarationReader::Add(Token kind, std::string_view text) {
  if (kind != Token::COMMENT && text.find('\\') != std::string_view::npos) [[unlikely]] {
    // Written with a Unicode escape: the token javac reads.
    escaped_.clear();
    TranslateEscapes(text, escaped_);
    text = escaped_;
  }
  switch (kind) {
    case Token::COMMENT:
      if (!seekingSummary_ || !frames_.empty()) return;
      if (lineInComment_) {
        // The rest of a block comment begun on a line before.
        lineInComment_ = false;
        if (inDoc_) {
          doc_ += '\n';
          doc_ += text;
          inDoc_ = !text.ends_with("*/");
        }
      } else if (text.starts_with("/**") && text != "/**/") {
        doc_.assign(text);
        inDoc_ = text.size() < 5 || !text.ends_with("*/");
      }
      return;
    case Token::NAME:
    case Token::KEYWORD:
      Word(text);
      return;
    case Token::PLAIN:
    case Token::OPERATOR:
      for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\f' && c != '\r') Punctuation(c);
      }
      return;
    case Token::ANNOTATION:
      if (text == "@interface") {
        afterDot_ = afterAt_ = false;
        recordStage_ = 0;
        if (!inHeader_ && statement_ == Statement::NONE) {
          awaitingName_ = true;
          awaitingKind_ = TypeKind::ANNOTATION;
        }
        return;
      }
      if (text == "@") {
        // '@' and a name apart, blanks or comments between: `@ interface`.
        Punctuation('@');
        return;
      }
      [[fallthrough]];
    default:
      // A literal, an annotation, a '#': none takes part, but each ends
      // what a name or a '.' before it began.
      afterDot_ = afterAt_ = false;
      recordStage_ = 0;
      awaitingName_ = false;
      return;
  }
}

void DeclarationReader::Word(std::string_view word) {
  lineInComment_ = false;
  const bool dot = afterDot_;
  const bool at = afterAt_;
  afterDot_ = afterAt_ = false;

  // `non-sealed`, the one word that is no name nor part of one: a modifier,
  // taken as none where it stands for a name (no compiler takes it there).
  if (word.find('-') != std::string_view::npos) {
    awaitingName_ = false;
    recordStage_ = 0;
    return;
  }
  if (statement_ != Statement::NONE) {
    if (statement_ == Statement::IMPORT) {
      if (word == "static") {
        importStatic_ = true;
        return;
      }
      // An import is recorded with its first name: `import ;` names nothing.
      out_->imports.push_back(ImportDeclaration{{}, importLine_, importStatic_, false});
      statement_ = Statement::IMPORT_NAME;
    }
    std::string& name =
        statement_ == Statement::PACKAGE ? out_->package : out_->imports.back().name;
    name += word;
    return;
  }
  if (awaitingName_) {
    awaitingName_ = false;
    Declare(awaitingKind_, word, line_);
    return;
  }
  if (inHeader_) {
    HeaderWord(word);
    return;
  }
  if (recordStage_ == 1) {
    recordStage_ = 2;
    recordName_.assign(word);
    recordLine_ = line_;
    return;
  }
  recordStage_ = 0;
  if (dot) return;

  if (word == "public") {
    sawPublic_ = true;
  } else if (word == "private") {
    sawPrivate_ = true;
  } else if (word == "protected") {
    sawProtected_ = true;
  } else if (word == "class") {
    awaitingName_ = true;
    awaitingKind_ = TypeKind::CLASS;
  } else if (word == "interface") {
    awaitingName_ = true;
    awaitingKind_ = at ? TypeKind::ANNOTATION : TypeKind::INTERFACE;
  } else if (word == "enum") {
    awaitingName_ = true;
    awaitingKind_ = TypeKind::ENUM;
  } else if (word == "record") {
    recordStage_ = 1;
  } else if (frames_.empty() && word == "package") {
    // One package a source; in a source that repeats the declaration (no
    // compiler takes it) the last one counts, so names never pile up.
    statement_ = Statement::PACKAGE;
    out_->package.clear();
    if (seekingSummary_ && !doc_.empty()) out_->summary = FirstSentence(doc_);
    doc_.clear();
  } else if (frames_.empty() && word == "import") {
    statement_ = Statement::IMPORT;
    doc_.clear();
    importStatic_ = false;
    importLine_ = line_;
  }
}

void DeclarationReader::Punctuation(char c) {
  lineInComment_ = false;
  // A statement between a doc comment and a declaration: not its comment.
  if (c == ';' && frames_.empty()) doc_.clear();
  if (recordStage_ == 2 && (c == '(' || c == '<')) {
    Declare(TypeKind::RECORD, recordName_, recordLine_);
  }
  recordStage_ = 0;
  awaitingName_ = false;
  afterDot_ = c == '.';
  afterAt_ = c == '@';

  if (statement_ != Statement::NONE) {
    if (c == ';') {
      statement_ = Statement::NONE;
      return;
    }
    if (statement_ == Statement::IMPORT) return;  // no name yet
    std::string& name =
        statement_ == Statement::PACKAGE ? out_->package : out_->imports.back().name;
    if (c == '*') {
      // `package a.*;` (no compiler takes it) names the package a.
      if (statement_ == Statement::IMPORT_NAME) out_->imports.back().onDemand = true;
      if (!name.empty() && name.back() == '.') name.pop_back();
    } else if (c == '.') {
      name += '.';
    }
    return;
  }
  if (c == ';' || c == '{' || c == '}') sawPublic_ = sawPrivate_ = sawProtected_ = false;
  if (c == '{') {
    if (inHeader_ && parenDepth_ == 0) {
      FinishSupertype();
      inHeader_ = false;
      const auto type = static_cast<std::int32_t>(out_->types.size() - 1);
      frames_.push_back(Frame{type, out_->types.back().local, true});
    } else {
      frames_.push_back(Frame{Top().type, true, false});
    }
    return;
  }
  if (c == '}') {
    if (frames_.empty()) return;
    if (frames_.back().body) out_->types[frames_.back().type].endLine = line_;
    frames_.pop_back();
    return;
  }
  if (inHeader_) HeaderPunctuation(c);
}

void DeclarationReader::Declare(TypeKind kind, std::string_view name, std::uint32_t line) {
  const Frame top = Top();
  if (seekingSummary_ && frames_.empty()) {
    // The first top-level type's own comment, or none: not its package's.
    out_->summary = doc_.empty() ? std::string() : FirstSentence(doc_);
    seekingSummary_ = false;
    inDoc_ = false;
    std::string().swap(doc_);
  }
  TypeDeclaration& type = out_->types.emplace_back();
  type.name.assign(name);
  type.kind = kind;
  type.line = line;
  type.enclosing = top.type;
  type.local = top.local;
  type.isPublic = sawPublic_;
  type.isPrivate = sawPrivate_;
  type.isProtected = sawProtected_;
  sawPublic_ = sawPrivate_ = sawProtected_ = false;
  inHeader_ = true;
  clause_ = Clause::NONE;
  parenDepth_ = angleDepth_ = 0;
  expectParameter_ = false;
  supertype_.clear();
}

void DeclarationReader::HeaderWord(std::string_view word) {
  if (parenDepth_ > 0) return;
  if (angleDepth_ == 0) {
    if (word == "extends" || word == "implements" || word == "permits") {
      FinishSupertype();
      clause_ = word == "permits" ? Clause::PERMITS : Clause::EXTENDS;
    } else if ((clause_ == Clause::EXTENDS || clause_ == Clause::PERMITS) &&
               (supertype_.empty() || supertype_.back() == '.')) {
      supertype_ += word;
    }
  } else if (clause_ == Clause::TYPE_PARAMETERS && angleDepth_ == 1 && expectParameter_) {
    out_->types.back().typeParameters.emplace_back(word);
    expectParameter_ = false;
  }
}

void DeclarationReader::HeaderPunctuation(char c) {
  if (c == '(') {
    ++parenDepth_;
    return;
  }
  if (c == ')') {
    if (parenDepth_ > 0) --parenDepth_;
    return;
  }
  if (parenDepth_ > 0) return;
  switch (c) {
    case '<':
      if (angleDepth_ == 0 && clause_ == Clause::NONE) clause_ = Clause::TYPE_PARAMETERS;
      ++angleDepth_;
      expectParameter_ = clause_ == Clause::TYPE_PARAMETERS && angleDepth_ == 1;
      break;
    case '>':
      if (angleDepth_ > 0) --angleDepth_;
      break;
    case ',':
      if (angleDepth_ == 0) {
        FinishSupertype();
      } else if (clause_ == Clause::TYPE_PARAMETERS && angleDepth_ == 1) {
        expectParameter_ = true;
      }
      break;
    case '.':
      if (angleDepth_ == 0 && !supertype_.empty()) supertype_ += '.';
      break;
    default:
      break;
  }
}

void DeclarationReader::FinishSupertype() {
  if (supertype_.empty()) return;
  TypeDeclaration& type = out_->types.back();
  (clause_ == Clause::PERMITS ? type.permitted : type.supertypes).push_back(supertype_);
  supertype_.clear();
}

}  // namespace javapage
