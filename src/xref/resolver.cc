#include "xref/resolver.h"

#include <algorithm>

namespace javapage {

namespace {

bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

}  // namespace

bool IsObjectMethod(std::string_view name) {
  static constexpr std::string_view NAMES[] = {"clone",     "equals",   "finalize",
                                               "getClass",  "hashCode", "notify",
                                               "notifyAll", "toString", "wait"};
  return std::find(std::begin(NAMES), std::end(NAMES), name) != std::end(NAMES);
}

std::string_view LinkKindName(LinkKind kind) {
  switch (kind) {
    case LinkKind::TYPE:
      return "type";
    case LinkKind::FIELD:
      return "field";
    case LinkKind::ENUM_CONSTANT:
      return "enum_constant";
    case LinkKind::PARAMETER:
      return "parameter";
    case LinkKind::LOCAL:
      return "local";
    case LinkKind::METHOD:
      return "method";
    case LinkKind::CONSTRUCTOR:
      return "constructor";
  }
  return "type";
}

LinkResolver::Word LinkResolver::Classify(std::string_view w) {
  // By the first letter: most names are none of these words.
  if (w.size() < 2 || w.size() > 12 || w[0] < 'a' || w[0] > 'y') return Word::OTHER;
  static constexpr std::pair<std::string_view, Word> WORDS[] = {{"abstract", Word::MODIFIER},
                                                                {"boolean", Word::PRIMITIVE},
                                                                {"break", Word::BREAK},
                                                                {"byte", Word::PRIMITIVE},
                                                                {"case", Word::CASE},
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
                                                                {"switch", Word::SWITCH},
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
  docText_.clear();
  docPieces_.clear();
  docs_.clear();
  docOpen_ = false;
  docNames_.clear();
}

void LinkResolver::AddLine(std::string_view line) {
  ++line_;
  lineStart_ = text_.size();
  lineInComment_ = scanState_.inBlockComment;
  // Inside a block comment, a line with no '/' (nor a '\\' that could
  // start an escaped one) is comment whole.
  if (scanState_.inBlockComment && line.find('/') == std::string_view::npos &&
      line.find('\\') == std::string_view::npos) {
    if (docOpen_) AddDocPiece(line, 0);
    return;
  }
  text_ += line;
  lineText_ = line;
  ScanTokensModern(scanState_, line, *this);
}

void LinkResolver::Push(Kind kind, char mark, std::size_t offset, std::size_t size) {
  const Word word = kind == Kind::KEYWORD || kind == Kind::NAME
                        ? Classify(std::string_view(text_).substr(offset, size))
                        : Word::OTHER;
  toks_.push_back(Tok{line_, static_cast<std::uint32_t>(offset - lineStart_),
                      static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size),
                      static_cast<std::uint32_t>(size), kind, mark, word});
}

void LinkResolver::Add(Token kind, std::string_view text) {
  const std::size_t offset = lineStart_ + static_cast<std::size_t>(text.data() - lineText_.data());
  if (kind == Token::COMMENT) NoteComment(text, offset - lineStart_);
  if (kind == Token::COMMENT || text.find('\\') == std::string_view::npos) [[likely]] {
    AddAt(kind, text, offset);
    return;
  }
  // Written with a Unicode escape: read as the token javac reads, its bytes
  // kept after the line's; linked where it stands on the line, as written.
  const std::size_t first = toks_.size();
  const std::size_t at = text_.size();
  TranslateEscapes(text, text_);
  AddAt(kind, std::string_view(text_).substr(at), at);
  for (std::size_t k = first; k < toks_.size(); ++k) {
    toks_[k].column = static_cast<std::uint32_t>(offset - lineStart_);
    toks_[k].width = static_cast<std::uint32_t>(text.size());
  }
}

void LinkResolver::AddAt(Token kind, std::string_view text, std::size_t offset) {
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
  methods_.clear();
  localMembers_.clear();
  localSupers_.clear();
  localSuperIds_.clear();
  links_.clear();
  docLinks_.clear();
  docMembers_.clear();
  docParams_.clear();
  declaredParams_.clear();
  declParams_.clear();
  FindDeclarators();
  CollectTypeMembers();
  FindDocAnchors();
  Walk();
  ResolveDocMembers();
  if (!docLinks_.empty()) {
    // In order of line and column, among the code's.
    const auto middle = static_cast<std::ptrdiff_t>(links_.size());
    links_.insert(links_.end(), docLinks_.begin(), docLinks_.end());
    std::inplace_merge(links_.begin(), links_.begin() + middle, links_.end(),
                       [](const Link& a, const Link& b) {
                         return a.line != b.line ? a.line < b.line : a.column < b.column;
                       });
  }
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
  braceDepth_.assign(toks_.size(), 0);
  parenEnd_.assign(toks_.size(), static_cast<std::uint32_t>(toks_.size()));
  opened_.clear();
  parenOpen_.clear();
  int parens = 0;
  bool declaring = false;  // a declarator was read in this statement, at this depth
  for (std::size_t i = 0; i < toks_.size(); ++i) {
    const Tok& t = toks_[i];
    if (t.mark == ';' || t.mark == '{' || t.mark == '}') declaring = false;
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
          ((before == ']' || (before == '>' && ClosesTypeArguments(i - 1))) &&
           (after == '=' || after == ';' || after == ',' || after == ')' ||
            (after == ':' && !scope))) ||
          (declaring && members_ && before == ',' &&
           (after == '=' || after == ';' || after == ',' || after == '['));
      declaring = declaring || declared;
      if (declared) {
        declarators_.push_back(
            Declarator{static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(opened_.size())});
      }
      continue;
    }
    switch (t.mark) {
      case '{':
        opened_.emplace_back(static_cast<std::uint32_t>(i), parens);
        braceDepth_[i] = static_cast<std::uint32_t>(opened_.size());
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
        parenOpen_.push_back(static_cast<std::uint32_t>(i));
        break;
      case ')':
        if (parens > 0) --parens;
        if (!parenOpen_.empty()) {
          parenEnd_[parenOpen_.back()] = static_cast<std::uint32_t>(i);
          parenOpen_.pop_back();
        }
        break;
      default:
        break;
    }
  }
  parenOpen_.clear();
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
  std::vector<Variable> bindings;
  ShadowBindings(pendingVars_, bindings);
  vars_.resize(pendingVars_);
  vars_.insert(vars_.end(), bindings.begin(), bindings.end());
  typeVars_.resize(pendingTypeVars_);
}

void LinkResolver::ShadowBindings(std::size_t from, std::vector<Variable>& into) {
  for (std::size_t k = from; k < vars_.size(); ++k) {
    if (!vars_[k].binding) continue;
    Variable shadow = vars_[k];
    shadow.kind = LinkKind::TYPE;
    shadow.binding = false;
    into.push_back(shadow);
  }
}

void LinkResolver::AddVariable(std::size_t i) { AddVariable(i, VariableKind()); }

void LinkResolver::AddVariable(std::size_t i, LinkKind kind) {
  if (kind != LinkKind::PARAMETER) {
    declaring_ = true;
    declaringDepth_ = parenDepth_;
    declaringFrames_ = frames_.size();
  }
  Variable v{Text(toks_[i]), static_cast<std::uint32_t>(i), caseLabel_ ? LinkKind::TYPE : kind};
  v.binding = IsBinding(i);
  if (parenDepth_ > 0) {
    StartPending();
    vars_.push_back(v);
    return;
  }
  // A field: its body's list has it already.
  if (!frames_.empty() && frames_.back().typeBody) return;
  vars_.push_back(v);
}

LinkKind LinkResolver::VariableKind() const {
  if (parenDepth_ == 0 || parenOpen_.empty()) {
    // In an anonymous class's body, outside its methods: its field.
    return !frames_.empty() && frames_.back().classBody ? LinkKind::FIELD : LinkKind::LOCAL;
  }
  const std::size_t open = parenOpen_.back();
  const std::size_t close = parenEnd_[open];
  if (MarkAt(close + 1) == '-' && MarkAt(close + 2) == '>')
    return LinkKind::PARAMETER;  // a lambda's
  if (open == 0) return LinkKind::LOCAL;
  const Tok& before = toks_[open - 1];
  if (before.kind == Kind::KEYWORD) {
    return Text(before) == "catch" ? LinkKind::PARAMETER : LinkKind::LOCAL;  // for, try, if...
  }
  if (inHeader_ && headerType_ != NO_ID && table_.TypeOf(headerType_).kind == TypeKind::RECORD) {
    return LinkKind::FIELD;  // a record's component
  }
  // A method's or constructor's parameter list opens in a type body.
  if (before.kind == Kind::NAME && parenDepth_ == 1 && !frames_.empty() &&
      frames_.back().classBody) {
    return LinkKind::PARAMETER;
  }
  return LinkKind::LOCAL;  // a pattern's binding in an expression
}

void LinkResolver::Walk() {
  frames_.clear();
  shadows_.clear();
  parenOpen_.clear();
  caseLabel_ = false;
  declaring_ = false;
  switchOpen_ = 0;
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
  nextDoc_ = 0;

  for (std::size_t i = 0; i < toks_.size(); ++i) {
    const Tok& t = toks_[i];
    if (nextDoc_ < docs_.size()) ResolveDocsAt(i, false);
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
        case Word::CASE:
          caseLabel_ = true;
          break;
        case Word::SWITCH:
          if (members_) NoteSwitch(i);
          break;
        case Word::THIS:
          // `this(...)`: a constructor of the class around.
          if (members_ && MarkAt(i + 1) == '(' && (i == 0 || toks_[i - 1].mark != '.')) {
            const Method* m = FindMethod(i);
            if (m != nullptr) AddMemberLink(i, LinkKind::CONSTRUCTOR, m->token);
          }
          break;
        case Word::SUPER:
          // `super(...)`: a constructor of the superclass, when the source declares it.
          if (members_ && MarkAt(i + 1) == '(' && (i == 0 || toks_[i - 1].mark != '.')) {
            LinkSuperConstructor(i);
          }
          break;
        case Word::NEW:
          if (members_ && i >= 2 && toks_[i - 1].mark == ':' && toks_[i - 2].mark == ':') {
            LinkMethodReference(i);  // `Type::new`
          }
          afterNew_ = true;
          // `outer.new Inner()`: a member type of the receiver's type.
          if (i >= 2 && toks_[i - 1].mark == '.' && KindAt(i + 1) == Kind::NAME) {
            const TypeId owner = ReceiverType(i - 2);
            if (owner != NO_ID) {
              qualifiedAt_ = i + 1;
              qualifiedOwner_ = owner;
            }
          }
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
        caseLabel_ = false;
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
          f.shadowsBegin = static_cast<std::uint32_t>(shadows_.size());
          ShadowBindings(pendingVars_, shadows_);
          f.shadowsEnd = static_cast<std::uint32_t>(shadows_.size());
        } else {
          f.shadowsBegin = f.shadowsEnd = static_cast<std::uint32_t>(shadows_.size());
          f.vars = static_cast<std::uint32_t>(vars_.size());
          f.typeVars = static_cast<std::uint32_t>(typeVars_.size());
          f.locals = static_cast<std::uint32_t>(locals_.size());
        }
        f.classBody = body || ClassBodyAt(i);
        f.switchKind = SwitchKind::NONE;
        f.switchType = NO_ID;
        if (switchOpen_ == i) {
          f.switchKind = switchKind_;
          f.switchType = switchType_;
        }
        f.parens = static_cast<std::uint32_t>(parenOpen_.size());
        f.fieldsBegin = static_cast<std::uint32_t>(fields_.size());
        f.methodsBegin = static_cast<std::uint32_t>(methods_.size());
        if (body && members_) {
          const TypeMembers* m = MembersOf(headerType_);
          if (m != nullptr) {
            methods_.insert(methods_.end(), typeMethods_.begin() + m->methodsBegin,
                            typeMethods_.begin() + m->methodsEnd);
          }
        }
        f.methodsEnd = static_cast<std::uint32_t>(methods_.size());
        if (body) {
          // Record components are the record's fields; the fields declared
          // in the body are in scope all through it, before them too.
          for (std::size_t k = f.vars; k < vars_.size(); ++k) fields_.push_back(vars_[k]);
          const std::uint32_t depth = static_cast<std::uint32_t>(frames_.size() + 1);
          auto c = std::lower_bound(
              declarators_.begin(), declarators_.end(), i,
              [](const Declarator& d, std::size_t index) { return d.index < index; });
          for (; c != declarators_.end() && c->index < braceEnd_[i]; ++c) {
            if (c->depth == depth) {
              fields_.push_back(Variable{Text(toks_[c->index]), c->index, LinkKind::FIELD});
            }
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
        if (nextDoc_ < docs_.size()) ResolveDocsAt(i, true);
        break;
      }
      case '}':
        inThrows_ = false;
        if (!frames_.empty()) {
          const Frame& f = frames_.back();
          vars_.resize(std::min<std::size_t>(f.vars, vars_.size()));
          if (f.shadowsEnd <= shadows_.size()) {
            vars_.insert(vars_.end(), shadows_.begin() + f.shadowsBegin,
                         shadows_.begin() + f.shadowsEnd);
            shadows_.resize(f.shadowsBegin);
          }
          typeVars_.resize(std::min<std::size_t>(f.typeVars, typeVars_.size()));
          locals_.resize(std::min<std::size_t>(f.locals, locals_.size()));
          fields_.resize(std::min<std::size_t>(f.fieldsBegin, fields_.size()));
          methods_.resize(std::min<std::size_t>(f.methodsBegin, methods_.size()));
          parenOpen_.resize(std::min<std::size_t>(f.parens, parenOpen_.size()));
          parenDepth_ = f.parenDepth;
          frames_.pop_back();
        }
        pending_ = false;
        afterNew_ = false;
        break;
      case '[':
        afterNew_ = false;  // `new int[size]`: the size is an expression
        break;
      case '(':
        if (i > 0 && i - 1 < declaresMethod_.size() && declaresMethod_[i - 1]) {
          NoteDeclaredParameters(i - 1);
        }
        ++parenDepth_;
        parenOpen_.push_back(static_cast<std::uint32_t>(i));
        AddLambdaParameters(i);
        break;
      case ')':
        if (parenDepth_ > 0) --parenDepth_;
        if (!parenOpen_.empty() && (frames_.empty() || parenOpen_.size() > frames_.back().parens)) {
          parenOpen_.pop_back();
        }
        break;
      case ':':
        if (MarkAt(i + 1) != ':' && (i == 0 || toks_[i - 1].mark != ':')) caseLabel_ = false;
        break;
      case ';':
        inThrows_ = false;
        caseLabel_ = false;
        declaring_ = false;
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
        if (i > 0 && toks_[i - 1].mark == '-') caseLabel_ = false;  // `case A ->`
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
  links_.push_back(Link{t.line, t.column, t.width, id, true});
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
  if (before == ':' && i >= 2 && toks_[i - 2].mark == ':') {
    if (members_) LinkMethodReference(i);  // `Type::name`, `this::name`
    return i;
  }
  if (before == '.' && i >= 3 && toks_[i - 2].mark == '.' && toks_[i - 3].mark == '.') {
    AddVariable(i);  // `Type... name`
    return i;
  }
  if (before == '.') {
    // `Outer<A>.Inner`: a member of the type before the type arguments.
    if (i == qualifiedAt_) return Chain(i, true, false, qualifiedOwner_);
    // `this.name`, `this.name(...)`: a member of the class around.
    if (members_ && i >= 2 && toks_[i - 2].word == Word::THIS &&
        toks_[i - 2].kind == Kind::KEYWORD && (i < 3 || toks_[i - 3].mark != '.')) {
      if (after == '(') {
        const Method* m = FindMethod(i);
        if (m != nullptr) AddMemberLink(i, LinkKind::METHOD, m->token);
      } else {
        const Variable* v = FindField(w);
        if (v != nullptr) AddMemberLink(i, v->kind, v->token);
      }
    }
    return i;  // a member of an expression
  }
  if (beforeKind == Kind::KEYWORD && word == Word::NEW && i == qualifiedAt_) {
    return Chain(i, true, false, qualifiedOwner_);
  }
  if (beforeKind == Kind::KEYWORD) {
    if (word == Word::BREAK) return i;
    if (word == Word::PRIMITIVE || word == Word::VAR) {
      if (after != '(') AddVariable(i);
      return i;
    }
  }
  const bool typeContext = afterNew_ || inThrows_ || word == Word::EXTENDS ||
                           word == Word::IMPLEMENTS || word == Word::INSTANCEOF ||
                           word == Word::SUPER || word == Word::PERMITS;
  if (after == '(' && !afterNew_) {  // a method, called or declared
    // Not `Type.<T>name(...)`, whose name follows its type arguments.
    if (members_ && before != '>' && !(before == ':' && i >= 2 && toks_[i - 2].mark == ':')) {
      const bool declared = std::any_of(methods_.begin(), methods_.end(),
                                        [i](const Method& m) { return m.token == i; });
      const Method* m = declared ? nullptr : FindMethod(i);
      if (m != nullptr) AddMemberLink(i, LinkKind::METHOD, m->token);
    }
    return i;
  }
  if (after == '{' && !inHeader_ && !frames_.empty() && frames_.back().typeBody &&
      parenDepth_ == 0 &&
      (before == '{' || before == '}' || before == ';' || beforeKind == Kind::ANNOTATION ||
       before == ')' || (beforeKind == Kind::KEYWORD && word == Word::MODIFIER))) {
    return i;  // a record's compact constructor
  }
  const bool scope = after == ':' && MarkAt(i + 2) == ':';
  if (after == ':' && !scope && !typeContext) {  // a label, a case; or after `?`
    if (parenDepth_ > 0 && ((beforeKind == Kind::NAME && word != Word::CONTEXTUAL) ||
                            before == ']' || (before == '>' && ClosesTypeArguments(i - 1)))) {
      AddVariable(i);  // `for (Type name : ...)`
      return i;
    }
    if (members_ && caseLabel_) {
      LinkCaseLabel(i);
    } else if (members_ && before != '{' && before != '}' && before != ';' && before != ':') {
      const Variable* v = FindVariable(w);
      if (v != nullptr) AddMemberLink(i, v->kind, v->token);
    }
    return i;
  }
  if (after == '-' && MarkAt(i + 2) == '>') {  // a lambda's parameter
    if (members_ && caseLabel_) LinkCaseLabel(i);
    StartPending();
    vars_.push_back(Variable{w, static_cast<std::uint32_t>(i),
                             caseLabel_ ? LinkKind::TYPE : LinkKind::PARAMETER});
    return i;
  }
  // A declared name: after a type's last name, or after its '>' or ']'
  // (not the '>' of "->").
  const bool afterTypeName =
      beforeKind == Kind::NAME && word != Word::CONTEXTUAL && word != Word::PERMITS;
  const bool afterTypeEnd =
      (before == ']' || (before == '>' && ClosesTypeArguments(i - 1))) &&
      (after == '=' || after == ';' || after == ',' || after == ')' || (after == ':' && !scope));
  const bool anotherDeclarator = members_ && before == ',' && declaring_ &&
                                 parenDepth_ == declaringDepth_ &&
                                 frames_.size() == declaringFrames_ &&
                                 (after == '=' || after == ';' || after == ',' || after == '[');
  if ((afterTypeName && after != '.') || afterTypeEnd || anotherDeclarator) {
    AddVariable(i);
    return i;
  }
  if (!frames_.empty() && frames_.back().enumConstants && parenDepth_ == 0) {
    Frame& f = frames_.back();
    if (f.fieldsEnd == fields_.size()) {
      fields_.push_back(Variable{w, static_cast<std::uint32_t>(i), LinkKind::ENUM_CONSTANT});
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
                  mark == '~' || (mark == '!' && MarkAt(end + 3) != '=') ||
                  (next == Kind::KEYWORD && toks_[end + 2].word != Word::INSTANCEOF);
  }
  const bool constructor = afterNew_ && !annotation;
  if (!annotation) afterNew_ = false;
  // In type arguments (`Map<K, A>`) a name is a type's.
  const bool typeArgument = (before == '<' && OpensTypeArguments(i - 1)) ||
                            (before == ',' && (after == ',' || after == '>') &&
                             ListClosing(end + 1, true) == ListEnd::TYPE_ARGUMENTS);
  if (members_ && caseLabel_ && owner == NO_ID && !canonical && !annotation && end == i) {
    LinkCaseLabel(i);  // `case A, B`
  } else if (members_ && owner == NO_ID && !typeContext && !canonical && !annotation &&
             !typeArgument && !(before == ':' && i >= 2 && toks_[i - 2].mark == ':')) {
    // A name that can be a variable is one (JLS 6.5.2).
    const Variable* v = FindVariable(Text(toks_[i]));
    if (v != nullptr) {
      AddMemberLink(i, v->kind, v->token);
      // `variable.member`, the variable's type a type of the source.
      if (end > i && v->kind != LinkKind::TYPE) {
        const TypeId type = DeclaredType(*v);
        if (type != NO_ID) LinkMemberOf(type, i + 2);
      }
      return end;
    }
  }
  if (owner == NO_ID && !typeContext && !canonical && !annotation && end == i &&
      ((before == '(' && after == ',') || (before == ',' && (after == ',' || after == ')'))) &&
      ListClosing(end + 1, false) == ListEnd::ARGUMENTS) {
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
  // An import names types by their canonical names, member types where
  // they are declared; but a single static import's last name may be an
  // inherited member.
  const bool inheritedLast = canonical && i > 0 && Text(toks_[i - 1]) == "static" &&
                             !(MarkAt(end + 1) == '.' && MarkAt(end + 2) == '*');
  for (std::size_t k = i; k <= end; k += 2) {
    const Tok& part = toks_[k];
    const std::string_view name = Text(part);
    if (k > i || canonical) {
      const bool members = members_ && !typeContext && !canonical && !annotation;
      if (MarkAt(k + 1) == '(' && !constructor && !annotation) {
        if (members && type != NO_ID) LinkMemberOf(type, k);
        type = NO_ID;  // a method
        break;
      }
      if (type != NO_ID) {
        const TypeId owner = type;
        type = canonical && !(inheritedLast && k == end) ? table_.DeclaredMember(type, name)
                                                         : FindMember(type, name);
        if (type == NO_ID) {
          if (members) LinkMemberOf(owner, k);  // a field of the type
          break;
        }
      } else {
        // The unnamed package's types are in scope only of its own sources.
        if (package != 0 || table_.PackageOf(source_) == 0) type = table_.TopLevel(package, name);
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
    links_.push_back(Link{part.line, part.column, part.width, type, false});
  }
  if (type != NO_ID && after == '<') NoteQualifiedAfterArguments(end + 1, type);
  if (type != NO_ID && constructor) NoteAnonymousBody(end + 1, type);
  return end;
}

LinkResolver::ListEnd LinkResolver::ListClosing(std::size_t from, bool assignEnds) const {
  // What closes the list a name is in: ')' (arguments) or '>' (type
  // arguments), or neither before the statement ends.
  int parens = 0, angles = 0;
  for (std::size_t k = from; k < toks_.size(); ++k) {
    switch (toks_[k].mark) {
      case '(':
        ++parens;
        break;
      case ')':
        if (parens-- == 0) return ListEnd::ARGUMENTS;
        break;
      case '<':
        ++angles;
        break;
      case '>':
        if (angles-- == 0) return parens == 0 ? ListEnd::TYPE_ARGUMENTS : ListEnd::NONE;
        break;
      case '=':
        if (assignEnds) return ListEnd::NONE;
        break;
      case ';':
      case '{':
      case '}':
        return ListEnd::NONE;
      default:
        break;
    }
  }
  return ListEnd::NONE;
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
    } else if (!InTypeArgumentList(k)) {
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
    if (vars_[k].name == name) return true;
  }
  for (const Frame& f : frames_) {
    for (std::uint32_t k = f.fieldsBegin; k < f.fieldsEnd; ++k) {
      if (fields_[k].name == name) return true;
    }
  }
  return false;
}

TypeId LinkResolver::FindMember(TypeId owner, std::string_view name) const {
  return FindMemberType(LocalTypes{*this}, owner, name, table_.PackageOf(source_));
}

bool LinkResolver::InTypeArgumentList(std::size_t k) const {
  // What may stand between the angles of type arguments, the angles aside.
  const Tok& t = toks_[k];
  return t.kind == Kind::NAME || t.kind == Kind::ANNOTATION || t.mark == '.' || t.mark == ',' ||
         t.mark == '?' || t.mark == '[' || t.mark == ']' || t.mark == '@' || t.mark == '&' ||
         (t.kind == Kind::KEYWORD &&
          (t.word == Word::EXTENDS || t.word == Word::SUPER || t.word == Word::PRIMITIVE));
}

bool LinkResolver::OpensTypeArguments(std::size_t open) const {
  // The '<' at `open` has its '>' with only what type arguments hold between.
  int depth = 0;
  for (std::size_t k = open; k < toks_.size(); ++k) {
    const Tok& t = toks_[k];
    if (t.mark == '<') {
      ++depth;
    } else if (t.mark == '>') {
      if (--depth == 0) return true;
    } else if (!InTypeArgumentList(k)) {
      return false;
    }
  }
  return false;
}

bool LinkResolver::IsBinding(std::size_t name) const {
  // `instanceof Type name`: back over the type to the keyword.
  for (std::size_t k = name; k-- > 0 && name - k < 64;) {
    const Tok& t = toks_[k];
    if (t.kind == Kind::KEYWORD && t.word == Word::INSTANCEOF) return true;
    if (!(t.kind == Kind::NAME || t.kind == Kind::ANNOTATION || t.mark == '.' || t.mark == '<' ||
          t.mark == '>' || t.mark == ',' || t.mark == '?' || t.mark == '[' || t.mark == ']' ||
          t.mark == '@' || (t.kind == Kind::KEYWORD && t.word != Word::INSTANCEOF))) {
      return false;
    }
  }
  return false;
}

bool LinkResolver::ClosesTypeArguments(std::size_t close) const {
  // The '>' at `close` ends `Name<...>` with only what type arguments hold
  // between: not `a > b`, `x >> n` or "->".
  int depth = 0;
  for (std::size_t k = close + 1; k-- > 0;) {
    const Tok& t = toks_[k];
    if (t.mark == '>') {
      ++depth;
    } else if (t.mark == '<') {
      if (--depth == 0) return k > 0 && toks_[k - 1].kind == Kind::NAME;
    } else if (!InTypeArgumentList(k) || (t.mark == '&' && (k == 0 || toks_[k + 1].mark == '&' ||
                                                            toks_[k - 1].mark == '&'))) {
      return false;  // `a && b` is no bound
    }
    if (depth == 0) return false;
  }
  return false;
}

void LinkResolver::AddLambdaParameters(std::size_t open) {
  // `(a, b) ->`: names alone, their types left to be inferred.
  const std::size_t close = parenEnd_[open];
  if (close >= toks_.size() || close == open + 1 || MarkAt(close + 1) != '-' ||
      MarkAt(close + 2) != '>') {
    return;
  }
  for (std::size_t k = open + 1; k < close; k += 2) {
    if (toks_[k].kind != Kind::NAME || (k + 1 < close && toks_[k + 1].mark != ',')) return;
  }
  StartPending();
  for (std::size_t k = open + 1; k < close; k += 2) {
    vars_.push_back(Variable{Text(toks_[k]), static_cast<std::uint32_t>(k), LinkKind::PARAMETER});
  }
}

void LinkResolver::AddMemberLink(std::size_t i, LinkKind kind, std::uint32_t token) {
  // A name declared that is no variable, or the declaration itself.
  if (kind == LinkKind::TYPE || token == i) return;
  const Tok& t = toks_[i];
  links_.push_back(Link{t.line, t.column, t.width, NO_ID, false, kind, source_, toks_[token].line});
}

bool LinkResolver::Inherits(const Frame& frame, bool methods) const {
  // An anonymous class's supertype is no type the source declares.
  return !frame.typeBody || Inherits(frame.type, methods);
}

bool LinkResolver::Inherits(TypeId type, bool methods) const {
  // Whether the type may have members of its supertypes, which the source
  // does not show: a type with supertypes as written; for methods, also an
  // enum's or a record's implicit ones.
  const TypesTable::Type& t = table_.TypeOf(type);
  if (t.superCount > 0) return true;
  return methods && (t.kind == TypeKind::ENUM || t.kind == TypeKind::RECORD);
}

void LinkResolver::NoteSwitch(std::size_t i) {
  // `switch (name) {`: what its case labels name, by the variable's type:
  // an enum of the source, its constants; a primitive, constants in scope.
  if (MarkAt(i + 1) != '(' || KindAt(i + 2) != Kind::NAME || MarkAt(i + 3) != ')' ||
      MarkAt(i + 4) != '{') {
    return;
  }
  const Variable* v = FindVariable(Text(toks_[i + 2]));
  if (v == nullptr || v->kind == LinkKind::TYPE || v->token == 0) return;
  const Tok& type = toks_[v->token - 1];
  switchOpen_ = i + 4;
  switchType_ = NO_ID;
  switchKind_ = SwitchKind::NONE;
  if (type.kind == Kind::KEYWORD && type.word == Word::PRIMITIVE) {
    switchKind_ = SwitchKind::CONSTANTS;
    return;
  }
  const TypeId t = DeclaredType(*v);
  if (t != NO_ID && table_.TypeOf(t).kind == TypeKind::ENUM && MembersOf(t) != nullptr) {
    switchKind_ = SwitchKind::ENUM;
    switchType_ = t;
  }
}

void LinkResolver::LinkCaseLabel(std::size_t i) {
  if (frames_.empty()) return;
  const Frame& f = frames_.back();
  if (f.switchKind == SwitchKind::ENUM) {
    const TypeMembers* m = MembersOf(f.switchType);
    const std::string_view name = Text(toks_[i]);
    for (std::uint32_t k = m->fieldsBegin; k < m->fieldsEnd; ++k) {
      const Variable& c = typeFields_[k];
      if (c.name == name && c.kind == LinkKind::ENUM_CONSTANT) {
        AddMemberLink(i, c.kind, c.token);
        return;
      }
    }
  } else if (f.switchKind == SwitchKind::CONSTANTS) {
    const Variable* v = FindVariable(Text(toks_[i]));
    if (v != nullptr) AddMemberLink(i, v->kind, v->token);
  }
}

void LinkResolver::CollectTypeMembers() {
  // Each type the source declares, its body found after its name: its
  // fields, record components, enum constants, methods and constructors,
  // for `Type.member` and `variable.member` wherever they stand.
  typeMembers_.clear();
  typeFields_.clear();
  typeMethods_.clear();
  if (!members_) return;
  const TypeId first = table_.FirstType(source_);
  const std::uint32_t count = table_.TypeCountOf(source_);
  std::uint32_t next = 0;
  for (std::size_t i = 0; i + 1 < toks_.size(); ++i) {
    const Tok& t = toks_[i];
    if (t.kind != Kind::KEYWORD) continue;
    const bool declares =
        ((t.word == Word::CLASS || t.word == Word::INTERFACE || t.word == Word::ENUM) &&
         !(i > 0 && toks_[i - 1].mark == '.') &&
         (toks_[i + 1].kind == Kind::NAME || toks_[i + 1].kind == Kind::ANNOTATION)) ||
        (t.word == Word::RECORD && toks_[i + 1].kind == Kind::NAME &&
         (MarkAt(i + 2) == '(' || MarkAt(i + 2) == '<'));
    if (!declares) continue;
    const Tok& nameTok = toks_[i + 1];
    const std::string_view name = Text(nameTok);
    TypeId id = NO_ID;
    for (std::uint32_t k = next; k < count; ++k) {
      const TypeId candidate = first + static_cast<TypeId>(k);
      if (table_.TypeOf(candidate).line == nameTok.line && table_.Name(candidate) == name) {
        id = candidate;
        next = k + 1;
        break;
      }
    }
    if (id == NO_ID) continue;
    TypeMembers m{id,
                  static_cast<std::uint32_t>(typeFields_.size()),
                  0,
                  static_cast<std::uint32_t>(typeMethods_.size()),
                  0,
                  false,
                  MarkAt(i + 2) == '<' ? static_cast<std::uint32_t>(i + 2) : 0};
    std::size_t body = i + 2;
    std::size_t components = toks_.size();
    int angles = 0;
    for (; body < toks_.size() && toks_[body].mark != '{' && toks_[body].mark != ';'; ++body) {
      const Tok& h = toks_[body];
      if (h.mark == '(') {
        if (components == toks_.size()) components = body;
        body = parenEnd_[body];
      }
      if (h.mark == '<') ++angles;
      if (h.mark == '>') --angles;
      if (angles == 0 && h.kind == Kind::KEYWORD && h.word == Word::EXTENDS) m.extends = true;
    }
    if (body < toks_.size() && toks_[body].mark == '{') {
      const TypeKind kind = table_.TypeOf(id).kind;
      if (kind == TypeKind::RECORD && components < body) {
        for (std::size_t p = components + 1; p < parenEnd_[components]; ++p) {
          const char after = MarkAt(p + 1);
          if (toks_[p].kind == Kind::NAME && (after == ',' || after == ')') &&
              (toks_[p - 1].kind == Kind::NAME || toks_[p - 1].mark == '>' ||
               toks_[p - 1].mark == ']' || toks_[p - 1].kind == Kind::KEYWORD)) {
            typeFields_.push_back(
                Variable{Text(toks_[p]), static_cast<std::uint32_t>(p), LinkKind::FIELD});
          }
        }
      }
      const std::size_t end = std::min<std::size_t>(braceEnd_[body], toks_.size());
      if (kind == TypeKind::ENUM) {
        for (std::size_t k = body + 1; k < end && toks_[k].mark != ';'; ++k) {
          if (toks_[k].mark == '(') {
            k = parenEnd_[k];
          } else if (toks_[k].mark == '{') {
            k = braceEnd_[k];
          } else if (toks_[k].kind == Kind::NAME && toks_[k - 1].kind != Kind::ANNOTATION &&
                     toks_[k - 1].mark != '.') {
            typeFields_.push_back(
                Variable{Text(toks_[k]), static_cast<std::uint32_t>(k), LinkKind::ENUM_CONSTANT});
          }
        }
      }
      auto c =
          std::lower_bound(declarators_.begin(), declarators_.end(), body,
                           [](const Declarator& d, std::size_t index) { return d.index < index; });
      for (; c != declarators_.end() && c->index < end; ++c) {
        if (c->depth == braceDepth_[body]) {
          typeFields_.push_back(Variable{Text(toks_[c->index]), c->index, LinkKind::FIELD});
        }
      }
      FindMethods(body, name, typeMethods_);
    }
    m.fieldsEnd = static_cast<std::uint32_t>(typeFields_.size());
    m.methodsEnd = static_cast<std::uint32_t>(typeMethods_.size());
    typeMembers_.push_back(m);
  }
}

const LinkResolver::TypeMembers* LinkResolver::MembersOf(TypeId type) const {
  for (const TypeMembers& m : typeMembers_) {
    if (m.type == type) return &m;
  }
  return nullptr;
}

TypeId LinkResolver::DeclaredType(const Variable& v) const {
  // The type a variable is declared with, when it is a name the source's
  // scopes resolve (`Node<K,V> e`: Node); arrays and the rest: NO_ID.
  if (v.token == 0) return NO_ID;
  std::size_t t = v.token - 1;
  if (toks_[t].mark == '>') {
    int depth = 0;
    for (;; --t) {
      if (toks_[t].mark == '>') ++depth;
      if (toks_[t].mark == '<' && --depth == 0) break;
      if (t == 0 || toks_[t].mark == ';' || toks_[t].mark == '{' || toks_[t].mark == '}') {
        return NO_ID;
      }
    }
    if (t == 0) return NO_ID;
    --t;
  }
  if (toks_[t].kind != Kind::NAME || (t > 0 && toks_[t - 1].mark == '.')) return NO_ID;
  TypeId type = NO_ID;
  return FindType(Text(toks_[t]), type) == Found::TYPE ? type : NO_ID;
}

const LinkResolver::Method* LinkResolver::OnlyMethod(TypeId type, std::string_view name,
                                                     bool constructor) const {
  // The one method (or constructor) of that name the type declares, where
  // no supertype may add another: a reference needs no arity then.
  const TypeMembers* m = MembersOf(type);
  if (m == nullptr || (!constructor && (IsObjectMethod(name) || Inherits(type, true)))) {
    return nullptr;
  }
  const Method* found = nullptr;
  for (std::uint32_t k = m->methodsBegin; k < m->methodsEnd; ++k) {
    const Method& method = typeMethods_[k];
    if (method.constructor != constructor || (!constructor && method.name != name)) continue;
    if (found != nullptr) return nullptr;
    found = &method;
  }
  return found;
}

void LinkResolver::LinkMethodReference(std::size_t i) {
  // `Type::name` or `this::name`; `Type::new`.
  if (i < 3) return;
  const bool constructor = toks_[i].kind == Kind::KEYWORD;
  const std::size_t receiver = i - 3;
  TypeId type = NO_ID;
  if (toks_[receiver].kind == Kind::KEYWORD && toks_[receiver].word == Word::THIS) {
    if (constructor) return;
    type = ReceiverType(receiver);
  } else if (toks_[receiver].kind == Kind::NAME &&
             (receiver == 0 || toks_[receiver - 1].mark != '.')) {
    const Variable* v = FindVariable(Text(toks_[receiver]));
    if (v != nullptr || FindType(Text(toks_[receiver]), type) != Found::TYPE) return;
  }
  if (type == NO_ID) return;
  const Method* m = OnlyMethod(type, Text(toks_[i]), constructor);
  if (m != nullptr)
    AddMemberLink(i, constructor ? LinkKind::CONSTRUCTOR : LinkKind::METHOD, m->token);
}

void LinkResolver::LinkSuperConstructor(std::size_t i) {
  // The class around's superclass, as its first supertype written after
  // `extends`, when the source declares it: its one constructor of the
  // call's arity, none taking varargs.
  const Frame* body = nullptr;
  for (std::size_t f = frames_.size(); f-- > 0;) {
    if (frames_[f].classBody) {
      body = &frames_[f];
      break;
    }
  }
  if (body == nullptr || !body->typeBody) return;
  const TypesTable::Type& type = table_.TypeOf(body->type);
  const TypeMembers* own = MembersOf(body->type);
  if (type.kind != TypeKind::CLASS || type.superCount == 0 || own == nullptr || !own->extends) {
    return;
  }
  const TypeId super = ResolveDotted(table_.SupertypeName(body->type, 0));
  const TypeMembers* m = super == NO_ID ? nullptr : MembersOf(super);
  const int arity = Arity(i + 1);
  if (m == nullptr || arity < 0) return;
  const Method* found = nullptr;
  for (std::uint32_t k = m->methodsBegin; k < m->methodsEnd; ++k) {
    const Method& method = typeMethods_[k];
    if (!method.constructor) continue;
    if (method.varargs) return;
    if (method.arity == static_cast<std::uint32_t>(arity)) {
      if (found != nullptr) return;
      found = &method;
    }
  }
  if (found != nullptr) AddMemberLink(i, LinkKind::CONSTRUCTOR, found->token);
}

TypeId LinkResolver::ReceiverType(std::size_t k) const {
  // The type of the expression ending at `k`, where the source says it: a
  // variable of a declared type, `this`, or a cast `((Type) name)`.
  const Tok& t = toks_[k];
  if (k > 0 && toks_[k - 1].mark == '.') return NO_ID;
  if (t.kind == Kind::NAME) {
    const Variable* v = FindVariable(Text(t));
    return v == nullptr || v->kind == LinkKind::TYPE ? NO_ID : DeclaredType(*v);
  }
  if (t.kind == Kind::KEYWORD && t.word == Word::THIS) {
    for (std::size_t f = frames_.size(); f-- > 0;) {
      if (frames_[f].classBody) return frames_[f].typeBody ? frames_[f].type : NO_ID;
    }
    return NO_ID;
  }
  if (t.mark != ')' || k < 5) return NO_ID;
  // `( ( Type<...> ) name )`
  if (toks_[k - 1].kind != Kind::NAME || toks_[k - 2].mark != ')') return NO_ID;
  std::size_t open = k - 2;
  for (int depth = 0;; --open) {
    if (toks_[open].mark == ')') ++depth;
    if (toks_[open].mark == '(' && --depth == 0) break;
    if (open == 0) return NO_ID;
  }
  if (open == 0 || toks_[open - 1].mark != '(' || parenEnd_[open - 1] != k) return NO_ID;
  std::string dotted;
  for (std::size_t p = open + 1; p < k - 2 && toks_[p].mark != '<'; ++p) {
    if (toks_[p].kind != Kind::NAME && toks_[p].mark != '.') return NO_ID;
    dotted += Text(toks_[p]);
  }
  return dotted.empty() ? NO_ID : ResolveDotted(dotted);
}

void LinkResolver::LinkMemberOf(TypeId type, std::size_t k) {
  // A member of a type the source declares, by the same rules as a simple
  // name in its body; what its supertypes may hold leaves it unknown.
  const TypeMembers* m = MembersOf(type);
  if (m == nullptr) return;
  const std::string_view name = Text(toks_[k]);
  if (MarkAt(k + 1) != '(') {
    for (std::uint32_t f = m->fieldsBegin; f < m->fieldsEnd; ++f) {
      if (typeFields_[f].name == name) {
        AddMemberLink(k, typeFields_[f].kind, typeFields_[f].token);
        return;
      }
    }
    return;
  }
  const int arity = Arity(k + 1);
  if (arity < 0 || IsObjectMethod(name)) return;
  // No arguments: the type's own m() is the one (see FindMethod).
  if (Inherits(type, true) && !(arity == 0 && table_.TypeOf(type).kind == TypeKind::CLASS)) {
    return;
  }
  const Method* found = nullptr;
  for (std::uint32_t f = m->methodsBegin; f < m->methodsEnd; ++f) {
    const Method& method = typeMethods_[f];
    if (method.constructor || method.name != name) continue;
    if (method.varargs) return;
    if (method.arity == static_cast<std::uint32_t>(arity)) {
      if (found != nullptr) return;
      found = &method;
    }
  }
  if (found != nullptr) AddMemberLink(k, LinkKind::METHOD, found->token);
}

const LinkResolver::Variable* LinkResolver::FindVariable(std::string_view name) const {
  // Innermost first: each frame's own variables, then, of a class's body,
  // its fields; a class that may inherit a field of that name ends the
  // search unknown.
  std::size_t varsEnd = vars_.size();
  for (std::size_t f = frames_.size() + 1; f-- > 0;) {
    const std::size_t varsStart = f == 0 ? 0 : frames_[f - 1].vars;
    for (std::size_t k = varsEnd; k-- > varsStart;) {
      if (vars_[k].name == name) return &vars_[k];
    }
    varsEnd = std::min(varsEnd, varsStart);
    if (f == 0) break;
    const Frame& frame = frames_[f - 1];
    if (!frame.classBody) continue;
    for (std::uint32_t k = frame.fieldsBegin; k < frame.fieldsEnd; ++k) {
      if (fields_[k].name == name) return &fields_[k];
    }
    if (Inherits(frame, false)) return nullptr;
  }
  return nullptr;
}

const LinkResolver::Variable* LinkResolver::FindField(std::string_view name) const {
  for (std::size_t f = frames_.size(); f-- > 0;) {
    const Frame& frame = frames_[f];
    if (!frame.classBody) continue;
    if (!frame.typeBody) return nullptr;
    for (std::uint32_t k = frame.fieldsBegin; k < frame.fieldsEnd; ++k) {
      if (fields_[k].name == name) return &fields_[k];
    }
    return nullptr;
  }
  return nullptr;
}

const LinkResolver::Method* LinkResolver::FindMethod(std::size_t i) const {
  // The class around that has a method of that name (any arity), then its
  // one method of the call's arity when none of them takes varargs:
  // javac's first two phases, with no argument's type needed.
  const bool constructor = toks_[i].kind == Kind::KEYWORD;  // this(...)
  const std::string_view name = Text(toks_[i]);
  if (!constructor && IsObjectMethod(name)) return nullptr;
  const int arity = Arity(i + 1);
  if (arity < 0) return nullptr;
  const bool thisQualified = !constructor && i >= 2 && toks_[i - 1].mark == '.';
  for (std::size_t f = frames_.size(); f-- > 0;) {
    const Frame& frame = frames_[f];
    if (!frame.classBody) continue;
    if (constructor && (!frame.typeBody || table_.TypeOf(frame.type).kind == TypeKind::RECORD)) {
      return nullptr;
    }
    const Method* found = nullptr;
    bool any = false;
    for (std::uint32_t k = frame.methodsBegin; k < frame.methodsEnd; ++k) {
      const Method& m = methods_[k];
      if (m.constructor != constructor || (!constructor && m.name != name)) continue;
      any = true;
      if (m.varargs) return nullptr;
      if (m.arity == static_cast<std::uint32_t>(arity)) {
        if (found != nullptr) return nullptr;
        found = &m;
      }
    }
    if (constructor) return found;
    // With no arguments there is no overload to choose: a class's own m()
    // overrides or hides any m() it inherits.
    if (any && arity == 0 && frame.typeBody && table_.TypeOf(frame.type).kind == TypeKind::CLASS) {
      return found;
    }
    if (Inherits(frame, true)) return nullptr;
    if (any || thisQualified) return found;
  }
  return nullptr;
}

int LinkResolver::Arity(std::size_t open) const {
  // The arguments between `open` and its ')', by their commas; -1 where
  // a '<' or '>' leaves it unsure (type arguments or a comparison).
  if (MarkAt(open) != '(') return -1;
  const std::size_t close = parenEnd_[open];
  if (close >= toks_.size()) return -1;
  if (close == open + 1) return 0;
  int depth = 0, commas = 0;
  for (std::size_t k = open + 1; k < close; ++k) {
    switch (toks_[k].mark) {
      case '(':
      case '[':
      case '{':
        ++depth;
        break;
      case ')':
      case ']':
      case '}':
        --depth;
        break;
      case ',':
        if (depth == 0) ++commas;
        break;
      case '<':
        if (depth == 0) return -1;
        break;
      case '>':
        if (depth == 0 && toks_[k - 1].mark != '-') return -1;
        break;
      default:
        break;
    }
  }
  return commas + 1;
}

bool LinkResolver::ClassBodyAt(std::size_t open) const {
  // `new Foo<...>(...) {`, whether Foo resolves or not.
  if (open == 0 || toks_[open - 1].mark != ')') return false;
  std::size_t k = open - 1;
  for (int depth = 0;; --k) {
    if (toks_[k].mark == ')') ++depth;
    if (toks_[k].mark == '(' && --depth == 0) break;
    if (k == 0) return false;
  }
  for (int steps = 0; k-- > 0 && steps < 64; ++steps) {
    const Tok& t = toks_[k];
    if (t.kind == Kind::KEYWORD && t.word == Word::NEW) return true;
    const bool typePart =
        t.kind == Kind::NAME || t.kind == Kind::ANNOTATION || t.mark == '.' || t.mark == '<' ||
        t.mark == '>' || t.mark == ',' || t.mark == '?' || t.mark == '@' || t.mark == '[' ||
        t.mark == ']' ||
        (t.kind == Kind::KEYWORD && (t.word == Word::EXTENDS || t.word == Word::SUPER));
    if (!typePart) return false;
  }
  return false;
}

void LinkResolver::FindMethods(std::size_t open, std::string_view typeName,
                               std::vector<Method>& out) const {
  // The methods and constructors of the type body at `open`: a name and
  // its '(' at the body's own depth after a type (or, named as the type,
  // after modifiers), its ')' followed by a body, ';', throws or default.
  const std::size_t end = std::min<std::size_t>(braceEnd_[open], toks_.size());
  for (std::size_t k = open + 1; k < end; ++k) {
    const Tok& t = toks_[k];
    if (t.mark == '{') {
      k = braceEnd_[k];
      continue;
    }
    if (t.mark == '(') {
      k = parenEnd_[k];
      continue;
    }
    if (t.kind != Kind::NAME || MarkAt(k + 1) != '(') continue;
    const Tok& b = toks_[k - 1];
    const std::string_view name = Text(t);
    const bool method =
        (b.kind == Kind::NAME && b.word != Word::CONTEXTUAL && b.word != Word::PERMITS) ||
        (b.mark == '>' && name != typeName) || b.mark == ']' ||
        (b.kind == Kind::KEYWORD && (b.word == Word::PRIMITIVE || Text(b) == "void"));
    const bool constructor =
        !method && name == typeName &&
        (b.mark == '{' || b.mark == '}' || b.mark == ';' || b.mark == ')' || b.mark == '>' ||
         b.kind == Kind::ANNOTATION || (b.kind == Kind::KEYWORD && b.word == Word::MODIFIER));
    const std::size_t close = parenEnd_[k + 1];
    if ((!method && !constructor) || close >= end) continue;
    const Tok* next = close + 1 < toks_.size() ? &toks_[close + 1] : nullptr;
    const bool declared =
        next != nullptr &&
        (next->mark == '{' || next->mark == ';' ||
         (next->kind == Kind::KEYWORD && (next->word == Word::THROWS || Text(*next) == "default")));
    if (!declared) continue;
    std::uint32_t commas = 0;
    bool varargs = false;
    int parens = 0, angles = 0;
    for (std::size_t p = k + 2; p < close; ++p) {
      const char c = toks_[p].mark;
      if (c == '(') ++parens;
      if (c == ')') --parens;
      if (c == '<') ++angles;
      if (c == '>') --angles;
      if (c == ',' && parens == 0 && angles == 0) ++commas;
      if (c == '.' && MarkAt(p + 1) == '.' && MarkAt(p + 2) == '.') varargs = true;
    }
    out.push_back(Method{name, static_cast<std::uint32_t>(k), close == k + 2 ? 0 : commas + 1,
                         varargs, constructor});
    k = close;
  }
}

TypeId LinkResolver::ResolveDotted(std::string_view dotted) const {
  std::size_t dot = dotted.find('.');
  TypeId type = NO_ID;
  if (FindType(dotted.substr(0, dot), type) != Found::TYPE) {
    return dot == std::string_view::npos ? NO_ID
                                         : table_.FindCanonical(dotted, table_.PackageOf(source_));
  }
  while (dot != std::string_view::npos && type != NO_ID) {
    dotted.remove_prefix(dot + 1);
    dot = dotted.find('.');
    type = FindMember(type, dotted.substr(0, dot));
  }
  return type;
}

}  // namespace javapage
