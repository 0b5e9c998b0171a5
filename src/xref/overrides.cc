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

  /// The parameter types of `m`, valid until the next call (which may grow the store).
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

// Calls `up` with each direct supertype of `type`: those the table holds,
// then java.lang.Object (`object`, NO_ID when the table has none) when
// none of them is a class, javac's supertype of an interface too.
template <typename Up>
void EachSupertype(const TypesTable& table, TypeId object, TypeId type, Up up) {
  bool superclass = false;
  for (const TypeId s : table.Supertypes(type)) {
    superclass = superclass || IsClass(table.TypeOf(s).kind);
    up(s);
  }
  if (!superclass && object != NO_ID && type != object) up(object);
}

// The types above one type, depth first, each once.
class Climb {
 public:
  Climb(const TypesTable& table, TypeId object) : table_(table), object_(object) {}

  void Start(TypeId type) {
    stack_.clear();
    seen_.assign(1, type);
    Above(type);
  }
  /// The next type, or NO_ID when none is left.
  TypeId Next() {
    if (stack_.empty()) return NO_ID;
    const TypeId t = stack_.back();
    stack_.pop_back();
    return t;
  }
  /// Goes on above `type` too.
  void Above(TypeId type) {
    EachSupertype(table_, object_, type, [this](TypeId s) {
      if (std::find(seen_.begin(), seen_.end(), s) != seen_.end()) return;
      seen_.push_back(s);
      stack_.push_back(s);
    });
  }

 private:
  const TypesTable& table_;
  TypeId object_;
  std::vector<TypeId> stack_, seen_;
};

}  // namespace

TreeOverrides::TreeOverrides(const TypesTable& table) {
  const std::size_t count = table.MemberCount();
  Signatures signatures(table);
  const TypeId object =
      table.JavaLang() == NO_ID ? NO_ID : table.TopLevel(table.JavaLang(), "Object");
  std::vector<std::pair<MemberId, MemberId>> pairs;  // (overrider, overridden)
  Climb climb(table, object), check(table, object);
  const auto isAbove = [&check](TypeId super, TypeId type) {
    check.Start(type);
    for (TypeId t = check.Next(); t != NO_ID; t = check.Next()) {
      if (t == super) return true;
      check.Above(t);
    }
    return false;
  };
  std::vector<MemberId> found;
  for (MemberId id = 0; id < count; ++id) {
    const TypesTable::MemberEntry& m = table.MemberOf(id);
    if (!CanOverride(m) || table.TypeOf(m.owner).local) continue;
    const std::string_view name = table.MemberName(id);
    const PackageId package = table.TypeOf(m.owner).package;
    signatures.Of(id);  // read now, so that asking again below stores nothing
    // A way up ends at the first type that declares a method it overrides.
    found.clear();
    climb.Start(m.owner);
    for (TypeId t = climb.Next(); t != NO_ID; t = climb.Next()) {
      const std::size_t before = found.size();
      for (const MemberId other : table.FindMembers(t, name)) {
        const TypesTable::MemberEntry& o = table.MemberOf(other);
        if (!CanOverride(o) || o.parameterCount != m.parameterCount) continue;
        if (o.isPackage && table.TypeOf(t).package != package) continue;
        // An interface holds only Object's public methods.
        if (t == object && !IsClass(table.TypeOf(m.owner).kind) && (o.isProtected || o.isPackage))
          continue;
        const std::span<const ParamType> theirs = signatures.Of(other);
        const std::span<const ParamType> mine = signatures.Of(id);  // after theirs: may have moved
        if (std::equal(mine.begin(), mine.end(), theirs.begin(), SameType)) found.push_back(other);
      }
      if (found.size() == before) climb.Above(t);
    }
    // Of two found on different ways, where one's type is above the
    // other's, the lower overrides the upper: only it is kept.
    for (const MemberId o : found) {
      const TypeId owner = table.MemberOf(o).owner;
      const bool under = std::any_of(found.begin(), found.end(), [&](MemberId lower) {
        return lower != o && isAbove(owner, table.MemberOf(lower).owner);
      });
      if (!under) pairs.emplace_back(id, o);
    }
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
