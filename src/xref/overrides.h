// Which methods of a tree override or implement which methods of the
// tree, from the types table alone: the same for a whole run and for its
// shards, which each hold the table with its members.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "xref/types_table.h"

namespace javapage {

/// The overrides among a finished table's methods. A method overrides a
/// method of a supertype (JLS 8.4.8) of the same name and parameter types
/// (each resolved in its own source's scope), neither static nor private,
/// the supertype's of package access only from its package, Object's
/// protected ones not from an interface. Kept are the nearest: on each way
/// up through the supertypes, the first type that declares such a method
/// (java.lang.Object above a type whose supertypes in the table hold no
/// class), less one whose type is above another's found. A parameter whose
/// type this cannot tell (a type variable of its type) matches none: no
/// override is claimed that may not be one.
class TreeOverrides {
 public:
  explicit TreeOverrides(const TypesTable& table);

  /// The methods `method` overrides, in the order of the way up.
  std::span<const MemberId> Overridden(MemberId method) const { return Part(overridden_, method); }
  /// The methods that override `method`, by id.
  std::span<const MemberId> Overriders(MemberId method) const { return Part(overriders_, method); }

 private:
  struct Lists {
    std::vector<std::uint32_t> at;  // by member, one more for the end
    std::vector<MemberId> ids;
  };
  static std::span<const MemberId> Part(const Lists& lists, MemberId member) {
    if (lists.at.empty()) return {};
    return std::span<const MemberId>(lists.ids.data() + lists.at[member],
                                     lists.at[member + 1] - lists.at[member]);
  }
  Lists overridden_, overriders_;
};

}  // namespace javapage
