// The names of one source that refer to types of the tree, resolved by the
// Java language's scopes against the types table.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "highlight/modern_scanner.h"
#include "highlight/tokens.h"
#include "xref/doc_links.h"
#include "xref/scope.h"
#include "xref/types_table.h"

namespace javapage {

/// What a link leads to: a type of the table, or the declaration of a
/// field, enum constant, parameter, local variable, method or constructor.
enum class LinkKind : std::uint8_t {
  TYPE,
  FIELD,
  ENUM_CONSTANT,
  PARAMETER,
  LOCAL,
  METHOD,
  CONSTRUCTOR
};

/// Whether `name` is that of a method every class inherits from
/// java.lang.Object: a call of it may always mean an inherited one.
bool IsObjectMethod(std::string_view name);

/// The word for `kind`: type, field, enum_constant, parameter, local, method, constructor.
std::string_view LinkKindName(LinkKind kind);

/// A name token that refers to a type of the table, or (when the resolver
/// links members) to a declaration in a source.
struct Link {
  std::uint32_t line = 0;    ///< from 1
  std::uint32_t column = 0;  ///< byte offset of the name in its line, from 0
  std::uint32_t size = 0;    ///< bytes of the name
  TypeId target = NO_ID;     ///< of a type's link; NO_ID for a member's
  /// The name in the type's own declaration (`class Foo`): the place its
  /// uses are listed from, not a use.
  bool declaration = false;
  LinkKind kind = LinkKind::TYPE;
  std::uint32_t targetSource = 0;  ///< a member's: the source that declares it
  std::uint32_t targetLine = 0;    ///< and the line of its name there
  /// A name in a doc comment's reference (`{@link Foo#bar}`), not in code.
  bool doc = false;
};

/// Resolves the names of one source at a time: Start, every line with
/// AddLine (the resolver scans it with ScanTokensModern), then Resolve, then
/// the links line by line. The links wait for the whole source because a
/// name's meaning can hang on what follows it: a `(` on the next line, a
/// field declared further down. One resolver serves many sources in turn
/// (one a worker); it holds one source's bytes and tokens, and reads the
/// table only.
///
/// The rules (the language's, as javac's Resolve.findType applies them, in
/// the steps of scope.h): a
/// name that starts a dotted name is looked up innermost first among type
/// parameters of the methods and types around it (which shadow: no link),
/// local types of the blocks around it from their declaration on, member
/// types of each type around it and of its supertypes, then the source's
/// single-type and static imports, its package, its on-demand imports and
/// java.lang; failing those, as a package, whose parts never link. Each
/// later part is a member type of the type before it, or a type or
/// subpackage of the package before it. Where an expression may stand, a
/// variable, parameter or field in scope of that name comes first, and the
/// name is no type. A name followed by `(` is a method (after `new`, a
/// type); declared names (variables, methods, type parameters, enum
/// constants), labels and names after a `.` that follows anything but a
/// resolved name never link.
///
/// A doc comment's references (`{@link}`, `{@linkplain}`, `@see`, `@throws`,
/// `@exception`; see doc_links.h) link as javadoc resolves them: in the
/// scope of the declaration the comment documents, its type part by the
/// steps above, its member part (with `members`) by javadoc's search of the
/// type, its enclosing types and supertypes, overloads by the reference's
/// parameter types; a comment that documents nothing links nothing.
class LinkResolver final : private TokenSink {
 public:
  /// With `members`, the names that javac's rules resolve to a variable,
  /// method or constructor declared in the tree link too (see
  /// FindVariable, FindMethod, ChooseMethod; other sources' members are
  /// the table's).
  explicit LinkResolver(const TypesTable& table, bool members = false)
      : table_(table), members_(members) {}

  /// Starts source `source` of the table (its index from AddSource).
  void Start(std::uint32_t source);

  /// Adds the next line of the source, without its line end.
  void AddLine(std::string_view line);

  /// Resolves the source's names; the links are in order of line and
  /// column and stay until the next Start.
  const std::vector<Link>& Resolve();

  /// The links of `line`, asked in increasing order of lines after Resolve:
  /// a page writer's way through them while it writes the lines.
  std::span<const Link> LinksOnLine(std::uint32_t line);

  /// Whether a method's parameter type had type arguments: the table
  /// keeps none (MAYBE).
  enum class Arguments : std::uint8_t { NONE, SOME, MAYBE };
  /// A type as a doc reference's parameter or a method's parameter names
  /// it: a primitive, a type of the table, another name (of no type in
  /// the tree: a library's), or one this cannot tell (a type variable,
  /// type arguments).
  struct ParamType {
    enum class Kind : std::uint8_t { PRIMITIVE, TREE, OTHER, UNKNOWN } kind = Kind::UNKNOWN;
    std::uint8_t dims = 0;
    Arguments arguments = Arguments::NONE;
    bool variable = false;  // a type variable's erasure: the same type, or none's subtype
    TypeId type = NO_ID;
    std::string name;  // a primitive's or another name's
  };
  /// The type of the `k`-th parameter of a method or constructor of the
  /// table, as its source writes it, in the scope of its declaration there.
  static ParamType MemberParameterType(const TypesTable& table, MemberId member, std::uint32_t k);

 private:
  /// The words the rules look at, classified once as the tokens come.
  enum class Word : std::uint8_t {
    OTHER,
    PRIMITIVE,
    VAR,
    MODIFIER,
    CONTEXTUAL,
    PERMITS,
    CLASS,
    INTERFACE,
    ENUM,
    RECORD,
    NEW,
    THROWS,
    IMPORT,
    PACKAGE,
    EXTENDS,
    IMPLEMENTS,
    INSTANCEOF,
    SUPER,
    BREAK,
    THIS,
    CASE,
    SWITCH
  };
  static Word Classify(std::string_view word);
  /// What a token is; a mark is one byte of punctuation or an operator.
  enum class Kind : std::uint8_t { NONE, NAME, ANNOTATION, KEYWORD, LITERAL, MARK };
  /// The statement at a source's top level being read.
  enum class Statement : std::uint8_t { NONE, PACKAGE, IMPORT };
  struct Tok {
    std::uint32_t line;
    std::uint32_t column;
    std::uint32_t offset;  // in text_
    std::uint32_t size;
    std::uint32_t width;  // on its line: more than size where written with a Unicode escape
    Kind kind;
    char mark;  // of a mark, else '\0'
    Word word;  // of a name or keyword
  };
  /// A variable in scope: a field (of a type body open), an enum constant,
  /// a record component, a parameter or a local; NONE where a name is
  /// declared that is no variable of these (a case label's constant).
  struct Variable {
    std::string_view name;
    std::uint32_t token;  // its name's, in toks_
    LinkKind kind;
    bool binding = false;         // a pattern's, whose scope may reach past its statement
    MemberId member = NO_MEMBER;  // one of another source's types, from the table
  };
  /// A method or constructor declared in a type body open.
  struct Method {
    std::string_view name;
    std::uint32_t token;
    std::uint32_t arity;
    bool varargs;
    bool constructor;
    MemberId member = NO_MEMBER;  // one of another source's types, from the table
  };
  /// What a switch's case labels name: the constants of an enum the
  /// source declares, or constants in scope (a primitive selector).
  enum class SwitchKind : std::uint8_t { NONE, ENUM, CONSTANTS };
  struct Frame {
    bool typeBody;
    SwitchKind switchKind;  // a switch's body
    TypeId switchType;      // its enum
    bool classBody;         // a type body, or an anonymous class's (whatever it extends)
    bool enumConstants;     // an enum's body before its first ';'
    TypeId type;            // the type whose body this is, or around it
    TypeId anonymousSuper;  // an anonymous class's body: the type it extends
    std::uint32_t vars, typeVars, locals;
    int parenDepth;                          // of the frame around
    std::uint32_t fieldsBegin, fieldsEnd;    // a type body's fields in fields_
    std::uint32_t methodsBegin, methodsEnd;  // and its methods in methods_
    std::uint32_t parens;                    // parenOpen_ of the frame around
    std::uint32_t shadowsBegin, shadowsEnd;  // bindings to shadow once it closes
  };
  struct FrameScopes;
  struct LocalTypes;

  void Add(Token kind, std::string_view text) override;
  void AddAt(Token kind, std::string_view text, std::size_t offset);
  void Push(Kind kind, char mark, std::size_t offset, std::size_t size);
  void Walk();
  void FindDeclarators();
  std::size_t Name(std::size_t i);
  std::size_t Chain(std::size_t i, bool typeContext, bool canonical, TypeId owner);
  void NoteQualifiedAfterArguments(std::size_t open, TypeId type);
  void NoteAnonymousBody(std::size_t from, TypeId type);
  enum class ListEnd : std::uint8_t { ARGUMENTS, TYPE_ARGUMENTS, NONE };
  ListEnd ListClosing(std::size_t from, bool assignEnds) const;
  void Declare(std::size_t i);
  void StartPending();
  void DropPending();
  void AddVariable(std::size_t i);
  void AddVariable(std::size_t i, LinkKind kind);
  LinkKind VariableKind() const;
  const Variable* FindVariable(std::string_view name) const;
  const Variable* FindField(std::string_view name) const;
  const Variable* StaticField(std::string_view name) const;
  const Method* StaticMethod(std::size_t i) const;
  const Method* FindMethod(std::size_t i) const;
  int Arity(std::size_t open) const;
  bool ClassBodyAt(std::size_t open) const;
  bool Inherits(const Frame& frame, bool methods) const;
  void AddMemberLink(std::size_t i, LinkKind kind, std::uint32_t token);
  void LinkVariable(std::size_t i, const Variable& v);
  void LinkMethod(std::size_t i, LinkKind kind, const Method& m);
  TypeId object_ = NO_ID;  // java.lang.Object, when the table holds it
  /// The members of other sources' types found, as the walk's variables
  /// and methods are: kept while the source is resolved.
  mutable std::deque<Variable> tableFields_;
  mutable std::deque<Method> tableMethods_;
  const Variable* TableField(MemberId member) const;
  const Method* TableMethod(MemberId member) const;
  void AddLambdaParameters(std::size_t open);
  bool ClosesTypeArguments(std::size_t close) const;
  bool IsBinding(std::size_t name) const;
  bool OpensTypeArguments(std::size_t open) const;
  bool InTypeArgumentList(std::size_t k) const;
  void FindMethods(std::size_t open, std::string_view typeName, std::vector<Method>& out) const;
  // The members of each type the source declares, by CollectTypeMembers.
  struct TypeMembers {
    TypeId type;
    std::uint32_t fieldsBegin, fieldsEnd;    // in typeFields_
    std::uint32_t methodsBegin, methodsEnd;  // in typeMethods_
    bool extends;                            // its header names a superclass
    std::uint32_t typeParameters;            // the '<' of its type parameters, or 0
  };
  void CollectTypeMembers();
  void NoteSwitch(std::size_t i);
  void LinkCaseLabel(std::size_t i);
  std::size_t switchOpen_ = 0;  // the '{' of the switch NoteSwitch saw last
  SwitchKind switchKind_ = SwitchKind::NONE;
  TypeId switchType_ = NO_ID;
  const TypeMembers* MembersOf(TypeId type) const;
  TypeId DeclaredType(const Variable& v) const;
  TypeId ReceiverType(std::size_t k) const;
  const Method* OnlyMethod(TypeId type, std::string_view name, bool constructor) const;
  void LinkMethodReference(std::size_t i);
  TypeId Superclass() const;
  bool Encloses(TypeId type) const;
  void LinkAnnotationElement(std::size_t open, std::size_t i);
  void LinkSuperConstructor(std::size_t i);
  void LinkMemberOf(TypeId type, std::size_t k);
  bool Inherits(TypeId type, bool methods) const;
  /// What a search of a type and its supertypes found: one member, none
  /// (the tree shows all it may inherit), or what the tree cannot tell.
  enum class Search : std::uint8_t { FOUND, NONE, UNKNOWN };
  bool TreeSupertypes(TypeId type, bool methods, std::vector<TypeId>& out) const;
  Search FieldIn(TypeId type, std::string_view name, int depth, const Variable*& out) const;
  struct Candidate {
    const Method* method;
    TypeId owner;
    int depth;
  };
  bool IsSupertype(TypeId super, TypeId type, int depth) const;
  bool Accessible(const Candidate& c) const;
  bool MethodsIn(TypeId type, std::string_view name, int depth, std::vector<Candidate>& out) const;
  Search ChooseMethod(TypeId type, std::string_view name, std::size_t open, const Method*& out,
                      bool constructors = false) const;
  bool ConstructorsOf(TypeId type, std::vector<Candidate>& out) const;
  bool HasBody(const Method& m) const;
  bool Overriders(std::vector<Candidate>& all, std::vector<const Candidate*>& out) const;
  bool IsPrivate(std::uint32_t name) const;
  void ParameterTypes(const Method& m, std::string& out) const;
  /// A type as far as choosing among overloads needs it: a primitive (by
  /// its descriptor letter: Z B S C I J F D), the null type, a type of the
  /// table, with its dimensions, or a lambda's or method reference's
  /// (whose type is the parameter's); anything else unknown.
  struct ValueType {
    enum class Kind : std::uint8_t { UNKNOWN, PRIMITIVE, NUL, TYPE, LAMBDA };
    Kind kind = Kind::UNKNOWN;
    char primitive = 0;
    TypeId type = NO_ID;
    int dims = 0;
    bool reference = false;  // unknown, but named as a class or interface is
  };
  /// Whether a value of one type may be passed for a parameter of another.
  enum class Fit : std::uint8_t { NO, YES, MAYBE };
  Fit Subtype(TypeId type, TypeId super) const;
  Fit Converts(const ValueType& from, const ValueType& to, bool boxing) const;
  TypeId JavaLangType(std::string_view name) const;
  char Unboxed(TypeId type) const;
  ValueType ExpressionType(std::size_t first, std::size_t end) const;
  ValueType OperandType(std::size_t& k, std::size_t end) const;
  ValueType VariableType(const Variable& v) const;
  bool IsUnionType(std::size_t name) const;
  std::size_t TypeStart(std::size_t name) const;
  ValueType ReturnType(const Method& m) const;
  ValueType CallType(const Method& m, std::size_t open) const;
  TypeId OwnerOf(const Method& m) const;
  TypeId ReceiverBefore(std::size_t i) const;
  void LinkSelectors(TypeId type, std::size_t k, std::size_t end);
  ValueType WrittenType(std::size_t first, std::size_t end, TypeId owner, std::size_t method) const;
  ValueType ParameterType(const Method& m, TypeId owner, std::size_t first, std::size_t end) const;
  void ArgumentRanges(std::size_t open,
                      std::vector<std::pair<std::size_t, std::size_t>>& out) const;
  void ParameterRanges(const Method& m,
                       std::vector<std::pair<std::size_t, std::size_t>>& out) const;
  std::size_t SkipUnary(std::size_t k, std::size_t end) const;
  ValueType TextType(std::string_view text, TypeId owner) const;
  std::vector<TypeMembers> typeMembers_;
  std::vector<Variable> typeFields_;
  std::vector<Method> typeMethods_;
  std::vector<std::uint32_t> braceDepth_;  // the braces open at each '{', itself included
  Found FindType(std::string_view name, TypeId& out) const;
  bool IsVariable(std::string_view name) const;
  TypeId FindMember(TypeId owner, std::string_view name) const;
  TypeId ResolveDotted(std::string_view dotted) const;
  std::string_view Text(const Tok& t) const {
    return std::string_view(text_).substr(t.offset, t.size);
  }
  Kind KindAt(std::size_t i) const { return i < toks_.size() ? toks_[i].kind : Kind::NONE; }
  char MarkAt(std::size_t i) const { return i < toks_.size() ? toks_[i].mark : '\0'; }

  // Doc comments: each line's part as it came (DocPiece, bytes in
  // docText_), each comment's parts and the token after it.
  struct DocPiece {
    std::uint32_t line, column, start, size;
  };
  struct DocComment {
    std::uint32_t piecesBegin, piecesEnd;
    std::uint32_t next;    // the token after it, where its declaration starts
    std::uint32_t anchor;  // the token the walk resolves it at
    bool afterAnchor;      // once that token is walked (a type's body open)
    bool type;             // it documents a type
  };
  /// A doc reference's member part, resolved once the walk has seen every
  /// method's parameters.
  struct DocMemberRef {
    std::uint32_t line, column, size;
    std::string_view name;
    TypeId owner;
    bool hasParameters;
    std::uint32_t paramsBegin, paramsEnd;  // in docParams_
  };
  enum class Tri : std::uint8_t { NO, YES, UNKNOWN };
  /// What a doc reference's member part names: its kind and declaration.
  struct DocTarget {
    TypeId owner = NO_ID;
    LinkKind kind = LinkKind::TYPE;
    std::uint32_t source = 0, line = 0;
  };
  enum class Own : std::uint8_t { FIELD, METHOD, CONSTRUCTOR };
  void NoteComment(std::string_view text, std::size_t column);
  void AddDocPiece(std::string_view text, std::size_t column);
  void FindDocAnchors();
  void ResolveDocsAt(std::size_t i, bool after);
  void ResolveDoc(const DocComment& doc);
  void ResolveDocMembers();
  /// A type as written, resolved in `scope`: First(name, out) for the
  /// first name, Member(type, name) for each later one, Canonical(dotted)
  /// for the whole where the first is no type.
  template <typename Scope>
  static ParamType ResolveTypeIn(std::string_view text, const Scope& scope);
  ParamType ResolveTypeText(std::string_view text, std::string_view first = {}) const;
  void NoteDeclaredParameters(std::size_t name);
  bool TypeParameterBound(std::size_t open, std::string_view name, std::string& bound) const;
  bool TypeVariableBound(std::size_t method, std::string_view name, std::string& bound) const;
  Tri MatchParameters(const DocMemberRef& ref, std::span<const ParamType> declared) const;
  Tri IsSubtype(TypeId a, TypeId b) const;
  /// Whether an array is a subtype of `type`: Object, Cloneable, Serializable.
  bool IsArraySupertype(const ParamType& type) const;
  bool AllSupertypes(TypeId type, std::span<const TypeId>& out) const;
  bool SearchedSupertypes(TypeId type, std::vector<TypeId>& out, bool& objectMissing) const;
  Search OwnDocMember(TypeId type, const DocMemberRef& ref, Own what, DocTarget& out) const;
  Search SearchDocMethod(TypeId type, const DocMemberRef& ref, std::vector<TypeId>& visited,
                         DocTarget& out) const;
  Search SearchDocField(TypeId type, const DocMemberRef& ref, std::vector<TypeId>& visited,
                        DocTarget& out) const;
  void AddDocLink(std::uint32_t line, std::uint32_t column, std::uint32_t size, TypeId type);
  std::string docText_;
  std::vector<DocPiece> docPieces_;
  std::vector<DocComment> docs_;
  bool docOpen_ = false;
  bool lineInComment_ = false;  // the line being added starts inside a block comment
  std::size_t nextDoc_ = 0;     // the walk's next doc comment
  DocReferences docRefs_;
  std::vector<DocLine> docLines_;
  std::vector<DocMemberRef> docMembers_;
  std::vector<ParamType> docParams_;
  // The parameters of each method and constructor declared, by its name's token.
  std::unordered_map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> declaredParams_;
  std::vector<ParamType> declParams_;
  std::vector<bool>
      declaresMethod_;  // by token: a method's or constructor's name, where docs need them
  std::vector<Link> docLinks_;
  /// `name` where it lasts as long as the source (the scope's answers are
  /// kept by name): itself when in the source's text, else a copy.
  std::string_view Lasting(std::string_view name) const;
  mutable std::deque<std::string> docNames_;  // Lasting's copies, until the next Start

  const TypesTable& table_;
  bool members_ = false;
  std::uint32_t source_ = 0;
  ModernScanState scanState_;
  std::string text_;           // the lines, and the tokens written with escapes translated
  std::string_view lineText_;  // the line being scanned
  std::vector<Tok> toks_;
  std::uint32_t line_ = 0;
  std::size_t lineStart_ = 0;
  std::vector<Link> links_;
  std::size_t cursor_ = 0;
  mutable std::unordered_map<std::string_view, TypeId> sourceScope_;  // FindInSource's answers

  // Names declared outside parentheses, in order, with their brace depth;
  // the index of the '}' that closes each '{'.
  struct Declarator {
    std::uint32_t index, depth;
  };
  std::vector<Declarator> declarators_;
  std::vector<std::uint32_t> braceEnd_;
  std::vector<std::pair<std::uint32_t, int>> opened_;
  // Gathered by the walk: fields (and record components, enum constants),
  // and the members and supertypes of local types.
  std::vector<Variable> fields_;           // of the type bodies open, each a range
  std::vector<Method> methods_;            // the same way
  std::vector<std::uint32_t> parenEnd_;    // the index of the ')' that closes each '('
  std::vector<std::uint32_t> parenStart_;  // and of the '(' that each ')' closes
  std::vector<std::uint32_t> parenOpen_;   // the '(' open, innermost last
  // The pattern bindings of a statement's parentheses, which javac may
  // keep in scope after it (`if (!(o instanceof T t)) return;`): after
  // the statement, a name that links nowhere.
  std::vector<Variable> shadows_;
  void ShadowBindings(std::size_t from, std::vector<Variable>& into);
  bool caseLabel_ = false;
  // A local was declared in this statement: a name after ',' at its depth is another.
  bool declaring_ = false;
  int declaringDepth_ = 0;
  std::size_t declaringFrames_ = 0;  // after `case`, before its ':' or '->'
  std::vector<std::pair<TypeId, TypeId>> localMembers_;
  struct LocalSupertypes {
    TypeId owner;
    std::uint32_t start, count;  // in localSuperIds_
  };
  std::vector<LocalSupertypes> localSupers_;
  std::vector<TypeId> localSuperIds_;

  // The walk's state.
  std::vector<Frame> frames_;
  std::vector<Variable> vars_;
  std::vector<std::string_view> typeVars_;
  std::vector<std::pair<std::string_view, TypeId>> locals_;
  bool pending_ = false;
  std::uint32_t pendingVars_ = 0, pendingTypeVars_ = 0, pendingLocals_ = 0;
  TypeId headerType_ = NO_ID;  // declared, its body not yet open
  bool inHeader_ = false;
  int parenDepth_ = 0;
  int typeParamDepth_ = 0;  // angle depth inside a type parameter list
  bool typeParamOfMethod_ = false;
  bool expectTypeParam_ = false;
  bool classTypeParams_ = false;   // a declared type's '<' comes next
  bool inThrows_ = false;          // between `throws` and the body or ';'
  std::size_t qualifiedAt_ = 0;    // a name after `Type<...>.`, a member of
  TypeId qualifiedOwner_ = NO_ID;  // this type
  // Anonymous bodies to come, innermost last: the '{' and the type extended.
  std::vector<std::pair<std::size_t, TypeId>> anonymousBodies_;
  bool afterNew_ = false;
  Statement statement_ = Statement::NONE;
  std::size_t declared_ = 0;  // the next of the source's declarations to match
};

}  // namespace javapage
