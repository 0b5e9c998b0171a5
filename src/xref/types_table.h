// The types a tree declares, from every source's declarations: by package
// and name, their member types and their supertypes resolved in the scope of
// the file that declares them. Built once, then read by many workers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "highlight/declarations.h"

namespace javapage {

/// A type of the table: its index in the order the sources were added, each
/// source's types in the order of its declarations.
using TypeId = std::int32_t;
/// A package of the table; 0 is the unnamed package, the root of the others.
using PackageId = std::int32_t;
inline constexpr std::int32_t NO_ID = -1;
/// A member (field, enum constant, record component, method, constructor)
/// of the table: its index, each type's members consecutive in their order
/// in the source, the types in the order they were added.
using MemberId = std::uint32_t;
inline constexpr MemberId NO_MEMBER = ~MemberId{0};

/// One import declaration of a source, resolved against the table.
struct ResolvedImport {
  std::uint32_t nameStart = 0;  ///< its dotted name in the table's pool
  std::uint32_t nameSize = 0;
  bool isStatic = false;
  bool onDemand = false;
  /// What the name names: a type (single-type, static, and on-demand
  /// imports of a type's members) or a package (on-demand); for a static
  /// single import, the type whose member it names. NO_ID when the tree
  /// does not hold it.
  TypeId type = NO_ID;
  PackageId package = NO_ID;
};

/// The types table of a tree. AddSource for each source, then Finish once;
/// after that every query is const and safe from many threads.
class TypesTable {
 public:
  TypesTable() = default;
  /// Its index holds views of its own strings, which a move would leave
  /// behind (a short string moves its bytes): it stays where it is made.
  TypesTable(const TypesTable&) = delete;
  TypesTable& operator=(const TypesTable&) = delete;

  /// One declared type.
  struct Type {
    std::uint32_t nameStart = 0;  ///< simple name in the pool
    std::uint16_t nameSize = 0;
    TypeKind kind = TypeKind::CLASS;
    bool local = false;        ///< in a body, or inside a local type
    bool isPublic = false;     ///< declared public, or a member of an interface
    bool isPrivate = false;    ///< declared private: not inherited, not imported on demand
    bool isProtected = false;  ///< declared protected
    TypeId enclosing = NO_ID;  ///< the innermost type around it
    PackageId package = 0;     ///< its source's package
    std::uint32_t source = 0;  ///< index of its source, in the order added
    std::uint32_t line = 0;    ///< line of its name, from 1
    std::uint32_t parameters = 0, parameterCount = 0;  ///< type parameter names (names_)
    std::uint32_t supers = 0, superCount = 0;          ///< supertypes as written (names_)
    MemberId members = 0;                              ///< its first member
    std::uint32_t memberCount = 0;                     ///< members it declares
  };

  /// One member of a type that is not local, as its source declares it
  /// (MemberDeclaration).
  struct MemberEntry {
    std::uint32_t nameStart = 0;  ///< simple name in the pool
    std::uint16_t nameSize = 0;
    MemberKind kind = MemberKind::FIELD;
    bool isStatic = false;
    bool isPrivate = false;
    bool isPackage = false;  ///< package access (MemberDeclaration::isPackage)
    bool isProtected = false;
    std::uint32_t valueTypeStart = 0;                  ///< type as written in the pool; empty for
    std::uint32_t valueTypeSize = 0;                   ///< a constructor and an enum constant
    TypeId owner = NO_ID;                              ///< the type that declares it
    std::uint32_t line = 0;                            ///< line of its name, from 1
    std::uint32_t column = 0;                          ///< byte offset of its name in that line
    std::uint32_t parameters = 0, parameterCount = 0;  ///< parameter types (names_)
  };

  /// Adds one source's declarations; returns the source's index. Its
  /// types get consecutive ids, from FirstType(index), in their order; the
  /// members of its types that are not local ids after those of the
  /// sources before, by type.
  std::uint32_t AddSource(const Declarations& declarations);

  /// Indexes the names and resolves every non-local type's supertypes.
  /// Of two types of one qualified name the one found is that of the
  /// source first in `order` (every source's index once; empty: the order
  /// they were added in), so that a tree resolves alike however its
  /// sources were named. The sources' imports are resolved on up to
  /// `jobs` threads.
  void Finish(std::span<const std::uint32_t> order = {}, unsigned jobs = 1);

  std::size_t TypeCount() const { return types_.size(); }
  const Type& TypeOf(TypeId type) const { return types_[type]; }
  std::string_view Name(TypeId type) const;
  /// The dotted name after package and enclosing types; a local type's own name.
  std::string QualifiedName(TypeId type) const;
  /// The name of the `k`-th type parameter of `type`.
  std::string_view Parameter(TypeId type, std::uint32_t k) const;
  /// The `k`-th supertype of `type` as written.
  std::string_view SupertypeName(TypeId type, std::uint32_t k) const;

  TypeId FirstType(std::uint32_t source) const { return sources_[source].firstType; }
  std::uint32_t TypeCountOf(std::uint32_t source) const { return sources_[source].typeCount; }
  PackageId PackageOf(std::uint32_t source) const { return sources_[source].package; }
  /// The source's imports, resolved by Finish: the single-type and static
  /// single imports by their last name, then the on-demand ones in order.
  const ResolvedImport* Imports(std::uint32_t source, std::size_t& count) const;
  /// The source's single-type and static single imports, by their last name.
  std::span<const ResolvedImport> SingleImports(std::uint32_t source) const;
  /// The source's on-demand imports, in their order.
  std::span<const ResolvedImport> OnDemandImports(std::uint32_t source) const;
  std::string_view ImportName(const ResolvedImport& i) const;
  /// The last part of an import's name: the simple name a single import declares.
  std::string_view ImportedName(const ResolvedImport& i) const;
  std::size_t MemberCount() const { return members_.size(); }
  const MemberEntry& MemberOf(MemberId member) const { return members_[member]; }
  std::string_view MemberName(MemberId member) const;
  /// A field's, component's or method's type as written; empty for a
  /// constructor and an enum constant.
  std::string_view ValueType(MemberId member) const;
  /// The type of the `k`-th parameter of a method or constructor, as written.
  std::string_view ParameterType(MemberId member, std::uint32_t k) const;
  /// The index of the source that declares the member.
  std::uint32_t MemberSource(MemberId member) const {
    return types_[members_[member].owner].source;
  }
  /// The members `type` declares, in their order in the source: ids from
  /// TypeOf(type).members on.
  std::span<const MemberEntry> Members(TypeId type) const {
    return std::span<const MemberEntry>(members_.data() + types_[type].members,
                                        types_[type].memberCount);
  }
  /// The members named `name` that `type` declares (a method's overloads,
  /// or a field and methods of one name), in their order in the source;
  /// none inherited. After Finish.
  std::span<const MemberId> FindMembers(TypeId type, std::string_view name) const;
  /// The members of the source's types in the order of their names in the
  /// source (Declarations::members).
  std::span<const MemberId> SourceMembers(std::uint32_t source) const {
    return std::span<const MemberId>(bySource_.data() + sources_[source].members,
                                     sources_[source].memberCount);
  }
  /// The member of that name whose name is on `line` of the source, the
  /// first on the line when several are; NO_MEMBER when none is.
  MemberId FindMemberAt(std::uint32_t source, std::uint32_t line, std::string_view name) const;

  /// The package java.lang, or NO_ID when the tree holds none of it.
  PackageId JavaLang() const { return javaLang_; }

  /// The package of that dotted name, when some source is in it or below it; else NO_ID.
  PackageId FindPackage(std::string_view dotted) const;
  /// The subpackage `name` of `package`, or NO_ID.
  PackageId Subpackage(PackageId package, std::string_view name) const;
  /// The top-level type `name` of `package`, or NO_ID.
  TypeId TopLevel(PackageId package, std::string_view name) const;
  /// The member type `name` declared in the non-local `owner`, or NO_ID.
  TypeId DeclaredMember(TypeId owner, std::string_view name) const;
  /// The member type `name` of a non-local `owner`, declared or inherited
  /// from its supertypes in the table (FindMemberType of scope.h), in code
  /// of package `from` (NO_ID: the owner's); NO_ID when none.
  TypeId Member(TypeId owner, std::string_view name, PackageId from = NO_ID) const;
  /// False when neither `owner` nor any of its supertypes declares a
  /// member type of that name; true may be either.
  bool MayHaveMember(TypeId owner, std::string_view name) const {
    // Empty while Finish resolves the supertypes.
    return memberNames_.empty() || (memberNames_[owner] & NameBit(name)) != 0;
  }
  /// Whether code in `package` may name `type` through an on-demand import
  /// or java.lang: public, or not private and in that package.
  bool Accessible(TypeId type, PackageId package) const;
  /// The resolved supertypes of a non-local type: those the table holds,
  /// then java.lang.Enum for an enum and java.lang.Record for a record when it holds them.
  std::span<const TypeId> Supertypes(TypeId type) const {
    return std::span<const TypeId>(supertypes_.data() + superStart_[type], superCount_[type]);
  }

  /// Resolves a dotted name, longest package first then member types: the
  /// type it names, or NO_ID. The unnamed package's types are in scope only
  /// of code in it (`from` 0). With `declared`, the canonical name that an
  /// import requires: each member type where it is declared, none inherited.
  TypeId FindCanonical(std::string_view dotted, PackageId from = 0, bool declared = false) const;

  /// False when no type of the table (local ones included) and no
  /// top-level package has the simple name `name`: most names of a source.
  bool MayNameType(std::string_view name) const {
    const std::uint32_t h = NameHash(name) & (NAME_FILTER_BITS - 1);
    return (nameFilter_[h >> 6] >> (h & 63)) & 1;
  }

  /// The bit of `name` in the filter of member names.
  static std::uint64_t NameBit(std::string_view name) {
    const auto first = static_cast<unsigned char>(name.empty() ? 0 : name.front());
    const auto last = static_cast<unsigned char>(name.empty() ? 0 : name.back());
    return std::uint64_t{1} << ((first * 7u + last * 13u + name.size()) & 63u);
  }

  /// Bytes the table holds, roughly: for the README's memory bound.
  std::size_t MemoryBytes() const;

 private:
  struct Source {
    TypeId firstType = 0;
    std::uint32_t typeCount = 0;
    PackageId package = 0;
    std::uint32_t imports = 0, importCount = 0;
    std::uint32_t singleCount = 0;  // the single imports, first
    MemberId members = 0;           // the first member of its types
    std::uint32_t memberCount = 0;
  };
  struct Key {
    std::int64_t owner;  // a type id, or a package id + PACKAGE_OWNER
    std::string_view name;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::string_view>()(k.name) * 31 + static_cast<std::size_t>(k.owner);
    }
  };
  static constexpr std::int64_t PACKAGE_OWNER = std::int64_t{1} << 32;
  static constexpr std::uint32_t NAME_FILTER_BITS = 1u << 18;
  static std::uint32_t NameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h ^ (h >> 15);
  }
  void AddToNameFilter(std::string_view name) {
    const std::uint32_t h = NameHash(name) & (NAME_FILTER_BITS - 1);
    nameFilter_[h >> 6] |= std::uint64_t{1} << (h & 63);
  }
  std::vector<std::uint64_t> nameFilter_;

  // The member types of the table for FindMemberType: as resolved, or
  // while Finish resolves the supertypes (each resolved when first asked).
  struct FinishedTypes;
  struct ResolvingTypes;
  // The scopes around a non-local type's header for FindType.
  struct HeaderScopes;

  std::uint32_t Store(std::string_view text);
  // Store, each text once: members repeat their names and types.
  std::uint32_t StoreShared(std::string_view text);
  bool Less(MemberId member, std::string_view name) const;
  bool Less(std::string_view name, MemberId member) const;
  std::string_view Text(std::uint32_t start, std::uint32_t size) const;
  PackageId AddPackage(std::string_view dotted);
  TypeId FindQualified(std::uint32_t source, TypeId enclosing, std::string_view dotted);
  void Resolve(TypeId type);

  std::string pool_;
  std::vector<std::uint32_t> names_;  // (start, size) pairs: parameters and supertypes
  std::vector<Type> types_;
  std::vector<Source> sources_;
  std::vector<ResolvedImport> imports_;
  std::vector<MemberEntry> members_;
  // Member ids: by each type's range, sorted by name then id (FindMembers);
  // by each source's range, sorted by line and column (SourceMembers).
  std::vector<MemberId> byName_, bySource_;
  // While sources are added: the texts StoreShared stored, as (start << 32
  // | size), 0 for a free slot, open addressing by NameHash.
  std::vector<std::uint64_t> shared_;
  std::size_t sharedCount_ = 0;
  std::vector<MemberId> reorder_;          // AddSource's, kept for the next source
  std::vector<std::string> packageNames_;  // by id, dotted
  std::vector<PackageId> packageParent_;
  std::unordered_map<std::string, PackageId> packageIds_;
  std::unordered_map<Key, std::int32_t, KeyHash> children_;  // packages and types by owner
  std::vector<TypeId> supertypes_;
  std::vector<std::uint32_t> superStart_, superCount_;  // by type
  std::vector<std::uint8_t> state_;                     // supertypes: 0 not yet, 1 busy, 2 done
  // By type: one bit for each name of a member type it declares or any
  // supertype does, so that most lookups of a name that is no member end
  // at once.
  std::vector<std::uint64_t> memberNames_;
  std::uint64_t MemberNames(TypeId type, int depth);
  PackageId javaLang_ = NO_ID;
  TypeId javaLangEnum_ = NO_ID, javaLangRecord_ = NO_ID;
};

}  // namespace javapage
