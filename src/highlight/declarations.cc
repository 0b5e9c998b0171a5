#include "highlight/declarations.h"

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

void Declarations::Clear() {
  package.clear();
  imports.clear();
  types.clear();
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
}

void DeclarationReader::AddLine(std::string_view line) {
  ++line_;
  // Inside a block comment a line that can hold no end of it (no '/', and
  // no '\\' that could start an escaped one) is comment whole: most of a
  // documented source's lines, and nothing to read.
  if (scanState_.inBlockComment && line.find('/') == std::string_view::npos &&
      line.find('\\') == std::string_view::npos) {
    return;
  }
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
  } else if (frames_.empty() && word == "import") {
    statement_ = Statement::IMPORT;
    importStatic_ = false;
    importLine_ = line_;
  }
}

void DeclarationReader::Punctuation(char c) {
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
