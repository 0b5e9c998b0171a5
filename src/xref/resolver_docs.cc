// The links of doc comments' references: LinkResolver's part that finds
// the comments, the declarations they document, and resolves their
// references as javadoc does (JavacTrees.attributeDocReference: the type
// part in the declaration's scope, the member part by searchMethod and
// searchField of the type named, or of the class around).
#include <algorithm>
#include <functional>
#include <limits>

#include "xref/resolver.h"

namespace javapage {
namespace {

constexpr std::uint32_t NO_ANCHOR = std::numeric_limits<std::uint32_t>::max();

constexpr std::string_view PRIMITIVES[] = {"byte",  "short",  "int",  "long",
                                           "float", "double", "char", "boolean"};

bool IsPrimitive(std::string_view name) {
  return std::find(std::begin(PRIMITIVES), std::end(PRIMITIVES), name) != std::end(PRIMITIVES);
}

// Primitive subtyping (JLS 4.10.1): byte < short < int < long < float <
// double, and char < int.
bool IsPrimitiveSubtype(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (a == "boolean" || b == "boolean" || b == "char" || b == "byte") return false;
  const auto rank = [](std::string_view n) {
    return static_cast<int>(std::find(std::begin(PRIMITIVES), std::end(PRIMITIVES), n) -
                            std::begin(PRIMITIVES));
  };
  if (a == "char") return rank(b) >= rank("int");
  if (b == "short") return a == "byte";
  return rank(a) <= rank(b);
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool Less(const Link& a, const Link& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

}  // namespace

void LinkResolver::NoteComment(std::string_view text, std::size_t column) {
  bool opens = false;
  if (!docOpen_) {
    if (lineInComment_ && column == 0) return;  // a block comment going on
    if (!text.starts_with("/**") || text.starts_with("/**/")) return;
    docs_.push_back(
        DocComment{static_cast<std::uint32_t>(docPieces_.size()), 0, 0, NO_ANCHOR, false, false});
    docOpen_ = opens = true;
  }
  AddDocPiece(text, column);
  // Its end: a "*/" after the opening "/**".
  if (text.ends_with("*/") && (!opens || text.size() >= 5)) {
    docOpen_ = false;
    docs_.back().piecesEnd = static_cast<std::uint32_t>(docPieces_.size());
    docs_.back().next = static_cast<std::uint32_t>(toks_.size());
  }
}

std::string_view LinkResolver::Lasting(std::string_view name) const {
  const auto within = [name](const std::string& buffer) {
    const std::less_equal<const char*> before;  // an order of any two pointers
    return !buffer.empty() && before(buffer.data(), name.data()) &&
           before(name.data() + name.size(), buffer.data() + buffer.size());
  };
  if (within(text_) || within(docText_)) return name;
  return docNames_.emplace_back(name);
}

void LinkResolver::AddDocPiece(std::string_view text, std::size_t column) {
  docPieces_.push_back(DocPiece{line_, static_cast<std::uint32_t>(column),
                                static_cast<std::uint32_t>(docText_.size()),
                                static_cast<std::uint32_t>(text.size())});
  docText_ += text;
}

void LinkResolver::FindDocAnchors() {
  // The declaration each comment documents, as javac attaches a comment:
  // to the token after it, which must start a declaration (its modifiers
  // and annotations first); of two comments before one, the last.
  if (docOpen_) {  // unclosed at the end: no comment at all
    docs_.pop_back();
    docOpen_ = false;
  }
  const std::size_t size = toks_.size();
  declaresMethod_.clear();
  if (members_ && !docs_.empty()) {
    declaresMethod_.resize(size);
    for (const Method& m : typeMethods_) declaresMethod_[m.token] = true;
  }
  for (std::size_t k = 0; k < docs_.size(); ++k) {
    DocComment& d = docs_[k];
    d.anchor = NO_ANCHOR;
    if (k + 1 < docs_.size() && docs_[k + 1].next == d.next) continue;
    std::size_t i = d.next;
    if (i >= size) continue;
    if (i > 0) {
      const char b = toks_[i - 1].mark;
      if (b != ';' && b != '{' && b != '}' && b != ',') continue;
    }
    while (i < size) {
      const Tok& t = toks_[i];
      if (t.kind == Kind::KEYWORD && t.word == Word::MODIFIER) {
        ++i;
      } else if (Text(t) == "sealed") {  // a name, or a keyword where it is one
        ++i;
      } else if (Text(t) == "non" && MarkAt(i + 1) == '-' && i + 2 < size &&
                 Text(toks_[i + 2]) == "sealed") {
        i += 3;
      } else if (t.mark == '@' &&
                 !(KindAt(i + 1) == Kind::KEYWORD && toks_[i + 1].word == Word::INTERFACE)) {
        ++i;
        while (i < size && (toks_[i].kind == Kind::ANNOTATION || toks_[i].mark == '.')) ++i;
        if (MarkAt(i) == '(') i = parenEnd_[i] + 1;
      } else {
        break;
      }
    }
    if (i >= size) continue;
    const std::size_t at = toks_[i].mark == '@' ? i + 1 : i;  // `@interface`
    const Word w = at < size ? toks_[at].word : Word::OTHER;
    const bool type = (toks_[at].kind == Kind::KEYWORD &&
                       (w == Word::CLASS || w == Word::INTERFACE || w == Word::ENUM)) ||
                      (w == Word::RECORD && KindAt(at + 1) == Kind::NAME &&
                       (MarkAt(at + 2) == '(' || MarkAt(at + 2) == '<'));
    if (type) {
      // Resolved in the type's own scope, once its body opens.
      std::size_t j = at + 1;
      for (; j < size; ++j) {
        if (toks_[j].mark == '(') j = parenEnd_[j];
        if (j >= size || toks_[j].mark == '{' || toks_[j].mark == ';' || toks_[j].mark == '}')
          break;
      }
      if (j < size && toks_[j].mark == '{') {
        d.anchor = static_cast<std::uint32_t>(j);
        d.afterAnchor = true;
        d.type = true;
      }
      continue;
    }
    const Tok& t = toks_[i];
    if (t.kind == Kind::KEYWORD && t.word == Word::PACKAGE) {
      d.anchor = static_cast<std::uint32_t>(i);
      continue;
    }
    if ((t.kind == Kind::KEYWORD && t.word == Word::IMPORT) || t.mark == '{' || t.mark == '}' ||
        t.mark == ';') {
      continue;
    }
    // A member: resolved where its name's declaration ends, its type
    // parameters in scope.
    int angles = 0;
    std::size_t j = i;
    for (; j < size; ++j) {
      const char c = toks_[j].mark;
      if (c == '<') {
        ++angles;
      } else if (c == '>') {
        if (angles > 0) --angles;
      } else if (angles == 0 &&
                 (c == '(' || c == '=' || c == ';' || c == ',' || c == '{' || c == '}')) {
        break;
      }
    }
    if (j < size) d.anchor = static_cast<std::uint32_t>(j);
  }
}

void LinkResolver::ResolveDocsAt(std::size_t i, bool after) {
  while (nextDoc_ < docs_.size()) {
    const DocComment& d = docs_[nextDoc_];
    if (d.anchor == NO_ANCHOR) {
      ++nextDoc_;
      continue;
    }
    if (d.anchor > i || (d.anchor == i && d.afterAnchor && !after)) return;
    ++nextDoc_;
    ResolveDoc(d);
  }
}

void LinkResolver::ResolveDoc(const DocComment& doc) {
  // A member's comment documents it only in a class body: elsewhere (a
  // local variable, a statement) javac attaches it to nothing.
  if (!doc.type && !frames_.empty() && (!frames_.back().classBody || parenDepth_ > 0)) return;
  const TypeId self = !frames_.empty() && frames_.back().typeBody ? frames_.back().type : NO_ID;
  docLines_.clear();
  for (std::uint32_t p = doc.piecesBegin; p < doc.piecesEnd; ++p) {
    const DocPiece& piece = docPieces_[p];
    docLines_.push_back(DocLine{piece.line, piece.column,
                                std::string_view(docText_).substr(piece.start, piece.size)});
  }
  docRefs_.Clear();
  FindDocReferences(docLines_, docRefs_);
  for (const DocReference& ref : docRefs_.references) {
    TypeId owner = self;
    if (!ref.qualifier.text.empty()) {
      // Each part: a type in scope, or a package and then its types and
      // their member types, as a qualified type name.
      owner = NO_ID;
      const std::string_view q = ref.qualifier.text;
      TypeId type = NO_ID;
      PackageId package = NO_ID;
      bool resolved = true;
      for (std::size_t from = 0;;) {
        const std::size_t dot = q.find('.', from);
        const std::string_view part = q.substr(from, dot - from);
        if (from == 0) {
          const Found found = FindType(Lasting(part), type);
          if (found == Found::SHADOWED) {
            resolved = false;  // a type variable: members of its bound
            break;
          }
          if (found == Found::NONE) package = table_.Subpackage(0, part);
        } else if (type != NO_ID) {
          type = FindMember(type, part);
        } else {
          type = table_.TopLevel(package, part);
          if (type == NO_ID) package = table_.Subpackage(package, part);
        }
        if (type == NO_ID && package == NO_ID) {
          resolved = false;
          break;
        }
        if (type != NO_ID) {
          AddDocLink(ref.line, ref.qualifier.column + static_cast<std::uint32_t>(from),
                     static_cast<std::uint32_t>(part.size()), type);
        }
        if (dot == std::string_view::npos) break;
        from = dot + 1;
      }
      if (resolved) owner = type;
    }
    if (ref.member.text.empty() || !members_ || owner == NO_ID) continue;
    // Its name as the comment's line holds it, which outlasts the references.
    std::string_view name = ref.member.text;
    for (const DocLine& l : docLines_) {
      if (l.line == ref.line && ref.member.column >= l.column &&
          ref.member.column - l.column + name.size() <= l.text.size()) {
        name = l.text.substr(ref.member.column - l.column, name.size());
      }
    }
    DocMemberRef m{
        ref.line, ref.member.column, static_cast<std::uint32_t>(ref.member.text.size()), name,
        owner,    ref.hasParameters, static_cast<std::uint32_t>(docParams_.size()),      0};
    for (std::uint32_t p = ref.parametersBegin; p < ref.parametersEnd; ++p) {
      docParams_.push_back(ResolveTypeText(docRefs_.parameters[p]));
    }
    m.paramsEnd = static_cast<std::uint32_t>(docParams_.size());
    docMembers_.push_back(m);
  }
}

template <typename Scope>
LinkResolver::ParamType LinkResolver::ResolveTypeIn(std::string_view text,
                                                    const Scope& scope) const {
  // `p.Type[]`, `int...`: its dimensions, then its name: the first part a
  // type in the scope and each later one its member type, or the whole a
  // canonical name.
  ParamType t;
  std::string_view s = TrimBlanks(text);
  for (;;) {
    if (s.ends_with("[]")) {
      s = TrimBlanks(s.substr(0, s.size() - 2));
    } else if (s.ends_with("...")) {
      s = TrimBlanks(s.substr(0, s.size() - 3));
    } else {
      break;
    }
    ++t.dims;
  }
  if (IsPrimitive(s)) {
    t.kind = ParamType::Kind::PRIMITIVE;
    t.name = s;
    return t;
  }
  if (s.empty() || s.find_first_of("<>?&@ \t[]") != std::string_view::npos) return t;
  const std::size_t dot = s.find('.');
  TypeId type = NO_ID;
  const Found found = scope.First(s.substr(0, dot), type);
  if (found == Found::SHADOWED) return t;
  if (found == Found::TYPE) {
    for (std::size_t from = dot; from != std::string_view::npos && type != NO_ID;) {
      const std::size_t next = s.find('.', from + 1);
      type = scope.Member(type, s.substr(from + 1, next - from - 1));
      from = next;
    }
    if (type == NO_ID) return t;
  } else if (dot != std::string_view::npos) {
    type = scope.Canonical(s);
  }
  if (type == NO_ID) {
    t.kind = ParamType::Kind::OTHER;
    t.name = s;
    return t;
  }
  t.kind = ParamType::Kind::TREE;
  t.type = type;
  return t;
}

LinkResolver::ParamType LinkResolver::ResolveTypeText(std::string_view text,
                                                      std::string_view first) const {
  // In the scope here. The scope's answers are kept by name: `first`, the
  // first name's bytes where `text` does not last, is the one asked.
  struct Here {
    const LinkResolver& r;
    std::string_view first;
    Found First(std::string_view name, TypeId& out) const {
      return r.FindType(r.Lasting(first.empty() ? name : first), out);
    }
    TypeId Member(TypeId owner, std::string_view name) const { return r.FindMember(owner, name); }
    TypeId Canonical(std::string_view dotted) const {
      return r.table_.FindCanonical(dotted, r.table_.PackageOf(r.source_));
    }
  };
  return ResolveTypeIn(text, Here{*this, first});
}

void LinkResolver::NoteDeclaredParameters(std::size_t name) {
  // Each parameter's type as written (annotations, `final` and the
  // receiver parameter left out), resolved in the method's own scope.
  const std::size_t open = name + 1;
  const std::size_t close = parenEnd_[open];
  if (close >= toks_.size()) return;
  const auto begin = static_cast<std::uint32_t>(declParams_.size());
  std::string dotted;
  for (std::size_t k = open + 1; k < close; ++k) {
    dotted.clear();
    std::string_view first;
    std::uint8_t dims = 0;
    bool receiver = false, typeDone = false, anno = false, unsure = false, arguments = false;
    int angles = 0;
    for (; k < close; ++k) {
      const Tok& t = toks_[k];
      if (angles > 0) {
        if (t.mark == '<') ++angles;
        if (t.mark == '>') --angles;
        continue;
      }
      if (t.mark == ',') break;
      if (t.kind == Kind::ANNOTATION || t.mark == '@') {
        anno = true;
        continue;
      }
      if (t.mark == '(') {
        k = parenEnd_[k];
        anno = false;
        continue;
      }
      if (t.mark == '.' && anno) continue;
      anno = false;
      if (t.kind == Kind::KEYWORD && t.word == Word::MODIFIER) continue;
      if (t.kind == Kind::KEYWORD && t.word == Word::THIS) {
        receiver = true;
        continue;
      }
      if (t.kind == Kind::KEYWORD && t.word == Word::PRIMITIVE && dotted.empty()) {
        dotted = Text(t);
        typeDone = true;
      } else if (t.mark == '<') {
        angles = 1;
        arguments = true;
      } else if (t.mark == ']') {
        ++dims;
      } else if (t.mark == '[') {
      } else if (t.mark == '.') {
        if (MarkAt(k + 1) == '.' && MarkAt(k + 2) == '.') {
          ++dims;
          k += 2;
        } else {
          dotted += '.';
          typeDone = false;
        }
      } else if (t.kind == Kind::NAME && !typeDone) {
        if (dotted.empty()) first = Text(t);
        dotted += Text(t);
        typeDone = true;
      } else if (t.kind != Kind::NAME) {
        unsure = true;
      }
    }
    if (receiver) continue;
    ParamType p;
    if (!unsure && !dotted.empty()) p = ResolveTypeText(dotted, first);
    // A type variable's erasure: its first bound's, or Object's.
    std::string bound;
    for (int depth = 0;
         p.kind == ParamType::Kind::UNKNOWN && !unsure && depth < 4 &&
         dotted.find_first_of(".<") == std::string::npos && TypeVariableBound(name, dotted, bound);
         ++depth) {
      const std::uint8_t dimsBefore = p.dims;
      dotted = bound.empty() ? std::string("Object") : bound;
      p = ResolveTypeText(dotted);
      p.dims = static_cast<std::uint8_t>(p.dims + dimsBefore);
      p.variable = true;
    }
    p.dims = static_cast<std::uint8_t>(p.dims + dims);
    p.arguments = arguments ? Arguments::SOME : Arguments::NONE;
    declParams_.push_back(std::move(p));
  }
  declaredParams_[static_cast<std::uint32_t>(name)] = {
      begin, static_cast<std::uint32_t>(declParams_.size())};
}

bool LinkResolver::TypeParameterBound(std::size_t open, std::string_view name,
                                      std::string& bound) const {
  // In the type parameters from `open` ('<'): whether `name` is one, and
  // its first bound's name (empty for none).
  int depth = 0;
  bool expectName = true;
  for (std::size_t k = open; k < toks_.size(); ++k) {
    const Tok& t = toks_[k];
    if (t.mark == '<') ++depth;
    if (t.mark == '>' && --depth == 0) return false;
    if (depth != 1) continue;
    if (t.mark == ',') expectName = true;
    if (t.kind != Kind::NAME || !expectName) continue;
    expectName = false;
    if (Text(t) != name) continue;
    bound.clear();
    if (KindAt(k + 1) != Kind::KEYWORD || toks_[k + 1].word != Word::EXTENDS) return true;
    for (std::size_t b = k + 2; b < toks_.size(); ++b) {
      if (toks_[b].kind == Kind::NAME) {
        bound += Text(toks_[b]);
      } else if (toks_[b].mark == '.') {
        bound += '.';
      } else if (toks_[b].kind != Kind::ANNOTATION && toks_[b].mark != '@') {
        break;
      }
    }
    return true;
  }
  return false;
}

bool LinkResolver::TypeVariableBound(std::size_t method, std::string_view name,
                                     std::string& bound) const {
  // The method's own type parameters (a '<' after its modifiers), then
  // those of the types around, innermost first.
  std::size_t k = method;
  while (k > 0 && toks_[k - 1].mark != ';' && toks_[k - 1].mark != '{' &&
         toks_[k - 1].mark != '}') {
    --k;
  }
  while (k < method) {
    const Tok& t = toks_[k];
    if (t.kind == Kind::KEYWORD && t.word == Word::MODIFIER) {
      ++k;
    } else if (t.mark == '@' || t.kind == Kind::ANNOTATION || t.mark == '.') {
      ++k;
      if (MarkAt(k) == '(') k = parenEnd_[k] + 1;
    } else {
      break;
    }
  }
  if (MarkAt(k) == '<' && TypeParameterBound(k, name, bound)) return true;
  for (std::size_t f = frames_.size(); f-- > 0;) {
    if (!frames_[f].typeBody) continue;
    const TypeMembers* m = MembersOf(frames_[f].type);
    if (m != nullptr && m->typeParameters != 0 &&
        TypeParameterBound(m->typeParameters, name, bound))
      return true;
  }
  return false;
}

LinkResolver::Tri LinkResolver::MatchParameters(const DocMemberRef& ref,
                                                std::span<const ParamType> declared) const {
  // javadoc's hasParameterTypes: the reference's types each a subtype of
  // the parameter's, or each the same as the parameter's erasure.
  if (declared.size() != ref.paramsEnd - ref.paramsBegin) return Tri::NO;
  // Of each pair, then of all: NO where one is NO, else UNKNOWN where one is.
  const auto both = [](Tri a, Tri b) {
    return a == Tri::NO || b == Tri::NO ? Tri::NO : a == Tri::YES ? b : Tri::UNKNOWN;
  };
  Tri subtypes = Tri::YES, same = Tri::YES;
  for (std::uint32_t k = 0; k < declared.size(); ++k) {
    const ParamType& r = docParams_[ref.paramsBegin + k];
    const ParamType& d = declared[k];
    using K = ParamType::Kind;
    Tri sub = Tri::UNKNOWN, equal = Tri::UNKNOWN;
    if (r.kind == K::UNKNOWN || d.kind == K::UNKNOWN) {
    } else if (d.variable) {
      // No type but the variable is its subtype; its erasure is its bound's.
      sub = Tri::NO;
      if (r.dims != d.dims || r.kind != d.kind) {
        equal = r.kind == K::OTHER || d.kind == K::OTHER ? Tri::UNKNOWN : Tri::NO;
      } else if (r.kind == K::TREE) {
        equal = r.type == d.type ? Tri::YES : Tri::NO;
      } else if (r.kind == K::OTHER) {
        equal = r.name == d.name ? Tri::YES : Tri::UNKNOWN;
      }
    } else if (r.kind == K::PRIMITIVE && d.kind == K::PRIMITIVE) {
      const bool dims = r.dims == d.dims;
      equal = dims && r.name == d.name ? Tri::YES : Tri::NO;
      sub = dims && (r.dims == 0 ? IsPrimitiveSubtype(r.name, d.name) : r.name == d.name) ? Tri::YES
                                                                                          : Tri::NO;
    } else if (r.dims < d.dims) {
      sub = equal = Tri::NO;
    } else if (r.dims > d.dims) {
      // An array is an Object, a Cloneable, a Serializable, and no other
      // type's subtype.
      equal = Tri::NO;
      sub = d.kind != K::PRIMITIVE && IsArraySupertype(d) ? Tri::YES : Tri::NO;
    } else if (r.kind == K::PRIMITIVE || d.kind == K::PRIMITIVE) {
      sub = equal = Tri::NO;  // no boxing in subtyping
    } else if (r.kind == K::TREE && d.kind == K::TREE) {
      equal = r.type == d.type ? Tri::YES : Tri::NO;
      // Not a subtype of the raw type: of no parameterization of it either.
      sub = IsSubtype(r.type, d.type);
      if (sub == Tri::YES && d.arguments != Arguments::NONE &&
          !(d.arguments == Arguments::MAYBE && table_.TypeOf(d.type).parameterCount == 0)) {
        // A reference's type is raw: a subtype of no parameterized type,
        // unless a class that is not generic extends that one.
        const bool raw = r.type == d.type || table_.TypeOf(r.type).parameterCount > 0;
        sub = d.arguments == Arguments::SOME && raw ? Tri::NO : Tri::UNKNOWN;
      }
    } else if (r.kind == K::OTHER && d.kind == K::OTHER && r.name == d.name) {
      equal = Tri::YES;
      if (d.arguments == Arguments::NONE) sub = Tri::YES;
    }
    subtypes = both(subtypes, sub);
    same = both(same, equal);
  }
  if (subtypes == Tri::YES || same == Tri::YES) return Tri::YES;
  return subtypes == Tri::NO && same == Tri::NO ? Tri::NO : Tri::UNKNOWN;
}

bool LinkResolver::IsArraySupertype(const ParamType& type) const {
  static constexpr std::string_view NAMES[] = {
      "Object",           "Cloneable",           "Serializable",
      "java.lang.Object", "java.lang.Cloneable", "java.io.Serializable"};
  // Of the tree by its qualified name, else as the source names it.
  const std::string name =
      type.kind == ParamType::Kind::TREE ? table_.QualifiedName(type.type) : type.name;
  return std::find(std::begin(NAMES), std::end(NAMES), name) != std::end(NAMES) &&
         (type.kind != ParamType::Kind::TREE || name.find('.') != std::string::npos);
}

bool LinkResolver::AllSupertypes(TypeId type, std::span<const TypeId>& out) const {
  // Its supertypes as written, when every one of them is a type of the tree.
  const TypesTable::Type& t = table_.TypeOf(type);
  if (t.local) {
    out = {};
    for (const LocalSupertypes& s : localSupers_) {
      if (s.owner == type) out = std::span<const TypeId>(localSuperIds_).subspan(s.start, s.count);
    }
  } else {
    out = table_.Supertypes(type);
    // The table adds java.lang.Enum or Record, when it holds them, after.
    const TypeId implicit = JavaLangType(t.kind == TypeKind::ENUM     ? "Enum"
                                         : t.kind == TypeKind::RECORD ? "Record"
                                                                      : std::string_view());
    if (implicit != NO_ID && !out.empty() && out.back() == implicit)
      out = out.first(out.size() - 1);
  }
  if (out.size() < t.superCount) return false;
  out = out.first(t.superCount);
  return true;
}

LinkResolver::Tri LinkResolver::IsSubtype(TypeId a, TypeId b) const {
  // Through the tree's supertypes: a type outside the tree is a subtype of
  // none of the tree's.
  if (a == b || b == JavaLangType("Object")) return Tri::YES;
  std::vector<TypeId> seen{a};
  for (std::size_t k = 0; k < seen.size() && k < 1024; ++k) {
    std::span<const TypeId> supers;
    if (!AllSupertypes(seen[k], supers) && !table_.TypeOf(seen[k]).local) {
      supers = table_.Supertypes(seen[k]);
    }
    const TypesTable::Type& t = table_.TypeOf(seen[k]);
    const TypeId implicit = t.kind == TypeKind::ENUM     ? JavaLangType("Enum")
                            : t.kind == TypeKind::RECORD ? JavaLangType("Record")
                                                         : NO_ID;
    if (implicit == b) return Tri::YES;
    for (const TypeId s : supers) {
      if (s == b) return Tri::YES;
      if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    }
    if (implicit != NO_ID && std::find(seen.begin(), seen.end(), implicit) == seen.end()) {
      seen.push_back(implicit);
    }
  }
  return Tri::NO;
}

bool LinkResolver::SearchedSupertypes(TypeId type, std::vector<TypeId>& out,
                                      bool& objectMissing) const {
  // After a type's own members javadoc searches its superclass, then its
  // interfaces: false when one of them is no type of the tree. A class
  // that extends none extends java.lang.Object (`objectMissing` when the
  // tree holds none), an enum java.lang.Enum.
  out.clear();
  objectMissing = false;
  const TypesTable::Type& t = table_.TypeOf(type);
  if (t.kind == TypeKind::RECORD || t.kind == TypeKind::ANNOTATION) return false;
  std::span<const TypeId> supers;
  if (!AllSupertypes(type, supers)) return false;
  if (t.kind == TypeKind::ENUM) {
    const TypeId e = JavaLangType("Enum");
    if (e == NO_ID) return false;
    out.push_back(e);
  } else if (t.kind == TypeKind::CLASS &&
             std::none_of(supers.begin(), supers.end(),
                          [this](TypeId s) { return table_.TypeOf(s).kind == TypeKind::CLASS; })) {
    const TypeId object = JavaLangType("Object");
    if (object == NO_ID) objectMissing = true;
    if (object != NO_ID && object != type) out.push_back(object);
  }
  out.insert(out.end(), supers.begin(), supers.end());
  return true;
}

LinkResolver::ParamType LinkResolver::ResolveMemberParameter(MemberId member,
                                                             std::uint32_t k) const {
  // A parameter type as another source writes it, in the scope of its
  // declaration there: the type parameters and member types of its type
  // and the types around, then that source's own scope. The method's own
  // type parameters are not in the table: a name of a type of the tree
  // might be one.
  struct Scopes {
    const TypesTable& table;
    std::span<const TypeId> chain;  // the type, then each type around it
    std::uint32_t source;
    TypeId At(std::size_t level) const { return chain[level]; }
    std::size_t Levels() const { return chain.size(); }
    bool IsTypeVariable(std::size_t level, std::string_view name) const {
      const TypeId t = At(level);
      for (std::uint32_t p = 0; p < table.TypeOf(t).parameterCount; ++p) {
        if (table.Parameter(t, p) == name) return true;
      }
      return false;
    }
    TypeId LocalType(std::size_t, std::string_view) const { return NO_ID; }
    TypeId MemberType(std::size_t level, std::string_view name) const {
      return table.Member(At(level), name, table.PackageOf(source));
    }
    TypeId GlobalType(std::string_view name) const { return FindGlobalType(table, source, name); }
  };
  struct There {
    const TypesTable& table;
    std::span<const TypeId> chain;
    std::uint32_t source;
    Found First(std::string_view name, TypeId& out) const {
      return javapage::FindType(Scopes{table, chain, source}, name, out);
    }
    TypeId Member(TypeId type, std::string_view name) const {
      return table.Member(type, name, table.PackageOf(source));
    }
    TypeId Canonical(std::string_view dotted) const {
      return table.FindCanonical(dotted, table.PackageOf(source));
    }
  };
  TypeId chain[MAX_SUPERTYPE_DEPTH];
  std::size_t depth = 0;
  for (TypeId t = table_.MemberOf(member).owner; t != NO_ID; t = table_.TypeOf(t).enclosing) {
    if (depth == MAX_SUPERTYPE_DEPTH) return ParamType{};  // nested past belief: unknown
    chain[depth++] = t;
  }
  ParamType t = ResolveTypeIn(
      table_.ParameterType(member, k),
      There{table_, std::span<const TypeId>(chain, depth), table_.MemberSource(member)});
  t.arguments = Arguments::MAYBE;  // the table keeps no type arguments
  return t;
}

LinkResolver::Search LinkResolver::OwnDocMember(TypeId type, const DocMemberRef& ref, Own what,
                                                DocTarget& out) const {
  // Of the type's own members: a field of that name; the first method of
  // that name, or with parameters the last that matches them; a
  // constructor, the last, or the last that matches. The source's own
  // types from its tokens, the others' from the table.
  const bool method = what == Own::METHOD, constructor = what == Own::CONSTRUCTOR;
  const bool last = constructor || ref.hasParameters;
  if (const TypeMembers* m = MembersOf(type)) {
    if (what == Own::FIELD) {
      for (std::uint32_t k = m->fieldsBegin; k < m->fieldsEnd; ++k) {
        if (typeFields_[k].name != ref.name) continue;
        out = DocTarget{type, typeFields_[k].kind, source_, toks_[typeFields_[k].token].line};
        return Search::FOUND;
      }
      return Search::NONE;
    }
    const std::uint32_t count = m->methodsEnd - m->methodsBegin;
    for (std::uint32_t n = 0; n < count; ++n) {
      const Method& candidate = typeMethods_[last ? m->methodsEnd - 1 - n : m->methodsBegin + n];
      if (candidate.constructor != constructor || (method && candidate.name != ref.name)) continue;
      Tri match = Tri::YES;
      if (ref.hasParameters) {
        const auto found = declaredParams_.find(candidate.token);
        match =
            found == declaredParams_.end()
                ? Tri::UNKNOWN
                : MatchParameters(ref, std::span<const ParamType>(declParams_)
                                           .subspan(found->second.first,
                                                    found->second.second - found->second.first));
      }
      if (match == Tri::UNKNOWN) return Search::UNKNOWN;
      if (match == Tri::YES) {
        out = DocTarget{type, constructor ? LinkKind::CONSTRUCTOR : LinkKind::METHOD, source_,
                        toks_[candidate.token].line};
        return Search::FOUND;
      }
    }
    return Search::NONE;
  }
  if (table_.TypeOf(type).local) return Search::UNKNOWN;
  const std::span<const TypesTable::MemberEntry> members = table_.Members(type);
  std::vector<ParamType> declared;
  for (std::size_t n = 0; n < members.size(); ++n) {
    const std::size_t k = last ? members.size() - 1 - n : n;
    const TypesTable::MemberEntry& e = members[k];
    const auto id = static_cast<MemberId>(table_.TypeOf(type).members + k);
    const bool field = e.kind == MemberKind::FIELD || e.kind == MemberKind::ENUM_CONSTANT ||
                       e.kind == MemberKind::RECORD_COMPONENT;
    if (what == Own::FIELD
            ? !field
            : e.kind != (constructor ? MemberKind::CONSTRUCTOR : MemberKind::METHOD)) {
      continue;
    }
    if (!constructor && table_.MemberName(id) != ref.name) continue;
    Tri match = Tri::YES;
    if (what != Own::FIELD && ref.hasParameters) {
      declared.clear();
      for (std::uint32_t p = 0; p < e.parameterCount; ++p) {
        declared.push_back(ResolveMemberParameter(id, p));
      }
      match = MatchParameters(ref, declared);
    }
    if (match == Tri::UNKNOWN) return Search::UNKNOWN;
    if (match == Tri::NO) continue;
    const LinkKind kind = e.kind == MemberKind::ENUM_CONSTANT ? LinkKind::ENUM_CONSTANT
                          : field                             ? LinkKind::FIELD
                          : constructor                       ? LinkKind::CONSTRUCTOR
                                                              : LinkKind::METHOD;
    out = DocTarget{type, kind, table_.MemberSource(id), e.line};
    return Search::FOUND;
  }
  return Search::NONE;
}

LinkResolver::Search LinkResolver::SearchDocMethod(TypeId type, const DocMemberRef& ref,
                                                   std::vector<TypeId>& visited,
                                                   DocTarget& out) const {
  // javadoc's searchMethod: the type's own methods, then its superclass,
  // its interfaces, its enclosing class.
  if (type == NO_ID || visited.size() > 64) return Search::UNKNOWN;
  if (std::find(visited.begin(), visited.end(), type) != visited.end()) return Search::NONE;
  visited.push_back(type);
  const Search own = OwnDocMember(type, ref, Own::METHOD, out);
  if (own != Search::NONE) return own;
  const TypesTable::Type& t = table_.TypeOf(type);
  // An enum's implicit values and valueOf are declared nowhere.
  if (t.kind == TypeKind::ENUM && (ref.name == "values" || ref.name == "valueOf")) {
    return Search::UNKNOWN;
  }
  std::vector<TypeId> supers;
  bool objectMissing = false;
  if (!SearchedSupertypes(type, supers, objectMissing) ||
      (objectMissing && IsObjectMethod(ref.name))) {
    return Search::UNKNOWN;
  }
  for (const TypeId s : supers) {
    const Search found = SearchDocMethod(s, ref, visited, out);
    if (found != Search::NONE) return found;
  }
  return t.enclosing == NO_ID ? Search::NONE : SearchDocMethod(t.enclosing, ref, visited, out);
}

LinkResolver::Search LinkResolver::SearchDocField(TypeId type, const DocMemberRef& ref,
                                                  std::vector<TypeId>& visited,
                                                  DocTarget& out) const {
  // javadoc's searchField: the type's own fields, then its enclosing
  // class, its superclass, its interfaces.
  if (type == NO_ID || visited.size() > 64) return Search::UNKNOWN;
  if (std::find(visited.begin(), visited.end(), type) != visited.end()) return Search::NONE;
  visited.push_back(type);
  // A record's fields are its components', which javac declares itself.
  if (table_.TypeOf(type).kind == TypeKind::RECORD) return Search::UNKNOWN;
  const Search own = OwnDocMember(type, ref, Own::FIELD, out);
  if (own != Search::NONE) return own;
  const TypesTable::Type& t = table_.TypeOf(type);
  if (t.enclosing != NO_ID) {
    const Search found = SearchDocField(t.enclosing, ref, visited, out);
    if (found != Search::NONE) return found;
  }
  std::vector<TypeId> supers;
  bool objectMissing = false;
  if (!SearchedSupertypes(type, supers, objectMissing)) return Search::UNKNOWN;
  for (const TypeId s : supers) {
    const Search found = SearchDocField(s, ref, visited, out);
    if (found != Search::NONE) return found;
  }
  return Search::NONE;
}

void LinkResolver::ResolveDocMembers() {
  std::vector<TypeId> visited;
  for (const DocMemberRef& ref : docMembers_) {
    const TypeId owner = ref.owner;
    const auto link = [&](const DocTarget& to) {
      docLinks_.push_back(
          Link{ref.line, ref.column, ref.size, NO_ID, false, to.kind, to.source, to.line, true});
    };
    DocTarget method, field;
    if (ref.name == table_.Name(owner)) {
      // A constructor, the type's own (none declared: the implicit one,
      // declared nowhere).
      if (table_.TypeOf(owner).kind != TypeKind::RECORD &&
          OwnDocMember(owner, ref, Own::CONSTRUCTOR, method) == Search::FOUND) {
        link(method);
      }
      continue;
    }
    visited.clear();
    const Search methods = SearchDocMethod(owner, ref, visited, method);
    if (ref.hasParameters) {
      if (methods == Search::FOUND) link(method);
      continue;
    }
    if (methods == Search::FOUND && method.owner == owner &&
        OwnDocMember(owner, ref, Own::FIELD, field) == Search::NONE &&
        table_.TypeOf(owner).kind != TypeKind::RECORD) {
      // The type's own method: a field of another class wins only if that
      // class is a subtype of this one, which only a class around it can be.
      bool sure = true;
      for (TypeId e = table_.TypeOf(owner).enclosing; e != NO_ID && sure;
           e = table_.TypeOf(e).enclosing) {
        sure = IsSubtype(e, owner) == Tri::NO;
      }
      if (sure) {
        link(method);
        continue;
      }
    }
    visited.clear();
    const Search fields = SearchDocField(owner, ref, visited, field);
    if (fields == Search::UNKNOWN) continue;
    bool toField = fields == Search::FOUND;
    if (toField && methods == Search::FOUND) {
      // A field before a method when the field's class is a subtype of the method's.
      toField = IsSubtype(field.owner, method.owner) == Tri::YES;
    } else if (toField && methods == Search::UNKNOWN) {
      // The field is the type's own: a method of its type or of its
      // supertypes would lose to it, one of the classes around it not.
      if (field.owner != owner) continue;
      const TypeId enclosing = table_.TypeOf(owner).enclosing;
      visited.assign(1, owner);
      DocTarget around;
      if (enclosing != NO_ID && SearchDocMethod(enclosing, ref, visited, around) != Search::NONE) {
        continue;
      }
    }
    if (toField) {
      link(field);
    } else if (methods == Search::FOUND) {
      link(method);
    }
  }
  std::sort(docLinks_.begin(), docLinks_.end(), Less);
}

void LinkResolver::AddDocLink(std::uint32_t line, std::uint32_t column, std::uint32_t size,
                              TypeId type) {
  docLinks_.push_back(Link{line, column, size, type, false, LinkKind::TYPE, source_, 0, true});
}

}  // namespace javapage
