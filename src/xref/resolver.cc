#include "xref/resolver.h"

#include <algorithm>

namespace javapage {

namespace {

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

}  // namespace

LinkResolver::Word LinkResolver::Classify(std::string_view w) {
  // By the first letter: most names are none of these words.
  if (w.size() < 2 || w.size() > 12 || w[0] < 'a' || w[0] > 'y') return Word::OTHER;
  static constexpr std::pair<std::string_view, Word> WORDS[] = {{"abstract", Word::MODIFIER},
                                                                {"boolean", Word::PRIMITIVE},
                                                                {"break", Word::BREAK},
                                                                {"byte", Word::PRIMITIVE},
                                                                {"char", Word::PRIMITIVE},
                                                                {"class", Word::CLASS},
                                                                {"continue", Word::BREAK},
                                                                {"default", Word::MODIFIER},
                                                                {"double", Word::PRIMITIVE},
                                                                {"enum", Word::ENUM},
                                                                {"exports", Word::CONTEXTUAL},
                                                                {"extends", Word::EXTENDS},
                                                                {"final", Word::MODIFIER},
                                                                {"float", Word::PRIMITIVE},
                                                                {"implements", Word::IMPLEMENTS},
                                                                {"import", Word::IMPORT},
                                                                {"instanceof", Word::INSTANCEOF},
                                                                {"int", Word::PRIMITIVE},
                                                                {"interface", Word::INTERFACE},
                                                                {"long", Word::PRIMITIVE},
                                                                {"module", Word::CONTEXTUAL},
                                                                {"native", Word::MODIFIER},
                                                                {"new", Word::NEW},
                                                                {"open", Word::CONTEXTUAL},
                                                                {"opens", Word::CONTEXTUAL},
                                                                {"package", Word::PACKAGE},
                                                                {"permits", Word::PERMITS},
                                                                {"private", Word::MODIFIER},
                                                                {"protected", Word::MODIFIER},
                                                                {"provides", Word::CONTEXTUAL},
                                                                {"public", Word::MODIFIER},
                                                                {"record", Word::RECORD},
                                                                {"requires", Word::CONTEXTUAL},
                                                                {"sealed", Word::CONTEXTUAL},
                                                                {"short", Word::PRIMITIVE},
                                                                {"static", Word::MODIFIER},
                                                                {"strictfp", Word::MODIFIER},
                                                                {"super", Word::SUPER},
                                                                {"synchronized", Word::MODIFIER},
                                                                {"this", Word::THIS},
                                                                {"throws", Word::THROWS},
                                                                {"to", Word::CONTEXTUAL},
                                                                {"transitive", Word::CONTEXTUAL},
                                                                {"uses", Word::CONTEXTUAL},
                                                                {"var", Word::VAR},
                                                                {"when", Word::CONTEXTUAL},
                                                                {"with", Word::CONTEXTUAL},
                                                                {"yield", Word::CONTEXTUAL}};
  // The words in order, so the ones of a first letter are a range.
  const auto* first = std::lower_bound(
      std::begin(WORDS), std::end(WORDS), w[0],
      [](const std::pair<std::string_view, Word>& e, char c) { return e.first[0] < c; });
  for (const auto* e = first; e != std::end(WORDS) && e->first[0] == w[0]; ++e) {
    if (e->first == w) return e->second;
  }
  return Word::OTHER;
}

void LinkResolver::Start(std::uint32_t source) {
  source_ = source;
  scanState_ = ModernScanState();
  text_.clear();
  toks_.clear();
  links_.clear();
  sourceScope_.clear();
  line_ = 0;
  cursor_ = 0;
}

void LinkResolver::AddLine(std::string_view line) {
  ++line_;
  lineStart_ = text_.size();
  // Inside a block comment, a line with no '/' (nor a '\\' that could
  // start an escaped one) is comment whole.
  if (scanState_.inBlockComment && line.find('/') == std::string_view::npos &&
      line.find('\\') == std::string_view::npos) {
    return;
  }
  text_ += line;
  ScanTokensModern(scanState_, std::string_view(text_).substr(lineStart_), *this);
}

void LinkResolver::Push(Kind kind, char mark, std::size_t offset, std::size_t size) {
  const Word word = kind == Kind::KEYWORD || kind == Kind::NAME
                        ? Classify(std::string_view(text_).substr(offset, size))
                        : Word::OTHER;
  toks_.push_back(Tok{line_, static_cast<std::uint32_t>(offset - lineStart_),
                      static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size), kind,
                      mark, word});
}

void LinkResolver::Add(Token kind, std::string_view text) {
  const std::size_t offset = static_cast<std::size_t>(text.data() - text_.data());
  switch (kind) {
    case Token::COMMENT:
      return;
    case Token::NAME: {
      // A name after '@', or after '.' in an annotation's name, is the
      // annotation's: `@ Foo` with a blank between.
      const char before = toks_.empty() ? '\0' : toks_.back().mark;
      const bool annotation = before == '@' || (before == '.' && toks_.size() >= 2 &&
                                                toks_[toks_.size() - 2].kind == Kind::ANNOTATION);
      Push(annotation ? Kind::ANNOTATION : Kind::NAME, '\0', offset, text.size());
      return;
    }
    case Token::KEYWORD:
      Push(Kind::KEYWORD, '\0', offset, text.size());
      return;
    case Token::ANNOTATION: {
      // '@', then its name's parts and dots.
      std::size_t k = 0;
      while (k < text.size()) {
        const auto c = static_cast<unsigned char>(text[k]);
        if (IsWordByte(c)) {
          std::size_t end = k;
          while (end < text.size() && IsWordByte(static_cast<unsigned char>(text[end]))) ++end;
          const std::string_view word = text.substr(k, end - k);
          Push(word == "interface" ? Kind::KEYWORD : Kind::ANNOTATION, '\0', offset + k, end - k);
          k = end;
        } else {
          if (c == '@' || c == '.') Push(Kind::MARK, static_cast<char>(c), offset + k, 1);
          ++k;
        }
      }
      return;
    }
    case Token::OPERATOR:
      Push(Kind::MARK, text[0], offset, 1);
      return;
    case Token::PLAIN:
      if (text.size() > 1 && text.front() == ' ' && text.back() == ' ' &&
          text.find_first_not_of(' ') == std::string_view::npos) {
        return;  // indentation
      }
      for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c != ' ' && c != '\t' && c != '\f' && c != '\r') Push(Kind::MARK, c, offset + k, 1);
      }
      return;
    default:
      Push(Kind::LITERAL, '\0', offset, text.size());
      return;
  }
}

const std::vector<Link>& LinkResolver::Resolve() {
  fields_.clear();
  localMembers_.clear();
  localSupers_.clear();
  localSuperIds_.clear();
  links_.clear();
  FindDeclarators();
  Walk();
  cursor_ = 0;
  return links_;
}

std::span<const Link> LinkResolver::LinksOnLine(std::uint32_t line) {
  while (cursor_ < links_.size() && links_[cursor_].line < line) ++cursor_;
  std::size_t end = cursor_;
  while (end < links_.size() && links_[end].line == line) ++end;
  return std::span<const Link>(links_.data() + cursor_, end - cursor_);
}

void LinkResolver::FindDeclarators() {
  // Brace by brace, the names declared outside parentheses, as Name tells
  // them: the fields among them are those at a type body's own depth.
  declarators_.clear();
  braceEnd_.assign(toks_.size(), 0);
  opened_.clear();
  int parens = 0;
  for (std::size_t i = 0; i < toks_.size(); ++i) {
    const Tok& t = toks_[i];
    if (t.kind == Kind::NAME) {
      if (parens > 0 || i == 0) continue;
      const Kind beforeKind = toks_[i - 1].kind;
      const char before = toks_[i - 1].mark;
      const char after = MarkAt(i + 1);
      if (after == '(' || after == '.') continue;
      const Word word = toks_[i - 1].word;
      const bool scope = after == ':' && MarkAt(i + 2) == ':';
      const bool declared =
          (beforeKind == Kind::NAME && word != Word::CONTEXTUAL && word != Word::PERMITS) ||
          (beforeKind == Kind::KEYWORD && (word == Word::PRIMITIVE || word == Word::VAR)) ||
          ((before == ']' || (before == '>' && !(i >= 2 && toks_[i - 2].mark == '-'))) &&
           (after == '=' || after == ';' || after == ',' || after == ')' ||
            (after == ':' && !scope)));
      if (declared) {
        declarators_.push_back(
            Declarator{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(opened_.size())});
      }
      continue;
    }
    switch (t.mark) {
      case '{':
        opened_.emplace_back(static_cast<std::uint32_t>(i), parens);
        parens = 0;
        break;
      case '}':
        if (!opened_.empty()) {
          braceEnd_[opened_.back().first] = static_cast<std::uint32_t>(i);
          parens = opened_.back().second;
          opened_.pop_back();
        }
        break;
      case '(':
        ++parens;
        break;
      case ')':
        if (parens > 0) --parens;
        break;
      default:
        break;
    }
  }
  for (const auto& [open, outer] : opened_)
    braceEnd_[open] = static_cast<std::uint32_t>(toks_.size());
}

void LinkResolver::StartPending() {
  if (pending_) return;
  pending_ = true;
  pendingVars_ = static_cast<std::uint32_t>(vars_.size());
  pendingTypeVars_ = static_cast<std::uint32_t>(typeVars_.size());
  pendingLocals_ = static_cast<std::uint32_t>(locals_.size());
}

void LinkResolver::DropPending() {
  if (!pending_) return;
  pending_ = false;
  vars_.resize(pendingVars_);
  typeVars_.resize(pendingTypeVars_);
}

void LinkResolver::AddVariable(std::string_view name) {
  if (parenDepth_ > 0) {
    StartPending();
    vars_.push_back(name);
    return;
  }
  // A field: its body's list has it already.
  if (!frames_.empty() && frames_.back().typeBody) return;
  vars_.push_back(name);
}

void LinkResolver::Walk() {
  frames_.clear();
  vars_.clear();
  typeVars_.clear();
  locals_.clear();
  pending_ = false;
  headerType_ = NO_ID;
  inHeader_ = false;
  parenDepth_ = 0;
  typeParamDepth_ = 0;
  expectTypeParam_ = false;
  classTypeParams_ = false;
  inThrows_ = false;
  qualifiedAt_ = 0;
  anonymousBodies_.clear();
  afterNew_ = false;
  statement_ = Statement::NONE;
  declared_ = 0;

  for (std::size_t i = 0; i < toks_.size(); ++i) {
    const Tok& t = toks_[i];
    if (t.kind == Kind::NAME || t.kind == Kind::ANNOTATION) {
      i = Name(i);
      continue;
    }
    if (t.kind == Kind::KEYWORD) {
      switch (t.word) {
        case Word::CLASS:
        case Word::INTERFACE:
        case Word::ENUM:
          if (i > 0 && toks_[i - 1].mark == '.') break;  // Foo.class
          if (KindAt(i + 1) == Kind::NAME || KindAt(i + 1) == Kind::ANNOTATION) {
            Declare(i + 1);
            ++i;
          }
          break;
        case Word::RECORD:
          if (KindAt(i + 1) == Kind::NAME && (MarkAt(i + 2) == '(' || MarkAt(i + 2) == '<')) {
            Declare(i + 1);
            ++i;
          }
          break;
        case Word::THROWS:
          inThrows_ = true;
          break;
        case Word::NEW:
          afterNew_ = true;
          break;
        case Word::IMPORT:
          if (frames_.empty()) statement_ = Statement::IMPORT;
          break;
        case Word::PACKAGE:
          if (frames_.empty()) statement_ = Statement::PACKAGE;
          break;
        default:
          break;
      }
      continue;
    }
    switch (t.mark) {
      case '{': {
        inThrows_ = false;
        Frame f;
        const bool body = headerType_ != NO_ID && parenDepth_ == 0;
        f.typeBody = body;
        f.type = body ? headerType_ : (frames_.empty() ? NO_ID : frames_.back().type);
        f.enumConstants = body && table_.TypeOf(headerType_).kind == TypeKind::ENUM;
        f.anonymousSuper = NO_ID;
        if (!anonymousBodies_.empty() && anonymousBodies_.back().first == i) {
          f.anonymousSuper = anonymousBodies_.back().second;
          anonymousBodies_.pop_back();
        }
        if (pending_) {
          f.vars = pendingVars_;
          f.typeVars = pendingTypeVars_;
          f.locals = pendingLocals_;
          pending_ = false;
        } else {
          f.vars = static_cast<std::uint32_t>(vars_.size());
          f.typeVars = static_cast<std::uint32_t>(typeVars_.size());
          f.locals = static_cast<std::uint32_t>(locals_.size());
        }
        f.fieldsBegin = static_cast<std::uint32_t>(fields_.size());
        if (body) {
          // Record components are the record's fields; the fields declared
          // in the body are in scope all through it, before them too.
          for (std::size_t k = f.vars; k < vars_.size(); ++k) fields_.push_back(vars_[k]);
          const std::uint32_t depth = static_cast<std::uint32_t>(frames_.size() + 1);
          auto c = std::lower_bound(
              declarators_.begin(), declarators_.end(), i,
              [](const Declarator& d, std::size_t index) { return d.index < index; });
          for (; c != declarators_.end() && c->index < braceEnd_[i]; ++c) {
            if (c->depth == depth) fields_.push_back(Text(toks_[c->index]));
          }
        }
        f.fieldsEnd = static_cast<std::uint32_t>(fields_.size());
        if (body) {
          headerType_ = NO_ID;
          inHeader_ = false;
        }
        f.parenDepth = parenDepth_;
        parenDepth_ = 0;
        frames_.push_back(f);
        afterNew_ = false;
        break;
      }
      case '}':
        inThrows_ = false;
        if (!frames_.empty()) {
          const Frame& f = frames_.back();
          vars_.resize(std::min<std::size_t>(f.vars, vars_.size()));
          typeVars_.resize(std::min<std::size_t>(f.typeVars, typeVars_.size()));
          locals_.resize(std::min<std::size_t>(f.locals, locals_.size()));
          fields_.resize(std::min<std::size_t>(f.fieldsBegin, fields_.size()));
          parenDepth_ = f.parenDepth;
          frames_.pop_back();
        }
        pending_ = false;
        afterNew_ = false;
        break;
      case '(':
        ++parenDepth_;
        break;
      case ')':
        if (parenDepth_ > 0) --parenDepth_;
        break;
      case ';':
        inThrows_ = false;
        if (parenDepth_ == 0) {
          DropPending();
          statement_ = Statement::NONE;
          typeParamDepth_ = 0;
          afterNew_ = false;
          if (!frames_.empty()) frames_.back().enumConstants = false;
        }
        break;
      case '<':
        if (typeParamDepth_ > 0) {
          ++typeParamDepth_;
        } else if (classTypeParams_) {
          classTypeParams_ = false;
          typeParamDepth_ = 1;
          typeParamOfMethod_ = false;
          expectTypeParam_ = true;
        } else if (!frames_.empty() && parenDepth_ == 0 && i > 0 && !inHeader_) {
          // A generic method's or constructor's type parameters: '<' after
          // a modifier, or starting a member of a type's body.
          const Tok& p = toks_[i - 1];
          const bool modifier = p.kind == Kind::KEYWORD && p.word == Word::MODIFIER;
          const bool memberStart =
              frames_.back().typeBody && (p.mark == '{' || p.mark == '}' || p.mark == ';' ||
                                          p.kind == Kind::ANNOTATION || p.mark == ')');
          if (modifier || memberStart) {
            StartPending();
            typeParamDepth_ = 1;
            typeParamOfMethod_ = true;
            expectTypeParam_ = true;
          }
        }
        break;
      case '>':
        if (typeParamDepth_ > 0) --typeParamDepth_;
        break;
      case ',':
        if (typeParamDepth_ == 1) expectTypeParam_ = true;
        break;
      default:
        break;
    }
  }
}

void LinkResolver::Declare(std::size_t i) {
  const Tok& t = toks_[i];
  const std::string_view name = Text(t);
  const TypeId first = table_.FirstType(source_);
  const std::uint32_t count = table_.TypeCountOf(source_);
  TypeId id = NO_ID;
  for (std::size_t k = declared_; k < count; ++k) {
    const TypeId candidate = first + static_cast<TypeId>(k);
    if (table_.TypeOf(candidate).line == t.line && table_.Name(candidate) == name) {
      id = candidate;
      declared_ = k + 1;
      break;
    }
  }
  if (id == NO_ID) return;
  links_.push_back(Link{t.line, t.column, t.size, id, true});
  const TypesTable::Type& type = table_.TypeOf(id);
  if (type.local) {
    const bool member = !frames_.empty() && frames_.back().typeBody && parenDepth_ == 0;
    if (member) {
      localMembers_.emplace_back(frames_.back().type, id);
    } else {
      locals_.emplace_back(name, id);
    }
    // A local type's supertypes, in the scope of its declaration.
    const auto start = static_cast<std::uint32_t>(localSuperIds_.size());
    for (std::uint32_t k = 0; k < type.superCount; ++k) {
      const TypeId s = ResolveDotted(table_.SupertypeName(id, k));
      if (s != NO_ID && s != id) localSuperIds_.push_back(s);
    }
    localSupers_.push_back(
        LocalSupertypes{id, start, static_cast<std::uint32_t>(localSuperIds_.size()) - start});
  }
  headerType_ = id;
  inHeader_ = true;
  StartPending();
  for (std::uint32_t k = 0; k < type.parameterCount; ++k) {
    typeVars_.push_back(table_.Parameter(id, k));
  }
  classTypeParams_ = MarkAt(i + 1) == '<';
}

std::size_t LinkResolver::Name(std::size_t i) {
  const Tok& t = toks_[i];
  const std::string_view w = Text(t);
  const Kind beforeKind = i > 0 ? toks_[i - 1].kind : Kind::NONE;
  const char before = i > 0 ? toks_[i - 1].mark : '\0';
  const Word word = i > 0 ? toks_[i - 1].word : Word::OTHER;
  const char after = MarkAt(i + 1);

  if (statement_ == Statement::PACKAGE) return i;
  if (statement_ == Statement::IMPORT) {
    if (w == "static" && beforeKind == Kind::KEYWORD) return i;
    return Chain(i, true, true, NO_ID);
  }
  // A type parameter's annotations come before its name.
  const bool annotation = t.kind == Kind::ANNOTATION || before == '@';
  if (annotation) return Chain(i, true, false, NO_ID);
  if (typeParamDepth_ == 1 && expectTypeParam_) {
    expectTypeParam_ = false;
    if (typeParamOfMethod_) typeVars_.push_back(w);
    return i;
  }
  expectTypeParam_ = false;
  if (before == '.') {
    // `Outer<A>.Inner`: a member of the type before the type arguments.
    if (i == qualifiedAt_) return Chain(i, true, false, qualifiedOwner_);
    return i;  // a member of an expression
  }
  if (beforeKind == Kind::KEYWORD) {
    if (word == Word::BREAK) return i;
    if (word == Word::PRIMITIVE || word == Word::VAR) {
      if (after != '(') AddVariable(w);
      return i;
    }
  }
  const bool typeContext = afterNew_ || inThrows_ || word == Word::EXTENDS ||
                           word == Word::IMPLEMENTS || word == Word::INSTANCEOF ||
                           word == Word::SUPER || word == Word::PERMITS;
  if (after == '(' && !afterNew_) return i;  // a method, called or declared
  if (after == '{' && !inHeader_ && !frames_.empty() && frames_.back().typeBody &&
      parenDepth_ == 0 &&
      (before == '{' || before == '}' || before == ';' || beforeKind == Kind::ANNOTATION ||
       before == ')' || (beforeKind == Kind::KEYWORD && word == Word::MODIFIER))) {
    return i;  // a record's compact constructor
  }
  const bool scope = after == ':' && MarkAt(i + 2) == ':';
  if (after == ':' && !scope && !typeContext) return i;  // a label, a case
  if (after == '-' && MarkAt(i + 2) == '>') {            // a lambda's parameter
    StartPending();
    vars_.push_back(w);
    return i;
  }
  // A declared name: after a type's last name, or after its '>' or ']'
  // (not the '>' of "->").
  const bool afterTypeName =
      beforeKind == Kind::NAME && word != Word::CONTEXTUAL && word != Word::PERMITS;
  const bool afterTypeEnd =
      (before == ']' || (before == '>' && !(i >= 2 && toks_[i - 2].mark == '-'))) &&
      (after == '=' || after == ';' || after == ',' || after == ')' || (after == ':' && !scope));
  if ((afterTypeName && after != '.') || afterTypeEnd) {
    AddVariable(w);
    return i;
  }
  if (!frames_.empty() && frames_.back().enumConstants && parenDepth_ == 0) {
    Frame& f = frames_.back();
    if (f.fieldsEnd == fields_.size()) {
      fields_.push_back(w);
      ++f.fieldsEnd;
    }
    return i;
  }
  return Chain(i, typeContext, false, NO_ID);
}

std::size_t LinkResolver::Chain(std::size_t i, bool typeContext, bool canonical, TypeId owner) {
  // The dotted name's parts.
  std::size_t end = i;
  const Kind kind = toks_[i].kind;
  while (MarkAt(end + 1) == '.' && KindAt(end + 2) == kind) end += 2;
  const char after = MarkAt(end + 1);
  const bool annotation = kind == Kind::ANNOTATION || (i > 0 && toks_[i - 1].mark == '@');
  if (!annotation && !canonical) {
    // What follows a type's name only: a declared name, `.class`, `.this`,
    // `.super`, `...`, `[]`.
    if (KindAt(end + 1) == Kind::NAME || (after == '[' && MarkAt(end + 2) == ']') ||
        (after == '.' && MarkAt(end + 2) == '.')) {
      typeContext = true;
    } else if (after == '.' && KindAt(end + 2) == Kind::KEYWORD) {
      const Word k = toks_[end + 2].word;
      typeContext = typeContext || k == Word::CLASS || k == Word::THIS || k == Word::SUPER;
    }
  }
  const char before = i > 0 ? toks_[i - 1].mark : '\0';
  if (!annotation && !canonical && end == i && before == '(' && after == ')') {
    // `(Foo) x`: a cast, when an operand follows.
    const Kind next = KindAt(end + 2);
    const char mark = MarkAt(end + 2);
    typeContext = typeContext || next == Kind::NAME || next == Kind::LITERAL || mark == '(' ||
                  mark == '~' || mark == '!' ||
                  (next == Kind::KEYWORD && toks_[end + 2].word != Word::INSTANCEOF);
  }
  const bool constructor = afterNew_ && !annotation;
  if (!annotation) afterNew_ = false;
  if (owner == NO_ID && !typeContext && !canonical && !annotation && end == i &&
      ((before == '(' && after == ',') || (before == ',' && (after == ',' || after == ')'))) &&
      InArguments(end + 1)) {
    return end;  // an argument: a variable, maybe imported
  }
  if (owner == NO_ID && !typeContext && !canonical && !annotation && end == i && after != '\0' &&
      std::string_view("=;+-*/%^!?}").find(after) != std::string_view::npos) {
    return end;  // a lone name in an expression: a variable, maybe imported
  }

  const std::string_view first = Text(toks_[i]);
  TypeId type = owner;
  PackageId package = NO_ID;
  if (owner != NO_ID) {
    type = FindMember(owner, first);
    if (type == NO_ID) return end;
  } else if (canonical) {
    package = 0;
  } else {
    // A variable comes first where an expression may stand; asked only of
    // a name that could be a type or package, most names being neither.
    if (!table_.MayNameType(first)) return end;
    const Found found = FindType(first, type);
    if (found == Found::SHADOWED) return end;
    if (found == Found::NONE) {
      if (end == i || table_.Subpackage(0, first) == NO_ID) return end;
      package = 0;
    }
    if (!typeContext && IsVariable(first)) return end;
  }
  for (std::size_t k = i; k <= end; k += 2) {
    const Tok& part = toks_[k];
    const std::string_view name = Text(part);
    if (k > i || canonical) {
      if (MarkAt(k + 1) == '(' && !constructor && !annotation) {
        type = NO_ID;  // a method
        break;
      }
      if (type != NO_ID) {
        type = FindMember(type, name);
        if (type == NO_ID) break;
      } else {
        type = table_.TopLevel(package, name);
        if (type == NO_ID) {
          package = table_.Subpackage(package, name);
          if (package == NO_ID) break;
          continue;
        }
      }
    } else if (type == NO_ID) {
      package = table_.Subpackage(0, name);
      if (package == NO_ID) break;
      continue;
    }
    links_.push_back(Link{part.line, part.column, part.size, type, false});
  }
  if (type != NO_ID && after == '<') NoteQualifiedAfterArguments(end + 1, type);
  if (type != NO_ID && constructor) NoteAnonymousBody(end + 1, type);
  return end;
}

bool LinkResolver::InArguments(std::size_t from) const {
  // Whether the list a name is in closes with ')' (arguments) rather than
  // '>' (type arguments).
  int parens = 0, angles = 0;
  for (std::size_t k = from; k < toks_.size(); ++k) {
    switch (toks_[k].mark) {
      case '(':
        ++parens;
        break;
      case ')':
        if (parens-- == 0) return true;
        break;
      case '<':
        ++angles;
        break;
      case '>':
        if (angles-- == 0) return false;
        break;
      case ';':
      case '{':
      case '}':
        return false;
      default:
        break;
    }
  }
  return false;
}

void LinkResolver::NoteAnonymousBody(std::size_t from, TypeId type) {
  // `new Foo<...>(...) {`: the body's '{', whose frame inherits Foo's members.
  std::size_t k = from;
  if (MarkAt(k) == '<') {
    for (int depth = 0; k < toks_.size(); ++k) {
      if (toks_[k].mark == '<') ++depth;
      if (toks_[k].mark == '>' && --depth == 0) break;
    }
    ++k;
  }
  if (MarkAt(k) != '(') return;
  for (int depth = 0; k < toks_.size(); ++k) {
    if (toks_[k].mark == '(') ++depth;
    if (toks_[k].mark == ')' && --depth == 0) break;
  }
  if (MarkAt(k + 1) == '{') anonymousBodies_.emplace_back(k + 1, type);
}

void LinkResolver::NoteQualifiedAfterArguments(std::size_t open, TypeId type) {
  // Only what type arguments hold may stand between the angles.
  int depth = 0;
  for (std::size_t k = open; k < toks_.size(); ++k) {
    const Kind kind = toks_[k].kind;
    const char c = toks_[k].mark;
    if (c == '<') {
      ++depth;
    } else if (c == '>') {
      if (--depth == 0) {
        if (MarkAt(k + 1) == '.' && KindAt(k + 2) == Kind::NAME) {
          qualifiedAt_ = k + 2;
          qualifiedOwner_ = type;
        }
        return;
      }
    } else if (kind != Kind::NAME && kind != Kind::ANNOTATION && c != '@' && c != '.' && c != ',' &&
               c != '?' && c != '&' && c != '[' && c != ']' &&
               !(kind == Kind::KEYWORD &&
                 (toks_[k].word == Word::EXTENDS || toks_[k].word == Word::SUPER ||
                  toks_[k].word == Word::PRIMITIVE))) {
      return;
    }
  }
}

// The scopes around a name, from the innermost: the frames open (level 0
// the innermost, with what a header not yet opened declares), each with the
// type variables and local types declared in it.
struct LinkResolver::FrameScopes {
  const LinkResolver& r;
  std::size_t Levels() const { return r.frames_.size() + 1; }
  // The frame index of `level`: the frame the level's names lie in is f - 1.
  std::size_t FrameOf(std::size_t level) const { return r.frames_.size() - level; }
  // The range of a list that a level declares: from its frame's start to
  // the start of the next frame in (or the list's end).
  template <typename Start>
  std::pair<std::size_t, std::size_t> Range(std::size_t level, std::size_t size,
                                            Start start) const {
    const std::size_t f = FrameOf(level);
    std::size_t end = size;
    for (std::size_t g = f + 1; g <= r.frames_.size(); ++g)
      end = std::min<std::size_t>(end, start(g - 1));
    const std::size_t begin = f == 0 ? 0 : static_cast<std::size_t>(start(f - 1));
    return {std::min(begin, end), end};
  }
  bool IsTypeVariable(std::size_t level, std::string_view name) const {
    const auto [begin, end] =
        Range(level, r.typeVars_.size(), [this](std::size_t f) { return r.frames_[f].typeVars; });
    for (std::size_t k = end; k-- > begin;) {
      if (r.typeVars_[k] == name) return true;
    }
    return false;
  }
  TypeId LocalType(std::size_t level, std::string_view name) const {
    const auto [begin, end] =
        Range(level, r.locals_.size(), [this](std::size_t f) { return r.frames_[f].locals; });
    for (std::size_t k = end; k-- > begin;) {
      if (r.locals_[k].first == name) return r.locals_[k].second;
    }
    return NO_ID;
  }
  TypeId MemberType(std::size_t level, std::string_view name) const {
    if (level == 0 && r.inHeader_ && r.parenDepth_ > 0 && r.headerType_ != NO_ID &&
        r.table_.TypeOf(r.headerType_).kind == TypeKind::RECORD) {
      // A record's components are declared in the record's own scope.
      const TypeId m = r.FindMember(r.headerType_, name);
      if (m != NO_ID) return m;
    }
    const std::size_t f = FrameOf(level);
    if (f == 0) return NO_ID;
    const Frame& frame = r.frames_[f - 1];
    if (!frame.typeBody && frame.anonymousSuper == NO_ID) return NO_ID;
    const TypeId m = r.FindMember(frame.typeBody ? frame.type : frame.anonymousSuper, name);
    // An anonymous class inherits its supertype's members, not all of them.
    if (m != NO_ID && (frame.typeBody || r.table_.TypeOf(m).local ||
                       InheritedInto(r.table_.TypeOf(m), r.table_.PackageOf(r.source_), 1))) {
      return m;
    }
    return NO_ID;
  }
  TypeId GlobalType(std::string_view name) const {
    // The source's own scope is the same for all its names: asked once each.
    const auto known = r.sourceScope_.find(name);
    if (known != r.sourceScope_.end()) return known->second;
    const TypeId found = FindGlobalType(r.table_, r.source_, name);
    r.sourceScope_.emplace(name, found);
    return found;
  }
};

// The member types for FindMemberType: the table's, and the members and
// supertypes of the source's local types as the walk has found them.
struct LinkResolver::LocalTypes {
  const LinkResolver& r;
  TypeId Declared(TypeId owner, std::string_view name) const {
    if (!r.table_.TypeOf(owner).local) return r.table_.DeclaredMember(owner, name);
    for (const auto& [o, m] : r.localMembers_) {
      if (o == owner && r.table_.Name(m) == name) return m;
    }
    return NO_ID;
  }
  std::span<const TypeId> Supertypes(TypeId owner) const {
    if (!r.table_.TypeOf(owner).local) return r.table_.Supertypes(owner);
    for (const LocalSupertypes& s : r.localSupers_) {
      if (s.owner == owner)
        return std::span<const TypeId>(r.localSuperIds_).subspan(s.start, s.count);
    }
    return {};
  }
  bool MayHave(TypeId owner, std::string_view name) const {
    return r.table_.TypeOf(owner).local || r.table_.MayHaveMember(owner, name);
  }
  const TypesTable::Type& TypeOf(TypeId type) const { return r.table_.TypeOf(type); }
};

Found LinkResolver::FindType(std::string_view name, TypeId& out) const {
  return javapage::FindType(FrameScopes{*this}, name, out);
}

bool LinkResolver::IsVariable(std::string_view name) const {
  for (std::size_t k = vars_.size(); k-- > 0;) {
    if (vars_[k] == name) return true;
  }
  for (const Frame& f : frames_) {
    for (std::uint32_t k = f.fieldsBegin; k < f.fieldsEnd; ++k) {
      if (fields_[k] == name) return true;
    }
  }
  return false;
}

TypeId LinkResolver::FindMember(TypeId owner, std::string_view name) const {
  return FindMemberType(LocalTypes{*this}, owner, name, table_.PackageOf(source_));
}

TypeId LinkResolver::ResolveDotted(std::string_view dotted) const {
  std::size_t dot = dotted.find('.');
  TypeId type = NO_ID;
  if (FindType(dotted.substr(0, dot), type) != Found::TYPE) {
    return dot == std::string_view::npos ? NO_ID : table_.FindCanonical(dotted);
  }
  while (dot != std::string_view::npos && type != NO_ID) {
    dotted.remove_prefix(dot + 1);
    dot = dotted.find('.');
    type = FindMember(type, dotted.substr(0, dot));
  }
  return type;
}

}  // namespace javapage
