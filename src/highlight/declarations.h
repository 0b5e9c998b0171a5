// What a Java source declares: its package, its imports and its types, read
// from the modern scanner's tokens by brace depth, one line at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/modern_scanner.h"
#include "highlight/tokens.h"

namespace javapage {

/// The five kinds of type declaration.
enum class TypeKind : std::uint8_t { CLASS, INTERFACE, ENUM, RECORD, ANNOTATION };

/// The word for `kind`: class, interface, enum, record, annotation.
std::string_view TypeKindName(TypeKind kind);

/// One import declaration, as written.
struct ImportDeclaration {
  std::string name;        ///< dotted name without a trailing `.*`: `java.util.Map`, `java.util`
  std::uint32_t line = 0;  ///< line of the `import` word, from 1
  bool isStatic = false;   ///< `import static`
  bool onDemand = false;   ///< ends in `.*`
};

/// One declared type. Indexes refer to Declarations::types.
struct TypeDeclaration {
  static constexpr std::int32_t NONE = -1;

  std::string name;                         ///< simple name
  TypeKind kind = TypeKind::CLASS;          ///< what its keyword declares
  std::uint32_t line = 0;                   ///< line of its name, from 1
  std::uint32_t endLine = 0;                ///< line of its body's closing '}', 0 when
                                            ///< the source ends first
  std::int32_t enclosing = NONE;            ///< the innermost declared type around it, or NONE
  bool local = false;                       ///< in a body (method, initializer, lambda,
                                            ///< anonymous class) or inside a local type
  bool isPublic = false;                    ///< `public` among the words before its keyword
  bool isPrivate = false;                   ///< `private` among them
  bool isProtected = false;                 ///< `protected` among them
  std::vector<std::string> typeParameters;  ///< names only, in order
  std::vector<std::string> supertypes;      ///< extends then implements, dotted names as
                                            ///< written, type arguments and annotations left out
  std::vector<std::string> permitted;       ///< the permits list, the same way
};

/// What a member declaration declares.
enum class MemberKind : std::uint8_t {
  FIELD,
  ENUM_CONSTANT,
  RECORD_COMPONENT,
  METHOD,
  CONSTRUCTOR
};

/// One member of a declared type that is not local: a field (one per name
/// of `int a, b;`), an enum constant, a record component, a method or a
/// constructor. Annotation type elements are methods.
struct MemberDeclaration {
  std::string name;  ///< simple name; a constructor's is its type's
  MemberKind kind = MemberKind::FIELD;
  std::int32_t type = TypeDeclaration::NONE;  ///< index in Declarations::types of its owner
  std::uint32_t line = 0;                     ///< line of its name, from 1
  std::uint32_t column = 0;                   ///< byte offset of its name in that line, from 0
  /// A field's, component's or method's type as written, dotted, type
  /// arguments and annotations left out, dimensions kept (`Map.Entry[]`,
  /// `int`, `T`; a varargs record component's ends in `...`); empty for a
  /// constructor and an enum constant.
  std::string valueType;
  /// A method's or constructor's parameter types, the same way; a varargs
  /// parameter's ends in `...`. A compact constructor's are its record's
  /// components'; a receiver parameter (`Foo this`) is none.
  std::vector<std::string> parameters;
  bool isStatic = false;   ///< `static`, or implicitly (an interface's field, an enum constant)
  bool isPrivate = false;  ///< `private`
  /// Package access: none of `public`, `protected`, `private`, in a type
  /// that is no interface (whose members are public).
  bool isPackage = false;
  bool isProtected = false;  ///< `protected`
};

/// The word for `kind`: field, enum_constant, record_component, method, constructor.
std::string_view MemberKindName(MemberKind kind);

/// A source's declarations. Types are in the order of their names in the
/// source, so an enclosing type always comes before the types in it.
struct Declarations {
  std::string package;  ///< dotted, empty when the source declares none
  std::vector<ImportDeclaration> imports;
  std::vector<TypeDeclaration> types;
  /// The members of the types, in the order of their names in the source.
  std::vector<MemberDeclaration> members;
  /// The first sentence (FirstSentence) of the doc comment of its first
  /// top-level type, or where it declares none (`package-info.java`) of
  /// its package declaration's; empty when there is none.
  std::string summary;

  /// Empties every list, keeping their capacity.
  void Clear();

  /// The name of `types[index]` after its package and enclosing types,
  /// joined by '.' (`java.util.Map.Entry`), written to `out`. For a local
  /// type that is the chain of declared types around it, no name of Java's.
  void QualifiedName(std::size_t index, std::string& out) const;
};

/// The first sentence of the doc comment `comment` (`/** ... */`, the
/// comment whole), as javadoc takes it for a summary: the text before the
/// first block tag (a line whose text starts with `@`), each line's leading
/// blanks and asterisks left out, up to and with the first period that is
/// followed by the end, or by blanks and no small letter (a sentence
/// iterator's rule: "e.g. the" goes on), or to the first HTML block tag (`<p>`,
/// `<pre>`, `<ul>`, a heading ...); inline tags give their text (`{@code
/// x}`: x; `{@link A#b label}`: label, else `A.b`), other HTML tags are
/// dropped, the entities &lt; &gt; &amp; &quot; &apos; &nbsp; read as their
/// characters; blanks collapsed; at most MAX_SENTENCE bytes, cut at a
/// character's start with "..." after it. Bytes are kept as they are.
std::string FirstSentence(std::string_view comment);

/// The longest sentence FirstSentence gives, in bytes before its "...".
inline constexpr std::size_t MAX_SENTENCE = 300;

/// Reads one source's declarations from its lines in order. One reader
/// serves many sources in turn; its buffers are kept between them, so a
/// line allocates nothing but the names it stores.
///
/// The rules, on tokens outside comments and literals: `package` and
/// `import` at brace depth 0 up to `;`; `class`, `interface`, `enum` (not
/// after '.', so `Foo.class` is no declaration), `@interface` and `@
/// interface`, and `record` followed by a name and `(` or `<`, each
/// declare the name after them. Its header (type parameters at angle depth
/// one, then extends, implements and permits at depth zero, parentheses and
/// what is in them skipped) runs to the first `{` outside parentheses,
/// which opens its body. Any other `{` opens a block (a method or lambda
/// body, an initializer, an anonymous class or enum constant body, an array
/// or annotation value): a type declared inside one is local.
///
/// Members are read in the body of a type that is not local, outside
/// blocks, from one `;`, `{` or `}` to the next: modifiers, annotations
/// (with what their parentheses hold) and type parameters come first, then
/// a type and a name. A name before `(` declares a method, or without a type
/// before it a constructor, whose parameters run to the matching `)` (a
/// receiver parameter `Foo this` is none); a record's name before `{`, with
/// no type, its compact constructor; a name before `=`, `,`, `;` or `[` a
/// field, and each `, name` that follows one more, in an initializer only
/// when a `=`, `,` or `;` (dimensions between) confirms it, so type
/// arguments (`new HashMap<A, B>()`) and calls declare none. An enum's
/// constants come first, each name outside parentheses before the first
/// `;`; a record's components are read from its header as parameters are.
class DeclarationReader final : private TokenSink {
 public:
  /// Starts a source: empties `out`, which the following lines fill and
  /// which must outlive them.
  void Start(Declarations& out);

  /// Reads the next line of the source (without its line end); Start comes first.
  void AddLine(std::string_view line);

 private:
  enum class Clause : std::uint8_t { NONE, TYPE_PARAMETERS, EXTENDS, PERMITS };
  // Where a member declaration is read up to, in the body of a type that
  // is not local.
  enum class Member : std::uint8_t {
    SKIP,              // nothing to read up to the next ';' (a type's header, a default value)
    HEAD,              // modifiers, annotations, type parameters, a type and a name
    PARAMETERS,        // a method's or constructor's, or a record's components
    AFTER_PARAMETERS,  // dimensions, throws, up to a body or ';'
    FIELD,             // after a field's name: its dimensions, '=', ',' or ';'
    NEXT_FIELD,        // after `,`: a field's name comes next
    INITIALIZER,       // a field's initializer, up to ',' or ';' outside parentheses
    MAYBE_FIELD,       // after ',' in an initializer: a name confirmed by '=', ',' or ';'
    CONSTANTS,         // an enum's constants, up to ';'
    BLOCK,             // a body or initializer block is open; the next member follows it
  };
  // IMPORT until the import's first name, then IMPORT_NAME.
  enum class Statement : std::uint8_t { NONE, PACKAGE, IMPORT, IMPORT_NAME };
  struct Frame {
    std::int32_t type;  ///< the innermost declared type, or NONE
    bool local;         ///< a block is open here or around it
    bool body;          ///< this brace opened the body of `type`
  };

  void Add(Token kind, std::string_view text) override;
  void Word(std::string_view word);
  void Punctuation(char c);
  void HeaderWord(std::string_view word);
  void HeaderPunctuation(char c);
  void Declare(TypeKind kind, std::string_view name, std::uint32_t line);
  void FinishSupertype();
  Frame Top() const;
  bool MemberLevel() const {
    return !frames_.empty() && frames_.back().body && !frames_.back().local;
  }
  void BeginMember(Member state);
  void MemberWord(std::string_view word);
  void MemberPunctuation(char c);
  void MemberOpenBrace();
  void MemberOther(bool annotation);
  void InitializerPunctuation(char c, bool afterDot);
  MemberDeclaration& AddMember(MemberKind kind, std::int32_t owner, std::string_view name,
                               std::uint32_t line, std::uint32_t column);
  void AddField(std::uint32_t dims);
  void FinishParameter();
  void ClearParameter();

  Declarations* out_ = nullptr;
  ModernScanState scanState_;
  // Before the first top-level type: the last doc comment read, kept for
  // the declaration that follows it.
  bool seekingSummary_ = true;
  bool inDoc_ = false;          // the doc comment goes on to the next line
  bool lineInComment_ = false;  // this line began inside a block comment
  std::string doc_;
  std::vector<Frame> frames_;
  std::uint32_t line_ = 0;

  bool afterDot_ = false;   // the last token was '.'
  bool afterAt_ = false;    // the last token was a lone '@'
  bool sawPublic_ = false;  // since the last ';', '{' or '}'
  bool sawPrivate_ = false;
  bool sawProtected_ = false;
  Statement statement_ = Statement::NONE;
  bool importStatic_ = false;     // of the import being read
  std::uint32_t importLine_ = 0;  // of its `import` word

  bool awaitingName_ = false;  // a type keyword was read, its name comes next
  TypeKind awaitingKind_ = TypeKind::CLASS;
  int recordStage_ = 0;  // 1: `record` read; 2: and a name after it
  std::string recordName_;
  std::uint32_t recordLine_ = 0;

  bool inHeader_ = false;  // between a type's name and its body
  Clause clause_ = Clause::NONE;
  int parenDepth_ = 0;
  int angleDepth_ = 0;
  bool expectParameter_ = false;     // a type parameter's name comes next
  std::string supertype_;            // the supertype being read
  std::string escaped_;              // a token written with a Unicode escape, translated
  bool awaitingComponents_ = false;  // a record's header: its components' '(' comes next

  // The member being read (see Member); its type and name as far as read.
  const char* lineStart_ = nullptr;  // the line's first byte, for columns
  std::uint32_t tokenColumn_ = 0;    // of the token being read
  Member member_ = Member::SKIP;
  bool components_ = false;        // PARAMETERS reads a record's components
  int memberParens_ = 0;           // parentheses open in the member
  int memberAngles_ = 0;           // angle brackets open (type parameters or arguments)
  int memberDots_ = 0;             // '.' just read, in a row (`...` is three)
  bool afterAnnotation_ = false;   // an annotation just read: a '(' opens its arguments
  bool annotationName_ = false;    // a lone '@': the next word is an annotation's name
  bool spacedAnnotation_ = false;  // that name was just read: a '.' goes on with it
  bool memberStatic_ = false;
  bool memberPrivate_ = false;
  bool memberAccess_ = false;  // `public`, `protected` or `private` read
  bool memberProtected_ = false;
  bool varargs_ = false;         // the parameter's type ends in `...`
  bool dimensionsNext_ = false;  // a method's `)`, or dimensions after it, just read
  bool expectConstant_ = false;  // an enum constant's name comes next
  int newStage_ = 0;             // in an initializer: 1 after `new`, 2 after its type's name
  std::string typeText_;         // the type before the name
  std::string nameText_;         // the last dotted name read (the type, until a name follows)
  std::string fieldType_;        // the type of the fields of one declaration
  std::uint32_t nameLine_ = 0, nameColumn_ = 0;  // of nameText_'s first word
  std::uint32_t nameDims_ = 0;                   // `[` after the name
};

}  // namespace javapage
