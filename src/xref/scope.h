// The lookup of a simple type name, in the steps javac's Resolve.findType
// takes: type variables, local types and member types of each scope around
// the name (innermost first), then the source's single-type imports, its
// package, its on-demand imports and java.lang. The steps around the name
// are a template over the scopes, which the types table (a declared type's
// header) and the link resolver (a source's blocks) each describe.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "xref/types_table.h"

namespace javapage {

/// What a lookup found: a type, a type variable (which shadows any type of
/// that name and never links), or nothing.
enum class Found : std::uint8_t { TYPE, SHADOWED, NONE };

/// Whether a member type declared in a supertype, `depth` steps above the
/// class where the search began, is inherited into code of package `from`:
/// at depth 0 always; above, when not private and public, protected or of
/// that package.
bool InheritedInto(const TypesTable::Type& member, PackageId from, int depth);

/// Member type searches follow supertypes at most this deep: a cycle in
/// code javac rejects ends here.
inline constexpr int MAX_SUPERTYPE_DEPTH = 64;

namespace detail {
/// FindMemberType's walk; `visited` holds the supertypes already searched:
/// a type reached again, by two ways (or round a cycle javac rejects), has
/// nothing new to give, and without this a lookup could take exponential time.
template <typename Types>
TypeId FindMemberType(const Types& types, TypeId owner, std::string_view name, PackageId from,
                      int depth, std::vector<TypeId>& visited) {
  if (owner == NO_ID || depth > MAX_SUPERTYPE_DEPTH || !types.MayHave(owner, name)) return NO_ID;
  const TypeId declared = types.Declared(owner, name);
  if (declared != NO_ID) {
    return InheritedInto(types.TypeOf(declared), from, depth) ? declared : NO_ID;
  }
  if (std::find(visited.begin(), visited.end(), owner) != visited.end()) return NO_ID;
  visited.push_back(owner);
  // Asked again each time: resolving a supertype's own supertypes on the
  // way may move the table's list of them.
  for (std::size_t k = 0; k < types.Supertypes(owner).size(); ++k) {
    const TypeId m =
        FindMemberType(types, types.Supertypes(owner)[k], name, from, depth + 1, visited);
    if (m != NO_ID) return m;
  }
  return NO_ID;
}
}  // namespace detail

/// The member type `name` of `owner`, declared in it or inherited from its
/// supertypes, the superclass's chain first, each depth first (as javac's
/// findMemberType): the one member-type search. A member not inherited
/// (private, or package-private into another package than `from`) hides
/// the name from the supertypes beyond it. `Types` gives:
///   TypeId Declared(TypeId owner, std::string_view name) const;
///   std::span<const TypeId> Supertypes(TypeId owner) const;  // may resolve them
///   bool MayHave(TypeId owner, std::string_view name) const;  // a filter
///   const TypesTable::Type& TypeOf(TypeId) const;
template <typename Types>
TypeId FindMemberType(const Types& types, TypeId owner, std::string_view name, PackageId from) {
  std::vector<TypeId> visited;
  return detail::FindMemberType(types, owner, name, from, 0, visited);
}

/// The steps of findType through the scopes around a name. `Scopes` gives,
/// for each level from the innermost (0) out:
///   std::size_t Levels() const;
///   bool IsTypeVariable(std::size_t level, std::string_view name) const;
///   TypeId LocalType(std::size_t level, std::string_view name) const;
///   TypeId MemberType(std::size_t level, std::string_view name) const;
/// and for what lies beyond them, the source's own scope:
///   TypeId GlobalType(std::string_view name) const;
template <typename Scopes>
Found FindType(const Scopes& scopes, std::string_view name, TypeId& out) {
  for (std::size_t level = 0; level < scopes.Levels(); ++level) {
    if (scopes.IsTypeVariable(level, name)) return Found::SHADOWED;
    out = scopes.LocalType(level, name);
    if (out != NO_ID) return Found::TYPE;
    out = scopes.MemberType(level, name);
    if (out != NO_ID) return Found::TYPE;
  }
  out = scopes.GlobalType(name);
  return out == NO_ID ? Found::NONE : Found::TYPE;
}

/// The steps of findType past the scopes of classes, in a source's top
/// level: single-type (and static single) imports, the package, on-demand
/// imports, java.lang. NO_ID when none, or when a single-type import names
/// a type outside the tree (it shadows the rest).
TypeId FindGlobalType(const TypesTable& table, std::uint32_t source, std::string_view name);

/// The step of single-type and static single imports: the type, or NO_ID;
/// `shadowed` is set when an import of that name lies outside the tree.
TypeId FindImportedType(const TypesTable& table, std::uint32_t source, std::string_view name,
                        bool& shadowed);
/// The step of the source's package: its top-level type `name`, or NO_ID.
TypeId FindPackageType(const TypesTable& table, std::uint32_t source, std::string_view name);
/// The step of on-demand imports (of a package, or of a type's members),
/// in their order: the first accessible type, or NO_ID.
TypeId FindOnDemandType(const TypesTable& table, std::uint32_t source, std::string_view name);
/// The last step: java.lang's accessible type `name`, or NO_ID.
TypeId FindJavaLangType(const TypesTable& table, std::uint32_t source, std::string_view name);

}  // namespace javapage
