#include "xref/resolver.h"

#include <algorithm>

namespace javapage {

namespace {

// Bytes from 0x80 up count as part of a word, so a name with non-ASCII letters is not cut inside
// an encoded character.
bool IsWordByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c >= 0x80;
}

// Searches of members through the supertypes a source declares go at
// most this deep: a cycle in code javac rejects ends here.
constexpr int MAX_SOURCE_SUPERTYPES = 16;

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
  tableFields_.clear();
  tableMethods_.clear();
  object_ = JavaLangType("Object");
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
  parenStart_.assign(toks_.size(), static_cast<std::uint32_t>(toks_.size()));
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
          parenStart_[i] = parenOpen_.back();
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

// Notes how high the stacks are before a header's names go on, so that the '{' to come can count
// those names as its own. A second call changes nothing: with 5 variables in scope, `void f(int a,
// int b) {` notes 5 at `a` and keeps it at `b`, and the body's '}' cuts back to 5.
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
            const Method* m = nullptr;
            if (!frames_.empty() && frames_.back().classBody) {
              // not in a constructor's body: no call of one
            } else {
              for (std::size_t f = frames_.size(); f-- > 0;) {
                if (!frames_[f].classBody) continue;
                if (frames_[f].typeBody) {
                  ChooseMethod(frames_[f].type, {}, i + 1, m, true);
                }
                break;
              }
            }
            if (m != nullptr) LinkMethod(i, LinkKind::CONSTRUCTOR, *m);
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
        // An enum constant's body is an anonymous class's, whatever it inherits.
        const bool constantBody = !body && !frames_.empty() && frames_.back().enumConstants &&
                                  parenDepth_ == 0 && i > 0 &&
                                  (toks_[i - 1].kind == Kind::NAME || toks_[i - 1].mark == ')');
        f.classBody = body || constantBody || ClassBodyAt(i);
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
        if (m != nullptr) LinkMethod(i, LinkKind::METHOD, *m);
      } else {
        const Variable* v = FindField(w);
        if (v != nullptr) LinkVariable(i, *v);
      }
    }
    // A member of an expression's value: a call's, a field's, an element's.
    if (members_ && i >= 2 &&
        (toks_[i - 2].mark == ')' || toks_[i - 2].mark == ']' ||
         toks_[i - 2].kind == Kind::LITERAL ||
         (toks_[i - 2].kind == Kind::NAME && i >= 3 && toks_[i - 3].mark == '.'))) {
      const TypeId type = ReceiverBefore(i);
      if (type != NO_ID) LinkMemberOf(type, i);
      return i;
    }
    // `Outer.this.name`: a member of the enclosing class named.
    if (members_ && i >= 5 && toks_[i - 2].word == Word::THIS &&
        toks_[i - 2].kind == Kind::KEYWORD && toks_[i - 3].mark == '.' &&
        toks_[i - 4].kind == Kind::NAME && toks_[i - 5].mark != '.') {
      TypeId type = NO_ID;
      if (FindType(Text(toks_[i - 4]), type) == Found::TYPE && Encloses(type)) {
        LinkMemberOf(type, i);
      }
      return i;
    }
    // `super.name`, `super.name(...)`: a member of the superclass.
    if (members_ && i >= 2 && toks_[i - 2].word == Word::SUPER &&
        toks_[i - 2].kind == Kind::KEYWORD && (i < 3 || toks_[i - 3].mark != '.')) {
      const TypeId super = Superclass();
      if (super != NO_ID) LinkMemberOf(super, i);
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
  if (members_ && after == '=' && MarkAt(i + 2) != '=' && (before == '(' || before == ',') &&
      !parenOpen_.empty()) {
    // `@Annotation(element = ...)`: a method of the annotation type.
    const std::size_t open = parenOpen_.back();
    if (open > 0 && toks_[open - 1].kind == Kind::ANNOTATION) {
      LinkAnnotationElement(open, i);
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
      if (m != nullptr) LinkMethod(i, LinkKind::METHOD, *m);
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
      if (v != nullptr) LinkVariable(i, *v);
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
      LinkVariable(i, *v);
      // `variable.member`, the variable's type a type of the source.
      if (end > i && v->kind != LinkKind::TYPE) {
        const TypeId type = DeclaredType(*v);
        if (type != NO_ID) LinkSelectors(type, i + 2, end);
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
          if (members) LinkSelectors(owner, k, end);  // a field of the type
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
    // Its key outlives the name asked, which may be a part of a text built for one lookup.
    r.sourceScope_.emplace(r.Lasting(name), found);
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

void LinkResolver::LinkVariable(std::size_t i, const Variable& v) {
  if (v.member == NO_MEMBER) {
    AddMemberLink(i, v.kind, v.token);
    return;
  }
  const Tok& t = toks_[i];
  links_.push_back(Link{t.line, t.column, t.width, NO_ID, false, v.kind,
                        table_.MemberSource(v.member), table_.MemberOf(v.member).line});
}

void LinkResolver::LinkMethod(std::size_t i, LinkKind kind, const Method& m) {
  if (m.member == NO_MEMBER) {
    AddMemberLink(i, kind, m.token);
    return;
  }
  const Tok& t = toks_[i];
  links_.push_back(Link{t.line, t.column, t.width, NO_ID, false, kind,
                        table_.MemberSource(m.member), table_.MemberOf(m.member).line});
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
  // `switch (expression) {`: what its case labels name, by the
  // expression's type: an enum, its constants; else constants in scope.
  if (MarkAt(i + 1) != '(') return;
  const std::size_t close = parenEnd_[i + 1];
  if (close >= toks_.size() || MarkAt(close + 1) != '{') return;
  const ValueType type = ExpressionType(i + 2, close);
  if (type.kind == ValueType::Kind::UNKNOWN || type.dims > 0) return;
  switchOpen_ = close + 1;
  switchType_ = NO_ID;
  switchKind_ = SwitchKind::CONSTANTS;
  if (type.kind == ValueType::Kind::TYPE && table_.TypeOf(type.type).kind == TypeKind::ENUM) {
    switchKind_ = SwitchKind::ENUM;
    switchType_ = type.type;
  }
}

void LinkResolver::LinkCaseLabel(std::size_t i) {
  if (frames_.empty()) return;
  const Frame& f = frames_.back();
  if (f.switchKind == SwitchKind::ENUM) {
    const Variable* c = nullptr;
    if (FieldIn(f.switchType, Text(toks_[i]), 0, c) == Search::FOUND &&
        c->kind == LinkKind::ENUM_CONSTANT) {
      LinkVariable(i, *c);
    }
  } else if (f.switchKind == SwitchKind::CONSTANTS) {
    const Variable* v = FindVariable(Text(toks_[i]));
    if (v != nullptr) LinkVariable(i, *v);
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
  // The type a variable is declared with, when it is a type of the table
  // (`Node<K,V> e`: Node); arrays and the rest: NO_ID.
  const ValueType type = VariableType(v);
  return type.kind == ValueType::Kind::TYPE && type.dims == 0 ? type.type : NO_ID;
}

const LinkResolver::Method* LinkResolver::OnlyMethod(TypeId type, std::string_view name,
                                                     bool constructor) const {
  // The one method (or constructor) of that name among the type's members,
  // its own and inherited: a reference needs no arguments then.
  std::vector<Candidate> all;
  if (constructor ? !ConstructorsOf(type, all) : !MethodsIn(type, name, 0, all)) return nullptr;
  std::vector<const Candidate*> members;
  if (!Overriders(all, members) || members.size() != 1) return nullptr;
  const Candidate& c = *members.front();
  if (!Accessible(c)) return nullptr;
  if (c.depth > 0 &&
      (c.method->member == NO_MEMBER ? IsPrivate(c.method->token)
                                     : table_.MemberOf(c.method->member).isPrivate)) {
    return nullptr;
  }
  return c.method;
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
    if (v != nullptr) {
      if (constructor || v->kind == LinkKind::TYPE) return;
      type = DeclaredType(*v);  // `variable::name`
    } else if (FindType(Text(toks_[receiver]), type) != Found::TYPE) {
      return;
    }
  }
  if (type == NO_ID) return;
  const Method* m = OnlyMethod(type, Text(toks_[i]), constructor);
  if (m != nullptr) LinkMethod(i, constructor ? LinkKind::CONSTRUCTOR : LinkKind::METHOD, *m);
}

bool LinkResolver::Encloses(TypeId type) const {
  for (const Frame& f : frames_) {
    if (f.typeBody && f.type == type) return true;
  }
  return false;
}

void LinkResolver::LinkAnnotationElement(std::size_t open, std::size_t i) {
  // The annotation's name, back from its last part to the '@'.
  std::string dotted;
  std::size_t k = open - 1;
  while (k >= 2 && toks_[k - 1].mark == '.' && toks_[k - 2].kind == Kind::ANNOTATION) k -= 2;
  for (std::size_t p = k; p < open; ++p) dotted += Text(toks_[p]);
  const TypeId type = ResolveDotted(dotted);
  if (type == NO_ID || table_.TypeOf(type).kind != TypeKind::ANNOTATION) return;
  const std::string_view name = Text(toks_[i]);
  if (table_.TypeOf(type).source == source_) {
    const TypeMembers* m = MembersOf(type);
    if (m == nullptr) return;
    for (std::uint32_t f = m->methodsBegin; f < m->methodsEnd; ++f) {
      const Method& method = typeMethods_[f];
      if (!method.constructor && method.name == name && method.arity == 0) {
        LinkMethod(i, LinkKind::METHOD, method);
        return;
      }
    }
    return;
  }
  for (const MemberId id : table_.FindMembers(type, name)) {
    if (table_.MemberOf(id).kind == MemberKind::METHOD) {
      LinkMethod(i, LinkKind::METHOD, *TableMethod(id));
      return;
    }
  }
}

TypeId LinkResolver::Superclass() const {
  // The class around's superclass: the supertype of the table that is a
  // class, when the table resolves all it names; java.lang.Object when
  // none is a class.
  const Frame* body = nullptr;
  for (std::size_t f = frames_.size(); f-- > 0;) {
    if (frames_[f].classBody) {
      body = &frames_[f];
      break;
    }
  }
  if (body == nullptr || !body->typeBody) return NO_ID;
  const TypesTable::Type& type = table_.TypeOf(body->type);
  if (type.kind != TypeKind::CLASS) return NO_ID;
  const std::span<const TypeId> supers = LocalTypes{*this}.Supertypes(body->type);
  if (supers.size() != type.superCount) return NO_ID;
  for (const TypeId s : supers) {
    if (table_.TypeOf(s).kind == TypeKind::CLASS) return s;
  }
  return body->type == object_ ? NO_ID : object_;
}

void LinkResolver::LinkSuperConstructor(std::size_t i) {
  // A constructor of the superclass, chosen as a method is.
  const TypeId super = Superclass();
  const Method* found = nullptr;
  if (super != NO_ID && ChooseMethod(super, {}, i + 1, found, true) == Search::FOUND) {
    LinkMethod(i, LinkKind::CONSTRUCTOR, *found);
  }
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
  if (m == nullptr && (table_.TypeOf(type).source == source_ || table_.TypeOf(type).local)) return;
  const std::string_view name = Text(toks_[k]);
  if (MarkAt(k + 1) != '(') {
    const Variable* field = nullptr;
    if (FieldIn(type, name, 0, field) == Search::FOUND) LinkVariable(k, *field);
    return;
  }
  const int arity = Arity(k + 1);
  if (arity < 0 || (IsObjectMethod(name) && object_ == NO_ID)) return;
  // No arguments: the type's own m() is the one (see FindMethod).
  if (arity == 0 && table_.TypeOf(type).kind == TypeKind::CLASS && m != nullptr) {
    const Method* own = nullptr;
    for (std::uint32_t f = m->methodsBegin; f < m->methodsEnd; ++f) {
      const Method& method = typeMethods_[f];
      if (method.constructor || method.name != name) continue;
      if (method.varargs) return;
      if (method.arity == 0) own = &method;
    }
    if (own != nullptr) {
      AddMemberLink(k, LinkKind::METHOD, own->token);
      return;
    }
  }
  const Method* found = nullptr;
  if (ChooseMethod(type, name, k + 1, found) == Search::FOUND) {
    LinkMethod(k, LinkKind::METHOD, *found);
  }
}

void LinkResolver::LinkSelectors(TypeId type, std::size_t k, std::size_t end) {
  // `x.a.b.c`: each part a member of the type before it, a field's type
  // the next part's.
  for (; k <= end && type != NO_ID; k += 2) {
    if (MarkAt(k + 1) == '(') {
      LinkMemberOf(type, k);
      return;
    }
    const Variable* field = nullptr;
    if (FieldIn(type, Text(toks_[k]), 0, field) != Search::FOUND) return;
    LinkVariable(k, *field);
    type = DeclaredType(*field);
  }
}

TypeId LinkResolver::ReceiverBefore(std::size_t i) const {
  // The type of the expression before the '.' at i - 1: back over its
  // selectors, calls and indexes to where it starts, then its type forward.
  std::size_t k = i - 2;
  for (int steps = 0; steps < 64; ++steps) {
    const Tok& t = toks_[k];
    if (t.mark == ')') {
      k = parenStart_[k];
      if (k >= toks_.size()) return NO_ID;
      if (k > 0 && toks_[k - 1].kind == Kind::NAME) {
        --k;  // a call
        std::size_t name = k;
        while (name >= 2 && toks_[name - 1].mark == '.' && toks_[name - 2].kind == Kind::NAME) {
          name -= 2;
        }
        if (name > 0 && toks_[name - 1].kind == Kind::KEYWORD &&
            toks_[name - 1].word == Word::NEW) {
          k = name - 1;  // `new a.B(...)`
          break;
        }
      } else if (k > 0 && toks_[k - 1].mark == '>') {
        return NO_ID;  // type arguments before the call
      }
    } else if (t.mark == ']') {
      for (int depth = 0;; --k) {
        if (toks_[k].mark == ']') ++depth;
        if (toks_[k].mark == '[' && --depth == 0) break;
        if (k == 0) return NO_ID;
      }
      if (k == 0) return NO_ID;
      --k;
      continue;
    } else if (!(t.kind == Kind::NAME || t.kind == Kind::LITERAL ||
                 (t.kind == Kind::KEYWORD && t.word == Word::THIS))) {
      return NO_ID;
    }
    if (k >= 2 && toks_[k - 1].mark == '.') {
      k -= 2;
      continue;
    }
    break;
  }
  if (k > 0 && (toks_[k - 1].mark == '.' || toks_[k - 1].mark == ':')) return NO_ID;
  std::size_t at = k;
  const ValueType type = OperandType(at, i - 1);
  return at == i - 1 && type.kind == ValueType::Kind::TYPE && type.dims == 0 ? type.type : NO_ID;
}

TypeId LinkResolver::OwnerOf(const Method& m) const {
  if (m.member != NO_MEMBER) return table_.MemberOf(m.member).owner;
  for (const Frame& f : frames_) {
    if (f.typeBody && &m >= methods_.data() + f.methodsBegin &&
        &m < methods_.data() + f.methodsEnd) {
      return f.type;
    }
  }
  for (const TypeMembers& t : typeMembers_) {
    if (&m >= typeMethods_.data() + t.methodsBegin && &m < typeMethods_.data() + t.methodsEnd) {
      return t.type;
    }
  }
  return NO_ID;
}

LinkResolver::ValueType LinkResolver::ReturnType(const Method& m) const {
  // As written before its name, in the scope of the type that declares it.
  const TypeId owner = OwnerOf(m);
  if (owner == NO_ID || m.constructor) return ValueType{};
  if (m.member != NO_MEMBER) return TextType(table_.ValueType(m.member), owner);
  const std::size_t first = TypeStart(m.token);
  if (first == m.token) return ValueType{};
  return WrittenType(first, m.token, owner, m.token);
}

LinkResolver::ValueType LinkResolver::CallType(const Method& m, std::size_t open) const {
  // The result of a call of `m` with the arguments at `open`: its return
  // type, or for `<T> T m(T x)` the type inferred from the one argument for
  // `x`, when no other parameter may mention `T` and the argument's type has
  // all its supertypes in the tree (a `T` that is not the method's type
  // variable but a type outside the tree could then take no such argument).
  const ValueType result = ReturnType(m);
  if (result.kind != ValueType::Kind::UNKNOWN || !result.reference || result.dims > 0 ||
      MarkAt(open) != '(') {
    return result;
  }
  const TypeId owner = OwnerOf(m);
  if (owner == NO_ID || table_.TypeOf(owner).local) return result;
  std::string_view name;
  if (m.member != NO_MEMBER) {
    name = table_.ValueType(m.member);
  } else if (m.token >= 2 && KindAt(m.token - 1) == Kind::NAME && MarkAt(m.token - 2) != '.') {
    name = Text(toks_[m.token - 1]);
  }
  // Without java.lang.Object in the tree, `Object` resolves to nothing.
  if (name.empty() || name.find_first_of(".[") != std::string_view::npos ||
      (object_ == NO_ID && name == "Object")) {
    return result;
  }
  for (TypeId e = owner; e != NO_ID; e = table_.TypeOf(e).enclosing) {
    for (std::uint32_t p = 0; p < table_.TypeOf(e).parameterCount; ++p) {
      if (table_.Parameter(e, p) == name) return result;
    }
  }
  // The parameter typed `name`: the only one that mentions it.
  int which = -1;
  if (m.member != NO_MEMBER) {
    for (std::uint32_t p = 0; p < m.arity; ++p) {
      const std::string_view text = table_.ParameterType(m.member, p);
      if (text == name) {
        if (which >= 0) return result;
        which = static_cast<int>(p);
        continue;
      }
      // Its type arguments are not in the table: only a type that takes none.
      const ValueType other = TextType(text, owner);
      if (other.kind == ValueType::Kind::PRIMITIVE) continue;
      if (other.kind != ValueType::Kind::TYPE || table_.TypeOf(other.type).parameterCount > 0) {
        return result;
      }
    }
  } else {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    ParameterRanges(m, ranges);
    for (std::size_t p = 0; p < ranges.size(); ++p) {
      const auto [first, end] = ranges[p];
      if (first + 2 == end && KindAt(first) == Kind::NAME && Text(toks_[first]) == name) {
        if (which >= 0) return result;
        which = static_cast<int>(p);
        continue;
      }
      for (std::size_t k = first; k < end; ++k) {
        if (KindAt(k) == Kind::NAME && Text(toks_[k]) == name) return result;
      }
    }
  }
  if (which < 0 || m.varargs) return result;
  // The argument for it.
  std::vector<std::pair<std::size_t, std::size_t>> arguments;
  ArgumentRanges(open, arguments);
  if (static_cast<std::size_t>(which) >= arguments.size()) return result;
  const ValueType argument = ExpressionType(arguments[which].first, arguments[which].second);
  // NO for no type at all: every supertype the argument's has is known.
  if (argument.kind != ValueType::Kind::TYPE || argument.dims > 0 ||
      Subtype(argument.type, NO_ID) != Fit::NO) {
    return result;
  }
  return argument;
}

void LinkResolver::ArgumentRanges(std::size_t open,
                                  std::vector<std::pair<std::size_t, std::size_t>>& out) const {
  // The arguments of the call whose '(' is at `open`, each [first, end):
  // split at the commas outside parentheses, brackets and braces.
  const std::size_t close = parenEnd_[open];
  if (close == open + 1) return;
  for (std::size_t k = open + 1, start = open + 1; k <= close; ++k) {
    const char c = toks_[k].mark;
    if (c == '(' || c == '[' || c == '{') {
      k = c == '(' ? parenEnd_[k] : k;
      if (c != '(') {
        for (int depth = 0; k < close; ++k) {
          if (toks_[k].mark == '[' || toks_[k].mark == '{') ++depth;
          if ((toks_[k].mark == ']' || toks_[k].mark == '}') && --depth == 0) break;
        }
      }
      continue;
    }
    if (c == ',' || k == close) {
      out.emplace_back(start, k);
      start = k + 1;
    }
  }
}

bool LinkResolver::TreeSupertypes(TypeId type, bool methods, std::vector<TypeId>& out) const {
  // The supertypes of `type`, when each one it has is a type of the tree:
  // then all it inherits is in the tree. An enum's or record's implicit
  // supertype (java.lang.Enum or Record) adds methods only, its fields
  // being private; where the table does not hold it, methods are unknown.
  const TypesTable::Type& t = table_.TypeOf(type);
  const bool implicit = t.kind == TypeKind::ENUM || t.kind == TypeKind::RECORD;
  if (t.kind == TypeKind::ANNOTATION) return !methods && t.superCount == 0;
  std::span<const TypeId> supers = LocalTypes{*this}.Supertypes(type);
  bool held = false;
  if (implicit && !t.local && !supers.empty()) {
    const TypesTable::Type& last = table_.TypeOf(supers.back());
    const std::string_view name = table_.Name(supers.back());
    held = last.package == table_.JavaLang() && last.enclosing == NO_ID &&
           (name == "Enum" || name == "Record");
  }
  if (implicit && methods && !held) return false;
  if (supers.size() - (held ? 1 : 0) != t.superCount) return false;
  if (held && !methods) supers = supers.first(supers.size() - 1);
  bool superclass = false;
  for (const TypeId s : supers) {
    if (s == type) return false;
    superclass = superclass || table_.TypeOf(s).kind == TypeKind::CLASS;
    out.push_back(s);
  }
  // java.lang.Object, the superclass of a class that names none; its
  // methods are an interface's members too.
  const TypeId object = methods ? object_ : NO_ID;
  if (object != NO_ID && type != object &&
      (t.kind == TypeKind::INTERFACE || (t.kind == TypeKind::CLASS && !superclass))) {
    out.push_back(object);
  }
  return true;
}

const LinkResolver::Variable* LinkResolver::TableField(MemberId member) const {
  const TypesTable::MemberEntry& e = table_.MemberOf(member);
  Variable v{table_.MemberName(member), 0,
             e.kind == MemberKind::ENUM_CONSTANT ? LinkKind::ENUM_CONSTANT : LinkKind::FIELD};
  v.member = member;
  return &tableFields_.emplace_back(v);
}

const LinkResolver::Method* LinkResolver::TableMethod(MemberId member) const {
  const TypesTable::MemberEntry& e = table_.MemberOf(member);
  const bool varargs =
      e.parameterCount > 0 && table_.ParameterType(member, e.parameterCount - 1).ends_with("...");
  Method m{table_.MemberName(member), 0, e.parameterCount, varargs,
           e.kind == MemberKind::CONSTRUCTOR};
  m.member = member;
  return &tableMethods_.emplace_back(m);
}

LinkResolver::Search LinkResolver::FieldIn(TypeId type, std::string_view name, int depth,
                                           const Variable*& out) const {
  // Declared in the type, else inherited from its supertypes by one way
  // only (a field of one name by two is ambiguous); a private one of a
  // supertype, which is not inherited, leaves it unknown.
  if (depth > MAX_SOURCE_SUPERTYPES) return Search::UNKNOWN;
  const TypesTable::Type& t = table_.TypeOf(type);
  if (t.source == source_) {
    const TypeMembers* m = MembersOf(type);
    if (m == nullptr) return Search::UNKNOWN;
    for (std::uint32_t f = m->fieldsBegin; f < m->fieldsEnd; ++f) {
      const Variable& field = typeFields_[f];
      if (field.name != name) continue;
      if (depth > 0 && field.kind == LinkKind::FIELD && IsPrivate(field.token)) {
        return Search::UNKNOWN;
      }
      out = &field;
      return Search::FOUND;
    }
  } else {
    if (t.local) return Search::UNKNOWN;
    for (const MemberId id : table_.FindMembers(type, name)) {
      const TypesTable::MemberEntry& e = table_.MemberOf(id);
      if (e.kind == MemberKind::METHOD || e.kind == MemberKind::CONSTRUCTOR) continue;
      // A record's component is its private field.
      if (e.kind == MemberKind::RECORD_COMPONENT || (depth > 0 && e.isPrivate)) {
        return Search::UNKNOWN;
      }
      out = TableField(id);
      return Search::FOUND;
    }
  }
  std::vector<TypeId> supers;
  if (!TreeSupertypes(type, false, supers)) return Search::UNKNOWN;
  const Variable* found = nullptr;
  for (const TypeId s : supers) {
    const Variable* field = nullptr;
    const Search search = FieldIn(s, name, depth + 1, field);
    if (search == Search::UNKNOWN) return search;
    if (search == Search::FOUND) {
      if (found != nullptr && !(found->token == field->token && found->member == field->member)) {
        return Search::UNKNOWN;
      }
      found = field;
    }
  }
  out = found;
  return found != nullptr ? Search::FOUND : Search::NONE;
}

bool LinkResolver::MethodsIn(TypeId type, std::string_view name, int depth,
                             std::vector<Candidate>& out) const {
  // Every method of that name the type declares or its supertypes do;
  // false when the tree cannot show them all (an enum's implicit
  // values() and valueOf(), a record's accessors).
  if (depth > MAX_SOURCE_SUPERTYPES) return false;
  const TypesTable::Type& t = table_.TypeOf(type);
  if (t.kind == TypeKind::ENUM && (name == "values" || name == "valueOf")) return false;
  if (t.source == source_) {
    const TypeMembers* m = MembersOf(type);
    if (m == nullptr) return false;
    for (std::uint32_t f = m->methodsBegin; f < m->methodsEnd; ++f) {
      const Method& method = typeMethods_[f];
      if (method.constructor || method.name != name) continue;
      out.push_back(Candidate{&method, type, depth});
    }
    if (t.kind == TypeKind::RECORD) {
      for (std::uint32_t f = m->fieldsBegin; f < m->fieldsEnd; ++f) {
        if (typeFields_[f].name == name) return false;
      }
    }
  } else {
    if (t.local) return false;
    for (const MemberId id : table_.FindMembers(type, name)) {
      const MemberKind kind = table_.MemberOf(id).kind;
      if (kind == MemberKind::RECORD_COMPONENT) return false;
      if (kind == MemberKind::METHOD) out.push_back(Candidate{TableMethod(id), type, depth});
    }
  }
  std::vector<TypeId> supers;
  if (!TreeSupertypes(type, true, supers)) return false;
  for (const TypeId s : supers) {
    if (!MethodsIn(s, name, depth + 1, out)) return false;
  }
  return true;
}

bool LinkResolver::Overriders(std::vector<Candidate>& all,
                              std::vector<const Candidate*>& out) const {
  // The members among the methods found: of those with the same
  // parameter types as written, the one declared in a subtype of all the
  // others' types, or else the one a class declares over what interfaces
  // declare. A method reached by two ways is one, at the nearer. False
  // where none overrides the rest.
  for (std::size_t k = 0; k < all.size(); ++k) {
    for (std::size_t j = all.size(); j-- > k + 1;) {
      const Method& a = *all[k].method;
      const Method& b = *all[j].method;
      if (a.token != b.token || a.member != b.member || all[k].owner != all[j].owner) continue;
      all[k].depth = std::min(all[k].depth, all[j].depth);
      all.erase(all.begin() + static_cast<std::ptrdiff_t>(j));
    }
  }
  std::vector<std::string> signatures(all.size());
  for (std::size_t k = 0; k < all.size(); ++k) ParameterTypes(*all[k].method, signatures[k]);
  std::vector<std::size_t> group;
  for (std::size_t k = 0; k < all.size(); ++k) {
    group.clear();
    bool first = true;
    for (std::size_t j = 0; j < all.size(); ++j) {
      if (signatures[j] != signatures[k]) continue;
      if (j < k) first = false;
      group.push_back(j);
    }
    if (!first) continue;  // the group is done
    if (group.size() == 1) {
      out.push_back(&all[k]);
      continue;
    }
    std::size_t chosen = all.size();
    for (const std::size_t j : group) {
      bool overrides = true;
      for (const std::size_t i : group) {
        // An interface's own redeclaration of Object's method is the
        // member of that interface's type; inherited, Object's wins.
        const bool own = all[i].owner == object_ && all[j].depth == 0;
        if (i != j && !own && !IsSupertype(all[i].owner, all[j].owner, 0)) overrides = false;
      }
      if (overrides) {
        if (chosen != all.size()) return false;
        chosen = j;
      }
    }
    if (chosen == all.size()) {
      // A class's method with a body (Object's, or one the source shows)
      // over interfaces' methods; of abstract ones javac may take either.
      for (const std::size_t j : group) {
        if (table_.TypeOf(all[j].owner).kind == TypeKind::INTERFACE) continue;
        if (chosen != all.size()) return false;
        chosen = j;
      }
      if (chosen != all.size() && all[chosen].owner != object_ && !HasBody(*all[chosen].method)) {
        return false;
      }
    }
    if (chosen == all.size()) return false;
    out.push_back(&all[chosen]);
  }
  return true;
}

bool LinkResolver::HasBody(const Method& m) const {
  // A method of this source whose ')' a body follows, or a native one.
  if (m.member != NO_MEMBER) return false;
  std::size_t k = parenEnd_[m.token + 1] + 1;
  while (k < toks_.size() && toks_[k].mark != '{' && toks_[k].mark != ';') ++k;
  if (k < toks_.size() && toks_[k].mark == '{') return true;
  for (std::size_t b = m.token; b-- > 0;) {
    const Tok& t = toks_[b];
    if (t.mark == ';' || t.mark == '{' || t.mark == '}' || t.mark == ')') return false;
    if (t.kind == Kind::KEYWORD && Text(t) == "native") return true;
  }
  return false;
}

bool LinkResolver::ConstructorsOf(TypeId type, std::vector<Candidate>& out) const {
  // The constructors a class declares; a record's canonical one may be
  // implicit, a class with none has its default one.
  const TypesTable::Type& t = table_.TypeOf(type);
  if (t.kind == TypeKind::RECORD || t.kind == TypeKind::INTERFACE) return false;
  if (t.source == source_) {
    const TypeMembers* m = MembersOf(type);
    if (m == nullptr) return false;
    for (std::uint32_t f = m->methodsBegin; f < m->methodsEnd; ++f) {
      if (typeMethods_[f].constructor) out.push_back(Candidate{&typeMethods_[f], type, 0});
    }
  } else {
    if (t.local) return false;
    for (const MemberId id : table_.FindMembers(type, table_.Name(type))) {
      if (table_.MemberOf(id).kind == MemberKind::CONSTRUCTOR) {
        out.push_back(Candidate{TableMethod(id), type, 0});
      }
    }
  }
  return !out.empty();
}

bool LinkResolver::IsSupertype(TypeId super, TypeId type, int depth) const {
  if (depth > MAX_SOURCE_SUPERTYPES) return false;
  // Object is every class's supertype; an interface's method javac does
  // not take over Object's but on the interface's own type (Overriders).
  if (super == object_ && super != type) return table_.TypeOf(type).kind != TypeKind::INTERFACE;
  std::vector<TypeId> supers;
  if (!TreeSupertypes(type, false, supers)) return false;
  for (const TypeId s : supers) {
    if (s == super || IsSupertype(super, s, depth + 1)) return true;
  }
  return false;
}

LinkResolver::Search LinkResolver::ChooseMethod(TypeId type, std::string_view name,
                                                std::size_t open, const Method*& out,
                                                bool constructors) const {
  // The member methods of that name: the type's and its supertypes', less
  // those an override in a subtype replaces (the same parameter types as
  // written). Of them, as javac's phases choose: the one of the call's
  // arity when no other may be; else by the arguments' types, first
  // without boxing, then with, the most specific of those that apply.
  // Where a type that decides is unknown, or varargs would: UNKNOWN.
  // NONE: the type has no method of that name at all.
  out = nullptr;
  const int arity = Arity(open);
  if (arity < 0) return Search::UNKNOWN;
  std::vector<Candidate> all;
  if (constructors ? !ConstructorsOf(type, all) : !MethodsIn(type, name, 0, all)) {
    return Search::UNKNOWN;
  }
  if (all.empty()) return Search::NONE;
  std::vector<const Candidate*> members;
  if (!Overriders(all, members)) return Search::UNKNOWN;
  std::vector<const Candidate*> fixed;  // of the call's arity
  bool varargs = false;
  for (const Candidate* member : members) {
    const Candidate& c = *member;
    // A private method of another top-level class is no candidate.
    if (c.depth == 0 && !Accessible(c)) continue;
    varargs = varargs || c.method->varargs;
    // Of the call's arity, or taking varargs that may make it up.
    const std::uint32_t n = static_cast<std::uint32_t>(arity);
    if (c.method->arity != n && !(c.method->varargs && n + 1 >= c.method->arity)) continue;
    if (c.depth > 0 &&
        (c.method->member == NO_MEMBER ? IsPrivate(c.method->token)
                                       : table_.MemberOf(c.method->member).isPrivate)) {
      return Search::UNKNOWN;
    }
    fixed.push_back(&c);
  }
  if (fixed.size() == 1 && !varargs) {
    out = fixed.front()->method;
    return Search::FOUND;
  }
  if (fixed.empty()) return Search::UNKNOWN;
  // The arguments' types.
  std::vector<ValueType> arguments;
  std::vector<std::pair<std::size_t, std::size_t>> argumentRanges;
  if (arity > 0) ArgumentRanges(open, argumentRanges);
  for (const auto& [first, end] : argumentRanges) arguments.push_back(ExpressionType(first, end));
  if (arguments.size() != static_cast<std::size_t>(arity)) return Search::UNKNOWN;
  std::vector<std::vector<ValueType>> parameters(fixed.size());
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (std::size_t c = 0; c < fixed.size(); ++c) {
    const Method& m = *fixed[c]->method;
    if (m.member != NO_MEMBER) {
      for (std::uint32_t p = 0; p < m.arity; ++p) {
        parameters[c].push_back(TextType(table_.ParameterType(m.member, p), fixed[c]->owner));
      }
      continue;
    }
    ranges.clear();
    ParameterRanges(*fixed[c]->method, ranges);
    if (ranges.size() != m.arity) return Search::UNKNOWN;
    for (const auto& [first, end] : ranges) {
      parameters[c].push_back(ParameterType(*fixed[c]->method, fixed[c]->owner, first, end));
    }
  }
  // How each may take the arguments: in javac's first two phases (of the
  // call's arity, without boxing and with it) and in its third (varargs).
  const auto fits = [&](std::size_t c, int phase) {
    const Method& m = *fixed[c]->method;
    const std::vector<ValueType>& p = parameters[c];
    if (phase < 3 && m.arity != arguments.size()) return Fit::NO;
    if (phase == 3 && !m.varargs) return Fit::NO;
    Fit fit = Fit::YES;
    for (std::size_t a = 0; a < arguments.size() && fit != Fit::NO; ++a) {
      ValueType to = p[std::min<std::size_t>(a, p.size() - 1)];
      if (phase == 3 && a + 1 >= p.size()) --to.dims;  // an element of the varargs
      const Fit f = Converts(arguments[a], to, phase > 1);
      if (f != Fit::YES) fit = f;
    }
    return fit;
  };
  // Where only one may take them in any phase, javac chooses it.
  std::size_t possible = 0, only = 0;
  for (std::size_t c = 0; c < fixed.size(); ++c) {
    if (fits(c, 2) != Fit::NO || fits(c, 3) != Fit::NO) {
      ++possible;
      only = c;
    }
  }
  if (possible == 1) {
    out = fixed[only]->method;
    return Search::FOUND;
  }
  for (const int phase : {1, 2, 3}) {
    std::vector<std::size_t> applicable;
    for (std::size_t c = 0; c < fixed.size(); ++c) {
      const Fit fit = fits(c, phase);
      if (fit == Fit::MAYBE) return Search::UNKNOWN;
      if (fit == Fit::YES) applicable.push_back(c);
    }
    if (applicable.empty()) continue;
    if (phase == 3 && applicable.size() > 1) return Search::UNKNOWN;
    // The most specific: each parameter's type a subtype of the others'.
    const Method* chosen = nullptr;
    for (const std::size_t c : applicable) {
      bool specific = true;
      for (const std::size_t d : applicable) {
        for (std::size_t a = 0; d != c && specific && a < arguments.size(); ++a) {
          specific = Converts(parameters[c][a], parameters[d][a], false) == Fit::YES;
        }
      }
      if (specific) {
        if (chosen != nullptr) return Search::UNKNOWN;
        chosen = fixed[c]->method;
        // A member of a class that is not public, of another package, may
        // be package-private: then javac passes it by for another.
        const TypesTable::Type& owner = table_.TypeOf(fixed[c]->owner);
        if (applicable.size() > 1 && !owner.isPublic &&
            owner.package != table_.PackageOf(source_)) {
          return Search::UNKNOWN;
        }
      }
    }
    if (chosen == nullptr) return Search::UNKNOWN;
    out = chosen;
    return Search::FOUND;
  }
  return Search::UNKNOWN;  // what the tree does not show
}

bool LinkResolver::Accessible(const Candidate& c) const {
  // Private: only from within the top-level class around its declaration.
  const bool isPrivate = c.method->member == NO_MEMBER
                             ? IsPrivate(c.method->token)
                             : table_.MemberOf(c.method->member).isPrivate;
  if (!isPrivate) return true;
  if (table_.TypeOf(c.owner).source != source_) return false;
  TypeId around = NO_ID;
  for (std::size_t f = frames_.size(); f-- > 0 && around == NO_ID;) {
    if (frames_[f].typeBody) around = frames_[f].type;
  }
  if (around == NO_ID) return false;
  const auto outermost = [this](TypeId t) {
    while (table_.TypeOf(t).enclosing != NO_ID) t = table_.TypeOf(t).enclosing;
    return t;
  };
  return outermost(around) == outermost(c.owner);
}

TypeId LinkResolver::JavaLangType(std::string_view name) const {
  return table_.JavaLang() == NO_ID ? NO_ID : table_.TopLevel(table_.JavaLang(), name);
}

namespace {

// The primitives by their descriptor letters, and their boxes.
constexpr std::pair<std::string_view, char> PRIMITIVES[] = {
    {"boolean", 'Z'}, {"byte", 'B'}, {"short", 'S'}, {"char", 'C'},
    {"int", 'I'},     {"long", 'J'}, {"float", 'F'}, {"double", 'D'}};
constexpr std::pair<std::string_view, char> BOXES[] = {
    {"Boolean", 'Z'}, {"Byte", 'B'}, {"Short", 'S'}, {"Character", 'C'},
    {"Integer", 'I'}, {"Long", 'J'}, {"Float", 'F'}, {"Double", 'D'}};

char PrimitiveLetter(std::string_view name) {
  for (const auto& [word, letter] : PRIMITIVES) {
    if (word == name) return letter;
  }
  return 0;
}

// Identity or widening primitive conversion (and so subtyping among primitives).
bool Widens(char from, char to) {
  if (from == to) return true;
  if (from == 'Z' || to == 'Z' || to == 'C') return false;
  if (from == 'C') return to == 'I' || to == 'J' || to == 'F' || to == 'D';
  constexpr std::string_view ORDER = "BSIJFD";
  return ORDER.find(from) < ORDER.find(to);
}

// The type of binary numeric promotion of two primitives.
char Promoted(char a, char b) {
  constexpr std::string_view ORDER = "IJFD";
  const std::size_t x = ORDER.find(a), y = ORDER.find(b);
  return ORDER[std::max(x == std::string_view::npos ? 0 : x, y == std::string_view::npos ? 0 : y)];
}

}  // namespace

char LinkResolver::Unboxed(TypeId type) const {
  const TypesTable::Type& t = table_.TypeOf(type);
  if (t.package != table_.JavaLang() || t.enclosing != NO_ID) return 0;
  for (const auto& [name, letter] : BOXES) {
    if (table_.Name(type) == name) return letter;
  }
  return 0;
}

LinkResolver::Fit LinkResolver::Subtype(TypeId type, TypeId super) const {
  // Through the supertypes the table resolves: NO only when all of them
  // are known and none is `super`.
  if (type == super || (super == object_ && super != NO_ID)) return Fit::YES;
  std::vector<TypeId> seen{type};
  bool complete = true;
  for (std::size_t k = 0; k < seen.size() && seen.size() < 256; ++k) {
    const TypesTable::Type& t = table_.TypeOf(seen[k]);
    std::span<const TypeId> supers = LocalTypes{*this}.Supertypes(seen[k]);
    std::size_t written = supers.size();
    if ((t.kind == TypeKind::ENUM || t.kind == TypeKind::RECORD) && !t.local) {
      --written;  // java.lang.Enum or Record, when the table holds it
      if (supers.empty()) complete = false;
    }
    if (t.kind == TypeKind::ANNOTATION || written != t.superCount) complete = false;
    for (const TypeId s : supers) {
      if (s == super) return Fit::YES;
      if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    }
  }
  return complete && seen.size() < 256 ? Fit::NO : Fit::MAYBE;
}

LinkResolver::Fit LinkResolver::Converts(const ValueType& from, const ValueType& to,
                                         bool boxing) const {
  // An argument of type `from` for a parameter of type `to`: by subtyping
  // or widening, and with `boxing` by boxing or unboxing first.
  using K = ValueType::Kind;
  if (to.kind == K::UNKNOWN && !to.reference) return Fit::MAYBE;
  if (from.kind == K::LAMBDA) {
    if (to.kind == K::UNKNOWN) return to.dims > 0 ? Fit::NO : Fit::MAYBE;
    // Only a functional interface takes a lambda or a method reference.
    if (to.kind != K::TYPE || to.dims > 0) return Fit::NO;
    return table_.TypeOf(to.type).kind == TypeKind::INTERFACE ? Fit::MAYBE : Fit::NO;
  }
  // Any value but a lambda is an Object, a primitive once boxed.
  if (to.kind == K::TYPE && to.dims == 0 && to.type == object_ && from.kind != K::PRIMITIVE) {
    return from.kind == K::UNKNOWN && !boxing ? Fit::MAYBE : Fit::YES;
  }
  if (from.kind == K::UNKNOWN) return Fit::MAYBE;
  if (to.kind == K::UNKNOWN && to.reference) {
    // No primitive is a reference without boxing, nor ever an array; no
    // value but null is an array unless it is one.
    if (from.kind == K::PRIMITIVE && from.dims == 0 && (!boxing || to.dims > 0)) return Fit::NO;
    // `int[]` is no array of references, nor `int[][]` of more dimensions.
    if (from.kind == K::PRIMITIVE && from.dims > 0 && to.dims >= from.dims) return Fit::NO;
    if (to.dims > 0 && from.dims == 0 && from.kind == K::TYPE && from.type != object_) {
      return Fit::NO;
    }
    return Fit::MAYBE;
  }
  if (from.kind == K::NUL) return to.kind == K::PRIMITIVE && to.dims == 0 ? Fit::NO : Fit::YES;
  if (from.dims > 0 || to.dims > 0) {
    if (from.dims < to.dims) return Fit::NO;
    if (to.kind == K::PRIMITIVE) {
      return from.dims == to.dims && from.kind == K::PRIMITIVE && from.primitive == to.primitive
                 ? Fit::YES
                 : Fit::NO;
    }
    if (to.type == object_) return Fit::YES;
    if (from.dims > to.dims) {
      const std::string_view name = table_.Name(to.type);
      return name == "Cloneable" || name == "Serializable" ? Fit::MAYBE : Fit::NO;
    }
    if (from.kind == K::PRIMITIVE) return Fit::NO;
    return Subtype(from.type, to.type);
  }
  if (from.kind == K::PRIMITIVE && to.kind == K::PRIMITIVE) {
    return Widens(from.primitive, to.primitive) ? Fit::YES : Fit::NO;
  }
  if (!boxing && from.kind != to.kind) return Fit::NO;
  if (from.kind == K::PRIMITIVE) {
    for (const auto& [name, letter] : BOXES) {
      if (letter != from.primitive) continue;
      const TypeId box = JavaLangType(name);
      return box == NO_ID ? Fit::MAYBE : Subtype(box, to.type);
    }
    return Fit::MAYBE;
  }
  if (to.kind == K::PRIMITIVE) {
    const char unboxed = Unboxed(from.type);
    return unboxed != 0 && Widens(unboxed, to.primitive) ? Fit::YES : Fit::NO;
  }
  return Subtype(from.type, to.type);
}

void LinkResolver::ParameterRanges(const Method& m,
                                   std::vector<std::pair<std::size_t, std::size_t>>& out) const {
  const std::size_t open = m.token + 1;
  const std::size_t close = parenEnd_[open];
  if (close == open + 1) return;
  int depth = 0;
  std::size_t start = open + 1;
  for (std::size_t k = open + 1; k <= close && k < toks_.size(); ++k) {
    const char c = toks_[k].mark;
    if (k == close || (c == ',' && depth == 0)) {
      out.emplace_back(start, k);
      start = k + 1;
    }
    if (c == '(' || c == '<') ++depth;
    if (c == ')' || c == '>') --depth;
  }
}

LinkResolver::ValueType LinkResolver::ParameterType(const Method& m, TypeId owner,
                                                    std::size_t first, std::size_t end) const {
  // The parameter's type before its name; `int x[]` is unknown.
  std::size_t name = end;
  while (name > first && toks_[name - 1].kind != Kind::NAME) --name;
  if (name == first || name != end) return ValueType{};
  return WrittenType(first, name - 1, owner, m.token);
}

LinkResolver::ValueType LinkResolver::WrittenType(std::size_t first, std::size_t end, TypeId owner,
                                                  std::size_t method) const {
  // A type as written in [first, end): annotations and `final` aside, a
  // primitive or a dotted name, type arguments left out, then `[]`s or
  // `...`. Resolved in the scopes at hand, or (of a parameter of `method`
  // declared in `owner`) in the owner's, whose type variables and the
  // method's are unknown.
  ValueType v;
  std::vector<std::string_view> parts;
  for (std::size_t k = first; k < end; ++k) {
    const Tok& t = toks_[k];
    if (t.kind == Kind::ANNOTATION || t.mark == '@') {
      if (MarkAt(k + 1) == '(' && t.kind == Kind::ANNOTATION) k = parenEnd_[k + 1];
      continue;
    }
    if (t.kind == Kind::KEYWORD && Text(t) == "final") continue;
    if (t.mark == '<') {
      for (int depth = 0; k < end; ++k) {
        if (toks_[k].mark == '<') ++depth;
        if (toks_[k].mark == '>' && --depth == 0) break;
      }
      continue;
    }
    if (t.mark == '[' && MarkAt(k + 1) == ']') {
      ++v.dims;
      ++k;
    } else if (t.mark == '.' && MarkAt(k + 1) == '.' && MarkAt(k + 2) == '.') {
      ++v.dims;
      k += 2;
    } else if (t.mark == '.' && v.dims == 0) {
      continue;
    } else if (t.kind == Kind::KEYWORD && t.word == Word::PRIMITIVE && parts.empty()) {
      v.primitive = PrimitiveLetter(Text(t));
    } else if (t.kind == Kind::NAME && v.primitive == 0 && v.dims == 0) {
      parts.push_back(Text(t));
    } else {
      return ValueType{};
    }
  }
  if (v.primitive != 0) {
    if (!parts.empty()) return ValueType{};
    v.kind = ValueType::Kind::PRIMITIVE;
    return v;
  }
  if (parts.empty()) return ValueType{};
  // A name that resolves to no type of the table: still a reference type's.
  ValueType unresolved;
  unresolved.reference = true;
  unresolved.dims = v.dims;
  // A first name that no type in scope has is a package's (`java.util.List`).
  const auto qualified = [&]() {
    std::string dotted(parts.front());
    for (std::size_t p = 1; p < parts.size(); ++p) dotted.append(".").append(parts[p]);
    return table_.FindCanonical(dotted, table_.PackageOf(source_));
  };
  TypeId type = NO_ID;
  if (owner == NO_ID) {
    const Found found = FindType(parts.front(), type);
    if (found == Found::NONE && parts.size() > 1) {
      type = qualified();
      if (type == NO_ID) return unresolved;
      v.kind = ValueType::Kind::TYPE;
      v.type = type;
      return v;
    }
    if (found != Found::TYPE) return unresolved;
  } else {
    const TypesTable::Type& o = table_.TypeOf(owner);
    if (o.local) return unresolved;
    // The method's type parameters, and any name in angles before its own.
    for (std::size_t k = method, depth = 0; k-- > 0;) {
      const Tok& t = toks_[k];
      if (t.mark == '>') ++depth;
      if (t.mark == '<' && depth > 0) --depth;
      if (depth == 0 && (t.mark == ';' || t.mark == '{' || t.mark == '}' || t.mark == ')')) break;
      if (depth > 0 && t.kind == Kind::NAME && Text(t) == parts.front()) return unresolved;
    }
    for (TypeId e = owner; e != NO_ID; e = table_.TypeOf(e).enclosing) {
      for (std::uint32_t p = 0; p < table_.TypeOf(e).parameterCount; ++p) {
        if (table_.Parameter(e, p) == parts.front()) return unresolved;
      }
      if (type == NO_ID) type = FindMember(e, parts.front());
    }
    if (type == NO_ID) type = FindGlobalType(table_, source_, parts.front());
    if (type == NO_ID && parts.size() > 1) {
      type = qualified();
      if (type == NO_ID) return unresolved;
      v.kind = ValueType::Kind::TYPE;
      v.type = type;
      return v;
    }
    if (type == NO_ID) return unresolved;
  }
  for (std::size_t p = 1; p < parts.size() && type != NO_ID; ++p) {
    type = FindMember(type, parts[p]);
  }
  if (type == NO_ID) return unresolved;
  v.kind = ValueType::Kind::TYPE;
  v.type = type;
  return v;
}

LinkResolver::ValueType LinkResolver::VariableType(const Variable& v) const {
  // Its type as declared before its name: `int[] a`, `Map.Entry<K,V> e`,
  // `String... names`; a lambda's parameter or a `var` is unknown.
  if (v.member != NO_MEMBER) {
    const TypesTable::MemberEntry& e = table_.MemberOf(v.member);
    if (e.kind == MemberKind::ENUM_CONSTANT) {
      ValueType type;
      type.kind = ValueType::Kind::TYPE;
      type.type = e.owner;
      return type;
    }
    return TextType(table_.ValueType(v.member), e.owner);
  }
  if (v.kind == LinkKind::TYPE || v.kind == LinkKind::ENUM_CONSTANT || v.token == 0 ||
      MarkAt(v.token + 1) == '[') {
    return ValueType{};
  }
  const std::size_t first = TypeStart(v.token);
  if (first == v.token || first == 0 || IsUnionType(v.token)) return ValueType{};
  return WrittenType(first, v.token, NO_ID, 0);
}

std::size_t LinkResolver::TypeStart(std::size_t name) const {
  // Back from a declared name over the type written before it.
  std::size_t first = name;
  for (int depth = 0; first > 0;) {
    const Tok& t = toks_[first - 1];
    if (t.mark == '>') ++depth;
    if (t.mark == '<') --depth;
    const bool part = depth > 0 || t.kind == Kind::NAME || t.mark == '.' || t.mark == '[' ||
                      t.mark == ']' || t.mark == '>' || t.mark == '<' ||
                      (t.kind == Kind::KEYWORD && t.word == Word::PRIMITIVE);
    if (!part) break;
    --first;
    // A primitive, or a name not after a '.', starts the type.
    if (depth == 0 &&
        (t.kind == Kind::KEYWORD || (t.kind == Kind::NAME && MarkAt(first - 1) != '.'))) {
      break;
    }
  }
  return first;
}

bool LinkResolver::IsUnionType(std::size_t name) const {
  // `catch (A | B e)`: back from the name to its '(' over the alternatives.
  for (std::size_t k = name; k-- > 0;) {
    const Tok& t = toks_[k];
    if (t.mark == '|') return true;
    if (t.kind != Kind::NAME && t.kind != Kind::ANNOTATION && t.mark != '.' && t.mark != '@' &&
        !(t.kind == Kind::KEYWORD && Text(t) == "final")) {
      return false;
    }
  }
  return false;
}

std::size_t LinkResolver::SkipUnary(std::size_t k, std::size_t end) const {
  // Past a unary expression from `k`: prefixes, a primary, then its
  // selectors, calls and indexes; npos where it is more than these.
  constexpr std::size_t NONE = std::string_view::npos;
  while (k < end && (toks_[k].mark == '-' || toks_[k].mark == '+' || toks_[k].mark == '~' ||
                     toks_[k].mark == '!')) {
    ++k;
  }
  if (k >= end) return NONE;
  const Tok& t = toks_[k];
  if (t.mark == '(') {
    const std::size_t close = parenEnd_[k];
    if (close >= end) return NONE;
    k = close + 1;
    const Kind next = KindAt(k);
    if (k < end && (next == Kind::NAME || next == Kind::LITERAL || next == Kind::KEYWORD ||
                    toks_[k].mark == '(')) {
      return SkipUnary(k, end);  // a cast's operand
    }
  } else if (t.kind == Kind::KEYWORD && t.word == Word::NEW) {
    return NONE;
  } else if (t.kind == Kind::NAME || t.kind == Kind::LITERAL || t.kind == Kind::KEYWORD) {
    ++k;
  } else {
    return NONE;
  }
  while (k < end) {
    const char c = toks_[k].mark;
    if (c == '.' && (KindAt(k + 1) == Kind::NAME || KindAt(k + 1) == Kind::KEYWORD)) {
      k += 2;
    } else if (c == '(') {
      k = parenEnd_[k] + 1;
    } else if (c == '[') {
      for (int depth = 0; k < end; ++k) {
        if (toks_[k].mark == '[') ++depth;
        if (toks_[k].mark == ']' && --depth == 0) break;
      }
      ++k;
    } else if ((c == '+' || c == '-') && MarkAt(k + 1) == c) {
      k += 2;
    } else {
      break;
    }
  }
  return k <= end ? k : NONE;
}

LinkResolver::ValueType LinkResolver::OperandType(std::size_t& k, std::size_t end) const {
  // The type of the unary expression at `k`, which it passes.
  using K = ValueType::Kind;
  ValueType v;
  if (k >= end) return v;
  const Tok& t = toks_[k];
  if (t.mark == '-' || t.mark == '+' || t.mark == '~' || t.mark == '!') {
    if (MarkAt(k + 1) == t.mark) return v;  // ++x, --x
    ++k;
    ValueType o = OperandType(k, end);
    if (o.kind != K::PRIMITIVE || o.dims > 0) return ValueType{};
    if ((t.mark == '!') != (o.primitive == 'Z')) return ValueType{};
    if (t.mark != '!') o.primitive = Promoted(o.primitive, 'I');
    return o;
  }
  if (t.mark == '(') {
    const std::size_t close = parenEnd_[k];
    if (close >= end) return v;
    const std::size_t after = close + 1;
    const Kind next = KindAt(after);
    const bool primitiveCast =
        close == k + 2 && KindAt(k + 1) == Kind::KEYWORD && toks_[k + 1].word == Word::PRIMITIVE;
    const bool operand =
        after < end &&
        (next == Kind::NAME || next == Kind::LITERAL || next == Kind::KEYWORD ||
         toks_[after].mark == '(' || toks_[after].mark == '~' || toks_[after].mark == '!' ||
         (primitiveCast && (toks_[after].mark == '-' || toks_[after].mark == '+')));
    if (operand) {
      // A cast: its type, whatever the operand's.
      const std::size_t past = SkipUnary(after, end);
      if (past == std::string_view::npos) return v;
      bool type = true;
      for (std::size_t p = k + 1; p < close && type; ++p) {
        const Tok& q = toks_[p];
        type = q.kind == Kind::NAME || q.kind == Kind::ANNOTATION ||
               (q.kind == Kind::KEYWORD && q.word == Word::PRIMITIVE) ||
               std::string_view(".<>[],?@").find(q.mark) != std::string_view::npos ||
               (q.kind == Kind::KEYWORD && (q.word == Word::EXTENDS || q.word == Word::SUPER));
      }
      if (!type) return v;
      const std::size_t open = k;
      k = past;
      return WrittenType(open + 1, close, NO_ID, 0);
    }
    v = ExpressionType(k + 1, close);
    k = after;
  } else if (t.kind == Kind::LITERAL) {
    const std::string_view text = Text(t);
    ++k;
    v.kind = K::PRIMITIVE;
    if (text.front() == '"') {
      v.kind = K::TYPE;
      v.type = JavaLangType("String");
      if (v.type == NO_ID) return ValueType{};
    } else if (text.front() == '\'') {
      v.primitive = 'C';
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      if (text.find_first_of("pP.") != std::string_view::npos) return ValueType{};
      v.primitive = (text.back() == 'L' || text.back() == 'l') ? 'J' : 'I';
    } else if (text.back() == 'L' || text.back() == 'l') {
      v.primitive = 'J';
    } else if (text.back() == 'f' || text.back() == 'F') {
      v.primitive = 'F';
    } else if (text.back() == 'd' || text.back() == 'D' ||
               text.find_first_of(".eE") != std::string_view::npos) {
      v.primitive = 'D';
    } else if (text.front() >= '0' && text.front() <= '9') {
      v.primitive = 'I';
    } else {
      return ValueType{};
    }
  } else if (t.kind == Kind::KEYWORD) {
    const std::string_view text = Text(t);
    ++k;
    if (text == "true" || text == "false") {
      v.kind = K::PRIMITIVE;
      v.primitive = 'Z';
    } else if (text == "null") {
      v.kind = K::NUL;
    } else if (t.word == Word::NEW) {
      // `new T<...>(...)` with no body, `new T[n][]`, `new T[] {...}`.
      std::size_t p = k;
      while (p < end && (KindAt(p) == Kind::NAME || toks_[p].mark == '.' ||
                         (KindAt(p) == Kind::KEYWORD && toks_[p].word == Word::PRIMITIVE))) {
        ++p;
      }
      const std::size_t typeEnd = p;
      if (MarkAt(p) == '<') {
        for (int depth = 0; p < end; ++p) {
          if (toks_[p].mark == '<') ++depth;
          if (toks_[p].mark == '>' && --depth == 0) break;
        }
        ++p;
      }
      int dims = 0;
      if (MarkAt(p) == '(') {
        p = parenEnd_[p] + 1;
        // An anonymous class's object: for overloads, as the class it extends.
        if (MarkAt(p) == '{') p = braceEnd_[p] + 1;
      } else {
        while (p < end && toks_[p].mark == '[') {
          for (int depth = 0; p < end; ++p) {
            if (toks_[p].mark == '[') ++depth;
            if (toks_[p].mark == ']' && --depth == 0) break;
          }
          ++p;
          ++dims;
        }
        if (dims == 0) return ValueType{};
        if (MarkAt(p) == '{') p = braceEnd_[p] + 1;
      }
      if (p > end || typeEnd == k) return ValueType{};
      v = WrittenType(k, typeEnd, NO_ID, 0);
      if (v.kind == K::UNKNOWN) return v;
      v.dims += dims;
      k = p;
    } else if (t.word == Word::THIS) {
      const TypeId type = ReceiverType(k - 1);
      if (type == NO_ID) return v;
      v.kind = K::TYPE;
      v.type = type;
    } else {
      return v;
    }
  } else if (t.kind == Kind::NAME) {
    if (k > 0 && toks_[k - 1].mark == '.') return v;
    if (MarkAt(k + 1) == '(') {
      // A call of a simple name.
      const Method* m = FindMethod(k);
      if (m == nullptr) return v;
      v = CallType(*m, k + 1);
      k = parenEnd_[k + 1] + 1;
    } else if (const Variable* var = FindVariable(Text(t)); var != nullptr) {
      v = VariableType(*var);
      ++k;
    } else {
      // A type, whose static member follows.
      TypeId type = NO_ID;
      if (MarkAt(k + 1) != '.' || KindAt(k + 2) != Kind::NAME || IsVariable(Text(t)) ||
          FindType(Text(t), type) != Found::TYPE) {
        return v;
      }
      ++k;
      const std::string_view name = Text(toks_[k + 1]);
      if (MarkAt(k + 2) == '(') {
        const Method* m = nullptr;
        if (ChooseMethod(type, name, k + 2, m) != Search::FOUND) return ValueType{};
        v = CallType(*m, k + 2);
        k = parenEnd_[k + 2] + 1;
      } else {
        const Variable* field = nullptr;
        if (FieldIn(type, name, 0, field) != Search::FOUND) return ValueType{};
        v = VariableType(*field);
        k += 2;
      }
    }
  } else {
    return v;
  }
  // Selectors, calls and indexes.
  while (k < end && v.kind != K::UNKNOWN) {
    const char c = toks_[k].mark;
    if (c == '[') {
      if (v.dims == 0) return ValueType{};
      for (int depth = 0; k < end; ++k) {
        if (toks_[k].mark == '[') ++depth;
        if (toks_[k].mark == ']' && --depth == 0) break;
      }
      ++k;
      --v.dims;
      continue;
    }
    if (c != '.' || KindAt(k + 1) != Kind::NAME) break;
    const std::string_view name = Text(toks_[k + 1]);
    const bool call = MarkAt(k + 2) == '(';
    if (v.dims > 0) {
      if (name != "length" || call) return ValueType{};
      v = ValueType{};
      v.kind = K::PRIMITIVE;
      v.primitive = 'I';
      k += 2;
      continue;
    }
    if (v.kind != K::TYPE) return ValueType{};
    if (call) {
      const Method* m = nullptr;
      if (ChooseMethod(v.type, name, k + 2, m) != Search::FOUND) return ValueType{};
      v = CallType(*m, k + 2);
      k = parenEnd_[k + 2] + 1;
    } else {
      const Variable* field = nullptr;
      if (FieldIn(v.type, name, 0, field) != Search::FOUND) return ValueType{};
      v = VariableType(*field);
      k += 2;
    }
  }
  if (v.kind == K::UNKNOWN) return v;
  // What is not read leaves it unknown; x++ keeps x's type.
  if (k < end) {
    const char c = toks_[k].mark;
    if ((c == '+' || c == '-') && MarkAt(k + 1) == c) {
      if (k + 2 < end && KindAt(k + 2) != Kind::MARK) return ValueType{};
      k += 2;
    } else if (c == '.' || c == '(' || c == '[' || (c == ':' && MarkAt(k + 1) == ':')) {
      return ValueType{};
    }
  }
  return v;
}

LinkResolver::ValueType LinkResolver::ExpressionType(std::size_t first, std::size_t end) const {
  // Unary expressions joined by binary operators: a boolean of a
  // comparison or && and ||; a String of + with a String; else of
  // numbers, the type of binary numeric promotion (of shifts, the left
  // operand's). A conditional, an assignment or a '<' or '>' (type
  // arguments, or a comparison or shift) leaves it unknown.
  using K = ValueType::Kind;
  for (std::size_t k = first, depth = 0; k + 1 < end; ++k) {
    const char c = toks_[k].mark;
    if (c == '(' || c == '[' || c == '{') ++depth;
    if ((c == ')' || c == ']' || c == '}') && depth > 0) --depth;
    if (depth == 0 &&
        ((c == '-' && toks_[k + 1].mark == '>') || (c == ':' && toks_[k + 1].mark == ':'))) {
      ValueType lambda;
      lambda.kind = K::LAMBDA;
      return lambda;
    }
  }
  std::vector<ValueType> operands;
  bool comparison = false, plus = false, shift = false, arithmetic = false, bits = false;
  std::size_t k = first;
  while (true) {
    const ValueType v = OperandType(k, end);
    if (v.kind == K::UNKNOWN) return v;
    operands.push_back(v);
    if (k >= end) break;
    const char c = toks_[k].mark;
    const char d = MarkAt(k + 1);
    if ((c == '=' || c == '!') && d == '=') {
      comparison = true;
      k += 2;
    } else if ((c == '&' || c == '|') && d == c) {
      comparison = true;
      k += 2;
    } else if (c == '+' && d != '+' && d != '=') {
      plus = true;
      ++k;
    } else if ((c == '-' || c == '*' || c == '/' || c == '%') && d != '=' && d != c) {
      arithmetic = true;
      ++k;
    } else if ((c == '&' || c == '|' || c == '^') && d != '=') {
      bits = true;
      ++k;
    } else {
      return ValueType{};
    }
    if (k >= end) return ValueType{};
  }
  if (operands.size() == 1) return operands.front();
  ValueType result;
  result.kind = K::PRIMITIVE;
  if (comparison) {
    result.primitive = 'Z';
    return result;
  }
  const TypeId string = JavaLangType("String");
  if (plus && string != NO_ID) {
    for (const ValueType& v : operands) {
      if (v.kind == K::TYPE && v.dims == 0 && v.type == string) {
        result.kind = K::TYPE;
        result.type = string;
        return result;
      }
    }
  }
  char promoted = 'I';
  bool booleans = true;
  for (const ValueType& v : operands) {
    if (v.kind != K::PRIMITIVE || v.dims > 0) return ValueType{};
    booleans = booleans && v.primitive == 'Z';
    if (v.primitive == 'Z') continue;
    promoted = Promoted(promoted, v.primitive);
  }
  if (booleans) {
    if (plus || arithmetic || shift) return ValueType{};
    result.primitive = 'Z';
    return result;
  }
  for (const ValueType& v : operands) {
    if (v.primitive == 'Z') return ValueType{};
  }
  (void)bits;
  result.primitive = promoted;
  return result;
}

bool LinkResolver::IsPrivate(std::uint32_t name) const {
  // Back from a member's name over its type and modifiers to the end of
  // what is before it; an annotation's arguments, which could hide the
  // modifier, count as private (unsure).
  for (std::size_t k = name; k-- > 0;) {
    const Tok& t = toks_[k];
    if (t.mark == ';' || t.mark == '{' || t.mark == '}') return false;
    if (t.mark == ')' || t.mark == '=') return true;
    if (t.kind == Kind::KEYWORD && Text(t) == "private") return true;
  }
  return false;
}

void LinkResolver::ParameterTypes(const Method& m, std::string& out) const {
  // The types of the parameters as written, dotted, with their dimensions
  // or `...`, type arguments, annotations, `final` and names left out (the
  // table's form): a method's signature as its source spells it.
  if (m.member != NO_MEMBER) {
    for (std::uint32_t k = 0; k < m.arity; ++k) {
      out += table_.ParameterType(m.member, k);
      out += ',';
    }
    return;
  }
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  ParameterRanges(m, ranges);
  for (const auto& [first, end] : ranges) {
    std::size_t name = end;
    while (name > first && toks_[name - 1].kind != Kind::NAME) --name;
    for (std::size_t p = first; p < end; ++p) {
      const Tok& t = toks_[p];
      if (p + 1 == name || t.mark == '@' || (t.kind == Kind::KEYWORD && Text(t) == "final")) {
        continue;
      }
      if (t.kind == Kind::ANNOTATION) {
        if (MarkAt(p + 1) == '(') p = parenEnd_[p + 1];
        continue;
      }
      if (t.mark == '<') {
        for (int depth = 0; p < end; ++p) {
          if (toks_[p].mark == '<') ++depth;
          if (toks_[p].mark == '>' && --depth == 0) break;
        }
        continue;
      }
      out += Text(t);
    }
    out += ',';
  }
}

LinkResolver::ValueType LinkResolver::TextType(std::string_view text, TypeId owner) const {
  // A type as the table writes it (`Map.Entry[]`, `int...`), resolved in
  // the scope of `owner`'s declaration; its type variables are unknown.
  ValueType v;
  if (text.ends_with("...")) {
    ++v.dims;
    text.remove_suffix(3);
  }
  while (text.ends_with("[]")) {
    ++v.dims;
    text.remove_suffix(2);
  }
  v.primitive = PrimitiveLetter(text);
  if (v.primitive != 0) {
    v.kind = ValueType::Kind::PRIMITIVE;
    return v;
  }
  ValueType unresolved;  // a reference type's, as any name is
  unresolved.reference = true;
  unresolved.dims = v.dims;
  const std::size_t dot = text.find('.');
  const std::string_view first = text.substr(0, dot);
  if (first.empty() || owner == NO_ID || table_.TypeOf(owner).local) return unresolved;
  const PackageId from = table_.TypeOf(owner).package;
  TypeId type = NO_ID;
  for (TypeId e = owner; e != NO_ID && type == NO_ID; e = table_.TypeOf(e).enclosing) {
    for (std::uint32_t p = 0; p < table_.TypeOf(e).parameterCount; ++p) {
      if (table_.Parameter(e, p) == first) return unresolved;
    }
    type = table_.Member(e, first, from);
  }
  if (type == NO_ID) type = FindGlobalType(table_, table_.TypeOf(owner).source, first);
  if (type == NO_ID && dot != std::string_view::npos)
    type = table_.FindCanonical(text, from);
  else if (dot != std::string_view::npos) {
    for (std::string_view rest = text.substr(dot + 1); type != NO_ID && !rest.empty();) {
      const std::size_t next = rest.find('.');
      type = table_.Member(type, rest.substr(0, next), from);
      rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
    }
  }
  if (type == NO_ID) return unresolved;
  v.kind = ValueType::Kind::TYPE;
  v.type = type;
  return v;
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
    if (!frame.typeBody) {
      // An anonymous class's: the fields of the class it extends.
      const Variable* inherited = nullptr;
      if (frame.anonymousSuper == NO_ID ||
          FieldIn(frame.anonymousSuper, name, 1, inherited) != Search::NONE) {
        return inherited;
      }
      continue;
    }
    if (Inherits(frame.type, false)) {
      const Variable* inherited = nullptr;
      const Search found = FieldIn(frame.type, name, 0, inherited);
      if (found != Search::NONE) return inherited;
    }
  }
  return StaticField(name);
}

const LinkResolver::Variable* LinkResolver::StaticField(std::string_view name) const {
  // A field no scope declares: a single static import's of that name,
  // else the one on-demand static import that has it. An import of a type
  // outside the tree may be the one.
  if (!members_) return nullptr;
  for (const ResolvedImport& i : table_.SingleImports(source_)) {
    if (!i.isStatic || table_.ImportedName(i) != name) continue;
    const Variable* v = nullptr;
    if (i.type == NO_ID) return nullptr;
    if (FieldIn(i.type, name, 0, v) == Search::FOUND) return v;
  }
  const Variable* found = nullptr;
  for (const ResolvedImport& i : table_.OnDemandImports(source_)) {
    if (!i.isStatic) continue;
    if (i.type == NO_ID) return nullptr;
    const Variable* v = nullptr;
    const Search search = FieldIn(i.type, name, 0, v);
    if (search == Search::UNKNOWN || (search == Search::FOUND && found != nullptr)) return nullptr;
    if (search == Search::FOUND) found = v;
  }
  return found;
}

const LinkResolver::Method* LinkResolver::StaticMethod(std::size_t i) const {
  // A method no class around has: of the single static imports of that
  // name, else of the on-demand static imports, when one type has it.
  const std::string_view name = Text(toks_[i]);
  TypeId type = NO_ID;
  for (const ResolvedImport& im : table_.SingleImports(source_)) {
    if (!im.isStatic || table_.ImportedName(im) != name) continue;
    if (im.type == NO_ID || (type != NO_ID && type != im.type)) return nullptr;
    type = im.type;
  }
  if (type == NO_ID) {
    for (const ResolvedImport& im : table_.OnDemandImports(source_)) {
      if (!im.isStatic) continue;
      if (im.type == NO_ID) return nullptr;
      std::vector<Candidate> all;
      if (!MethodsIn(im.type, name, 0, all)) return nullptr;
      if (all.empty()) continue;
      if (type != NO_ID) return nullptr;
      type = im.type;
    }
  }
  const Method* found = nullptr;
  if (type != NO_ID) ChooseMethod(type, name, i + 1, found);
  return found;
}

const LinkResolver::Variable* LinkResolver::FindField(std::string_view name) const {
  for (std::size_t f = frames_.size(); f-- > 0;) {
    const Frame& frame = frames_[f];
    if (!frame.classBody) continue;
    if (!frame.typeBody) return nullptr;
    for (std::uint32_t k = frame.fieldsBegin; k < frame.fieldsEnd; ++k) {
      if (fields_[k].name == name) return &fields_[k];
    }
    const Variable* inherited = nullptr;
    if (Inherits(frame.type, false)) FieldIn(frame.type, name, 0, inherited);
    return inherited;
  }
  return nullptr;
}

const LinkResolver::Method* LinkResolver::FindMethod(std::size_t i) const {
  // The class around that has a method of that name (any arity), then its
  // one method of the call's arity when none of them takes varargs:
  // javac's first two phases, with no argument's type needed.
  const bool constructor = toks_[i].kind == Kind::KEYWORD;  // this(...)
  const std::string_view name = Text(toks_[i]);
  if (!constructor && IsObjectMethod(name) && object_ == NO_ID) return nullptr;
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
    bool any = false, unsure = false;
    for (std::uint32_t k = frame.methodsBegin; k < frame.methodsEnd; ++k) {
      const Method& m = methods_[k];
      if (m.constructor != constructor || (!constructor && m.name != name)) continue;
      any = true;
      unsure = unsure || m.varargs;
      if (m.arity == static_cast<std::uint32_t>(arity)) {
        unsure = unsure || found != nullptr;
        found = &m;
      }
    }
    if (constructor) return unsure ? nullptr : found;
    if (unsure) found = nullptr;
    // With no arguments there is no overload to choose: a class's own m()
    // overrides or hides any m() it inherits.
    if (any && arity == 0 && frame.typeBody && table_.TypeOf(frame.type).kind == TypeKind::CLASS) {
      return found;
    }
    if (!frame.typeBody) return nullptr;  // an anonymous class's
    // The innermost class with a member method of that name, its own or
    // inherited, is the one searched.
    const Search search = ChooseMethod(frame.type, name, i + 1, found);
    if (search != Search::NONE || thisQualified) return found;
  }
  return StaticMethod(i);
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
