#include "xref/overrides.h"

#include <algorithm>
#include <utility>

#include "xref/resolver.h"

namespace javapage {

namespace {

using ParamType = LinkResolver::ParamType;

// The parameter types of each method, resolved when first asked.
class Signatures {
 public:
  explicit Signatures(const TypesTable& table) : table_(table), at_(table.MemberCount(), UNSET) {}

  std::span<const ParamType> Of(MemberId m) {
    if (at_[m] == UNSET) {
      at_[m] = static_cast<std::uint32_t>(types_.size());
      const std::uint32_t n = table_.MemberOf(m).parameterCount;
      for (std::uint32_t k = 0; k < n; ++k)
        types_.push_back(LinkResolver::MemberParameterType(table_, m, k));
    }
    return std::span<const ParamType>(types_.data() + at_[m], table_.MemberOf(m).parameterCount);
  }

 private:
  static constexpr std::uint32_t UNSET = ~std::uint32_t{0};
  const TypesTable& table_;
  std::vector<std::uint32_t> at_;
  std::vector<ParamType> types_;
};

bool SameType(const ParamType& a, const ParamType& b) {
  using Kind = ParamType::Kind;
  if (a.kind == Kind::UNKNOWN || a.kind != b.kind || a.dims != b.dims) return false;
  return a.kind == Kind::TREE ? a.type == b.type : a.name == b.name;
}

bool CanOverride(const TypesTable::MemberEntry& m) {
  return m.kind == MemberKind::METHOD && !m.isStatic && !m.isPrivate;
}

bool IsClass(TypeKind kind) { return kind != TypeKind::INTERFACE && kind != TypeKind::ANNOTATION; }

}  // namespace

TreeOverrides::TreeOverrides(const TypesTable& table) {
  const std::size_t count = table.MemberCount();
  Signatures signatures(table);
  const TypeId object =
      table.JavaLang() == NO_ID ? NO_ID : table.TopLevel(table.JavaLang(), "Object");
  std::vector<std::pair<MemberId, MemberId>> pairs;  // (overrider, overridden)
  std::vector<TypeId> stack, seen;
  // Whether `super` is above `type`: the same walk, each type once.
  std::vector<TypeId> upStack, upSeen;
  const auto isAbove = [&](TypeId super, TypeId type) {
    upStack.assign(1, type);
    upSeen.assign(1, type);
    while (!upStack.empty()) {
      const TypeId t = upStack.back();
      upStack.pop_back();
      bool superclass = false;
      const auto next = [&](TypeId s) {
        if (std::find(upSeen.begin(), upSeen.end(), s) != upSeen.end()) return false;
        if (s == super) return true;
        upSeen.push_back(s);
        upStack.push_back(s);
        return false;
      };
      for (const TypeId s : table.Supertypes(t)) {
        superclass = superclass || IsClass(table.TypeOf(s).kind);
        if (next(s)) return true;
      }
      if (!superclass && object != NO_ID && t != object && next(object)) return true;
    }
    return false;
  };
  for (MemberId id = 0; id < count; ++id) {
    const TypesTable::MemberEntry& m = table.MemberOf(id);
    if (!CanOverride(m) || table.TypeOf(m.owner).local) continue;
    const std::string_view name = table.MemberName(id);
    const PackageId package = table.TypeOf(m.owner).package;
    const std::span<const ParamType> mine = signatures.Of(id);
    // Depth first up the supertypes, each type once; a chain ends at the
    // first type that declares an overridden method.
    stack.assign(1, m.owner);
    seen.assign(1, m.owner);
    const auto push = [&](TypeId t) {
      if (std::find(seen.begin(), seen.end(), t) != seen.end()) return;
      seen.push_back(t);
      stack.push_back(t);
    };
    bool first = true;
    const std::size_t mineFrom = pairs.size();
    while (!stack.empty()) {
      const TypeId t = stack.back();
      stack.pop_back();
      bool found = false;
      if (!first) {
        for (const MemberId other : table.FindMembers(t, name)) {
          const TypesTable::MemberEntry& o = table.MemberOf(other);
          if (!CanOverride(o) || o.parameterCount != m.parameterCount) continue;
          if (o.isPackage && table.TypeOf(t).package != package) continue;
          // An interface holds only Object's public methods.
          if (t == object && !IsClass(table.TypeOf(m.owner).kind) && (o.isProtected || o.isPackage))
            continue;
          const std::span<const ParamType> theirs = signatures.Of(other);
          if (!std::equal(mine.begin(), mine.end(), theirs.begin(), SameType)) continue;
          pairs.emplace_back(id, other);
          found = true;
        }
      }
      first = false;
      if (found) continue;
      const std::span<const TypeId> supers = table.Supertypes(t);
      bool superclass = false;
      for (auto s = supers.rbegin(); s != supers.rend(); ++s) {
        superclass = superclass || IsClass(table.TypeOf(*s).kind);
        push(*s);
      }
      if (!superclass && object != NO_ID && t != object) push(object);
    }
    // Of two found on different ways, where one's type is above the
    // other's, the lower overrides the upper: only it is kept.
    const auto mineBegin = pairs.begin() + static_cast<std::ptrdiff_t>(mineFrom);
    std::vector<MemberId> found;
    for (auto p = mineBegin; p != pairs.end(); ++p) found.push_back(p->second);
    pairs.erase(std::remove_if(mineBegin, pairs.end(),
                               [&](const std::pair<MemberId, MemberId>& p) {
                                 const TypeId owner = table.MemberOf(p.second).owner;
                                 return std::any_of(found.begin(), found.end(), [&](MemberId o) {
                                   return o != p.second && isAbove(owner, table.MemberOf(o).owner);
                                 });
                               }),
                pairs.end());
  }
  const auto build = [count](Lists& lists, std::vector<std::pair<MemberId, MemberId>>& from) {
    std::stable_sort(from.begin(), from.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    lists.at.assign(count + 1, 0);
    for (const auto& p : from) ++lists.at[p.first + 1];
    for (std::size_t k = 0; k < count; ++k) lists.at[k + 1] += lists.at[k];
    lists.ids.reserve(from.size());
    for (const auto& p : from) lists.ids.push_back(p.second);
  };
  build(overridden_, pairs);
  for (auto& p : pairs) std::swap(p.first, p.second);
  std::sort(pairs.begin(), pairs.end());
  build(overriders_, pairs);
}

}  // namespace javapage
