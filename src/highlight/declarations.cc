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

bool IsSimpleName(std::string_view name) {
  return !name.empty() && name.find_first_of(".[") == std::string_view::npos;
}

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
  // First pass, for the length: package `a.b` with Inner in Outer gives 3 + 1 + 5 + 1 + 5 = 15.
  // With no package the first name added takes no dot.
  for (std::int32_t k = static_cast<std::int32_t>(index); k != TypeDeclaration::NONE;
       k = types[k].enclosing) {
    size += (size != 0) + types[k].name.size();
  }
  // Filling with dots puts the separators in place, so the names only have to be written between
  // them.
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
  awaitingComponents_ = components_ = false;
  BeginMember(Member::SKIP);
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
  lineStart_ = line.data();
  ScanTokensModern(scanState_, line, *this);
}

DeclarationReader::Frame DeclarationReader::Top() const {
  return frames_.empty() ? Frame{TypeDeclaration::NONE, false, false} : frames_.back();
}

void DeclarationReader::Add(Token kind, std::string_view text) {
  tokenColumn_ = static_cast<std::uint32_t>(text.data() - lineStart_);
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
      if (components_ || (!inHeader_ && MemberLevel())) MemberOther(kind == Token::ANNOTATION);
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
    if (components_) MemberWord(word);
    HeaderWord(word);
    return;
  }
  if (MemberLevel()) MemberWord(word);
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
      components_ = awaitingComponents_ = false;
      if (!out_->types.back().local) {
        BeginMember(out_->types.back().kind == TypeKind::ENUM ? Member::CONSTANTS : Member::HEAD);
      }
    } else {
      if (!inHeader_ && MemberLevel()) MemberOpenBrace();
      frames_.push_back(Frame{Top().type, true, false});
    }
    return;
  }
  if (c == '}') {
    if (frames_.empty()) return;
    const Frame closed = frames_.back();
    if (closed.body) out_->types[closed.type].endLine = line_;
    frames_.pop_back();
    // After a member type or a body, the next member; after an anonymous
    // class or array in an initializer, or an enum constant's body, the
    // same declaration goes on.
    if (MemberLevel() && (closed.body || member_ == Member::BLOCK)) BeginMember(Member::HEAD);
    return;
  }
  if (inHeader_) {
    if (awaitingComponents_ && c == '(' && parenDepth_ == 0 && angleDepth_ == 0) {
      awaitingComponents_ = false;
      BeginMember(Member::PARAMETERS);
      components_ = true;
    }
    if (components_) MemberPunctuation(c);
    HeaderPunctuation(c);
    return;
  }
  if (MemberLevel()) MemberPunctuation(c);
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
  if (!top.local) {
    // A member type: no member of the type around it, and a record's
    // components come in its header.
    BeginMember(Member::SKIP);
    components_ = false;
    awaitingComponents_ = kind == TypeKind::RECORD;
  }
  inHeader_ = true;
  clause_ = Clause::NONE;
  parenDepth_ = angleDepth_ = 0;
  expectParameter_ = false;
  supertype_.clear();
}

void DeclarationReader::HeaderWord(std::string_view word) {
  // Record components are not collected.
  if (parenDepth_ > 0) return;
  if (angleDepth_ == 0) {
    if (word == "extends" || word == "implements" || word == "permits") {
      // Must precede the change of clause, which decides the list the pending name goes to.
      FinishSupertype();
      clause_ = word == "permits" ? Clause::PERMITS : Clause::EXTENDS;
    } else if ((clause_ == Clause::EXTENDS || clause_ == Clause::PERMITS) &&
               (supertype_.empty() || supertype_.back() == '.')) {
      // Type arguments are skipped but a dot after them continues the name: `Outer<T>.Inner` gives
      // `Outer.Inner`.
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
  // Nothing pending is normal, as when `extends` directly follows the type's name.
  if (supertype_.empty()) return;
  TypeDeclaration& type = out_->types.back();
  (clause_ == Clause::PERMITS ? type.permitted : type.supertypes).push_back(supertype_);
  supertype_.clear();
}

namespace {

// The words that may come before a member's type.
bool IsModifier(std::string_view word) {
  static constexpr std::string_view MODIFIERS[] = {
      "public",       "protected", "private",  "static",   "final",   "abstract", "native",
      "synchronized", "transient", "volatile", "strictfp", "default", "sealed"};
  for (const std::string_view modifier : MODIFIERS) {
    if (word == modifier) return true;
  }
  return false;
}

}  // namespace

void DeclarationReader::BeginMember(Member state) {
  member_ = state;
  memberParens_ = memberAngles_ = memberDots_ = newStage_ = 0;
  afterAnnotation_ = annotationName_ = spacedAnnotation_ = false;
  memberStatic_ = memberPrivate_ = memberAccess_ = memberProtected_ = varargs_ = false;
  expectConstant_ = state == Member::CONSTANTS;
  typeText_.clear();
  nameText_.clear();
  nameDims_ = 0;
}

MemberDeclaration& DeclarationReader::AddMember(MemberKind kind, std::int32_t owner,
                                                std::string_view name, std::uint32_t line,
                                                std::uint32_t column) {
  const TypeKind ownerKind = out_->types[owner].kind;
  MemberDeclaration& member = out_->members.emplace_back();
  member.name.assign(name);
  member.kind = kind;
  member.type = owner;
  member.line = line;
  member.column = column;
  member.isStatic = memberStatic_ || kind == MemberKind::ENUM_CONSTANT ||
                    (kind == MemberKind::FIELD &&
                     (ownerKind == TypeKind::INTERFACE || ownerKind == TypeKind::ANNOTATION));
  member.isPrivate = memberPrivate_;
  member.isProtected = memberProtected_;
  member.isPackage =
      !memberAccess_ && ownerKind != TypeKind::INTERFACE && ownerKind != TypeKind::ANNOTATION;
  return member;
}

void DeclarationReader::AddField(std::uint32_t dims) {
  MemberDeclaration& field =
      AddMember(MemberKind::FIELD, Top().type, nameText_, nameLine_, nameColumn_);
  field.valueType = fieldType_;
  for (; dims > 0; --dims) field.valueType += "[]";
}

void DeclarationReader::FinishParameter() {
  // A receiver parameter (`Foo this`, `Outer.this`) is none.
  if (!typeText_.empty() && !nameText_.empty() && nameText_ != "this" &&
      !nameText_.ends_with(".this")) {
    for (; nameDims_ > 0; --nameDims_) typeText_ += "[]";
    if (varargs_) typeText_ += "...";
    if (components_) {
      if (!IsSimpleName(nameText_)) return ClearParameter();
      AddMember(MemberKind::RECORD_COMPONENT, static_cast<std::int32_t>(out_->types.size() - 1),
                nameText_, nameLine_, nameColumn_)
          .valueType = typeText_;
    } else {
      out_->members.back().parameters.push_back(typeText_);
    }
  }
  ClearParameter();
}

void DeclarationReader::ClearParameter() {
  typeText_.clear();
  nameText_.clear();
  nameDims_ = 0;
  varargs_ = false;
}

void DeclarationReader::MemberWord(std::string_view word) {
  const bool dot = memberDots_ == 1;
  memberDots_ = 0;
  afterAnnotation_ = spacedAnnotation_ = false;
  if (annotationName_) {
    // `@ Foo`: the annotation's name.
    annotationName_ = false;
    afterAnnotation_ = spacedAnnotation_ = true;
    return;
  }
  switch (member_) {
    case Member::HEAD:
    case Member::PARAMETERS:
      if (memberParens_ > (member_ == Member::PARAMETERS ? 1 : 0) || memberAngles_ > 0) return;
      if (dot) {
        nameText_ += '.';
        nameText_ += word;
        return;
      }
      if (nameText_.empty() && typeText_.empty() && IsModifier(word)) {
        memberStatic_ |= word == "static";
        memberPrivate_ |= word == "private";
        memberProtected_ |= word == "protected";
        memberAccess_ |= word == "private" || word == "public" || word == "protected";
        return;
      }
      // A second name: the one before was its type.
      typeText_.swap(nameText_);
      nameText_.assign(word);
      nameLine_ = line_;
      nameColumn_ = tokenColumn_;
      nameDims_ = 0;
      return;
    case Member::AFTER_PARAMETERS:
      // An annotation element's default value, up to ';'.
      if (word == "default") member_ = Member::SKIP;
      dimensionsNext_ = false;
      return;
    case Member::NEXT_FIELD:
      if (memberParens_ > 0) return;
      nameText_.assign(word);
      nameLine_ = line_;
      nameColumn_ = tokenColumn_;
      AddField(0);
      member_ = Member::FIELD;
      return;
    case Member::MAYBE_FIELD:
      if (nameText_.empty() && !dot) {
        nameText_.assign(word);
        nameLine_ = line_;
        nameColumn_ = tokenColumn_;
        nameDims_ = 0;
        return;
      }
      member_ = Member::INITIALIZER;
      [[fallthrough]];
    case Member::INITIALIZER:
      newStage_ = word == "new" ? 1 : (newStage_ == 1 || (newStage_ == 2 && dot)) ? 2 : 0;
      return;
    case Member::CONSTANTS:
      if (memberParens_ == 0 && expectConstant_) {
        AddMember(MemberKind::ENUM_CONSTANT, Top().type, word, line_, tokenColumn_);
        expectConstant_ = false;
      }
      return;
    default:
      return;
  }
}

void DeclarationReader::MemberPunctuation(char c) {
  const bool annotated = afterAnnotation_;
  const bool spaced = spacedAnnotation_;
  const bool afterDot = memberDots_ == 1;
  afterAnnotation_ = spacedAnnotation_ = false;
  if (c == '.') {
    if (spaced) {
      // `@ a.b`: the annotation's name goes on.
      annotationName_ = true;
      return;
    }
    if (++memberDots_ == 2 && member_ == Member::PARAMETERS) varargs_ = true;
  } else {
    memberDots_ = 0;
  }
  if (c == ';') {
    if (components_) {
      // A record's header cut short: its components end with it.
      components_ = false;
      BeginMember(Member::SKIP);
      return;
    }
    if (memberParens_ == 0 && memberAngles_ == 0) {
      if (member_ == Member::HEAD && !typeText_.empty() && IsSimpleName(nameText_)) {
        fieldType_ = typeText_;
        AddField(0);
      } else if (member_ == Member::MAYBE_FIELD && !nameText_.empty()) {
        AddField(nameDims_);
      }
    }
    BeginMember(Member::HEAD);
    return;
  }
  switch (member_) {
    case Member::HEAD:
      if (memberParens_ > 0) {
        // An annotation's arguments.
        if (c == '(') ++memberParens_;
        if (c == ')') --memberParens_;
        return;
      }
      if (c == '(' && annotated) {
        memberParens_ = 1;
        return;
      }
      if (c == '@') {
        annotationName_ = true;
        return;
      }
      if (c == '<') {
        ++memberAngles_;
        return;
      }
      if (c == '>') {
        if (memberAngles_ > 0) --memberAngles_;
        return;
      }
      if (memberAngles_ > 0 || nameText_.empty()) return;
      if (c == '(') {
        if (!IsSimpleName(nameText_)) {
          member_ = Member::SKIP;  // `a.b(`: no declaration javac takes
          return;
        }
        MemberDeclaration& method =
            AddMember(typeText_.empty() ? MemberKind::CONSTRUCTOR : MemberKind::METHOD, Top().type,
                      nameText_, nameLine_, nameColumn_);
        method.valueType = typeText_;
        member_ = Member::PARAMETERS;
        memberParens_ = 1;
        typeText_.clear();
        nameText_.clear();
        nameDims_ = 0;
        varargs_ = false;
        return;
      }
      if (typeText_.empty()) {
        if (c == '[') nameText_ += "[]";
        return;
      }
      if (c != '[' && c != '=' && c != ',') return;
      if (!IsSimpleName(nameText_)) {
        member_ = Member::SKIP;  // `int a.b =`, the same
        return;
      }
      fieldType_ = typeText_;
      AddField(0);
      member_ = Member::FIELD;
      [[fallthrough]];
    case Member::FIELD:
      if (c == '[') {
        out_->members.back().valueType += "[]";
      } else if (c == '=') {
        member_ = Member::INITIALIZER;
        memberParens_ = memberAngles_ = newStage_ = 0;
      } else if (c == ',') {
        member_ = Member::NEXT_FIELD;
      }
      return;
    case Member::PARAMETERS:
      if (c == '(') {
        ++memberParens_;
        return;
      }
      if (c == ')') {
        if (--memberParens_ > 0) return;
        FinishParameter();
        if (components_) {
          components_ = false;
          member_ = Member::SKIP;
        } else {
          member_ = Member::AFTER_PARAMETERS;
          dimensionsNext_ = out_->members.back().kind == MemberKind::METHOD;
        }
        return;
      }
      if (memberParens_ > 1) return;  // an annotation's arguments
      if (c == '@') {
        annotationName_ = true;
      } else if (c == '<') {
        ++memberAngles_;
      } else if (c == '>') {
        if (memberAngles_ > 0) --memberAngles_;
      } else if (memberAngles_ > 0) {
      } else if (c == ',') {
        FinishParameter();
      } else if (c == '[') {
        if (!typeText_.empty()) {
          ++nameDims_;
        } else if (!nameText_.empty()) {
          nameText_ += "[]";
        }
      }
      return;
    case Member::AFTER_PARAMETERS:
      // `int m()[]`: dimensions of its type.
      if (c == '[' && dimensionsNext_) out_->members.back().valueType += "[]";
      dimensionsNext_ = dimensionsNext_ && (c == '[' || c == ']');
      return;
    case Member::MAYBE_FIELD:
      if (!nameText_.empty()) {
        if (c == '[') {
          ++nameDims_;
          return;
        }
        if (c == ']') return;
        if (c == '=' || c == ',') {
          AddField(nameDims_);
          member_ = c == '=' ? Member::INITIALIZER : Member::NEXT_FIELD;
          newStage_ = 0;
          return;
        }
      }
      member_ = Member::INITIALIZER;
      [[fallthrough]];
    case Member::INITIALIZER:
      InitializerPunctuation(c, afterDot);
      return;
    case Member::CONSTANTS:
      if (c == '(') {
        ++memberParens_;
      } else if (c == ')') {
        if (memberParens_ > 0) --memberParens_;
      } else if (c == ',' && memberParens_ == 0) {
        expectConstant_ = true;
      } else if (c == '@') {
        annotationName_ = true;
      }
      return;
    default:
      return;
  }
}

void DeclarationReader::InitializerPunctuation(char c, bool afterDot) {
  switch (c) {
    case '(':
      ++memberParens_;
      break;
    case ')':
      if (memberParens_ > 0) --memberParens_;
      break;
    case '<':
      // Type arguments after `new Name` or `.`; else a comparison.
      if (memberAngles_ > 0 || newStage_ == 2 || afterDot) ++memberAngles_;
      break;
    case '>':
      if (memberAngles_ > 0) --memberAngles_;
      break;
    case ',':
      if (memberParens_ == 0 && memberAngles_ == 0) {
        member_ = Member::MAYBE_FIELD;
        nameText_.clear();
        nameDims_ = 0;
      }
      break;
    default:
      break;
  }
  if (c != '.') newStage_ = 0;
}

void DeclarationReader::MemberOpenBrace() {
  if (memberParens_ > 0) return;  // an annotation's or constant's argument
  switch (member_) {
    case Member::HEAD: {
      // A record's compact constructor takes its components.
      const std::int32_t owner = Top().type;
      const TypeDeclaration& type = out_->types[owner];
      if (type.kind == TypeKind::RECORD && typeText_.empty() && nameText_ == type.name &&
          memberAngles_ == 0) {
        const std::size_t index = out_->members.size();
        AddMember(MemberKind::CONSTRUCTOR, owner, nameText_, nameLine_, nameColumn_);
        for (std::size_t k = 0; k < index; ++k) {
          const MemberDeclaration& component = out_->members[k];
          if (component.type == owner && component.kind == MemberKind::RECORD_COMPONENT) {
            out_->members[index].parameters.push_back(component.valueType);
          }
        }
      }
      member_ = Member::BLOCK;
      return;
    }
    case Member::MAYBE_FIELD:
      member_ = Member::INITIALIZER;
      return;
    case Member::INITIALIZER:
    case Member::CONSTANTS:
      return;
    default:
      member_ = Member::BLOCK;
      return;
  }
}

void DeclarationReader::MemberOther(bool annotation) {
  afterAnnotation_ = annotation;
  spacedAnnotation_ = false;
  annotationName_ = false;
  if (!annotation) memberDots_ = 0;
  if (member_ == Member::MAYBE_FIELD) member_ = Member::INITIALIZER;
  newStage_ = 0;
}

}  // namespace javapage
