#include "xref/types_table.h"

#include <algorithm>
#include <atomic>

#include "util/threads.h"
#include "xref/scope.h"

namespace javapage {

namespace {

// Owners in the one map of children: a type's members by its id, a
// package's types and subpackages in two ranges above every id.
constexpr std::int64_t TYPES_OF = std::int64_t{1} << 32;
// Package 3 thus keys its types under 4294967299 and its subpackages under 8589934595, so a type
// and a subpackage of the same name don't collide.
constexpr std::int64_t PACKAGES_OF = std::int64_t{2} << 32;

// Splits at the first dot: "java.util.List" gives "java" and leaves "util.List" in rest, while
// "List" gives itself and leaves rest empty, which ends the callers' loops. The input is taken by
// value so that callers can pass the same variable twice, as in FirstPart(rest, rest).
std::string_view FirstPart(std::string_view dotted, std::string_view& rest) {
  const std::size_t dot = dotted.find('.');
  if (dot == std::string_view::npos) {
    rest = {};
    return dotted;
  }
  rest = dotted.substr(dot + 1);
  return dotted.substr(0, dot);
}

}  // namespace

// Returns an offset rather than a view because pool_ may move its characters when it grows. For
// the same reason, a view from Text must not be kept across a later Store.
std::uint32_t TypesTable::Store(std::string_view text) {
  const auto start = static_cast<std::uint32_t>(pool_.size());
  pool_ += text;
  return start;
}

std::uint32_t TypesTable::StoreShared(std::string_view text) {
  if (text.empty()) return 0;
  if (2 * (sharedCount_ + 1) > shared_.size()) {
    // Grown to twice the size, every text in its new slot.
    std::vector<std::uint64_t> old(std::max<std::size_t>(1024, 2 * shared_.size()), 0);
    old.swap(shared_);
    for (const std::uint64_t entry : old) {
      if (entry == 0) continue;
      std::size_t slot = NameHash(Text(static_cast<std::uint32_t>(entry >> 32),
                                       static_cast<std::uint32_t>(entry & 0xFFFFFFFFu))) &
                         (shared_.size() - 1);
      while (shared_[slot] != 0) slot = (slot + 1) & (shared_.size() - 1);
      shared_[slot] = entry;
    }
  }
  std::size_t slot = NameHash(text) & (shared_.size() - 1);
  for (; shared_[slot] != 0; slot = (slot + 1) & (shared_.size() - 1)) {
    const auto start = static_cast<std::uint32_t>(shared_[slot] >> 32);
    if (Text(start, static_cast<std::uint32_t>(shared_[slot] & 0xFFFFFFFFu)) == text) return start;
  }
  const std::uint32_t start = Store(text);
  shared_[slot] = (std::uint64_t{start} << 32) | text.size();
  ++sharedCount_;
  return start;
}

std::string_view TypesTable::Text(std::uint32_t start, std::uint32_t size) const {
  return std::string_view(pool_).substr(start, size);
}

std::string_view TypesTable::Name(TypeId type) const {
  return Text(types_[type].nameStart, types_[type].nameSize);
}

// names_ holds a start and a size for each name, and a type keeps the index of its first pair,
// hence the doubling: with parameters at 5 and k at 1, the pair is names_[12] and names_[13]. The
// caller keeps k below parameterCount.
std::string_view TypesTable::Parameter(TypeId type, std::uint32_t k) const {
  const std::uint32_t at = 2 * (types_[type].parameters + k);
  return Text(names_[at], names_[at + 1]);
}

std::string_view TypesTable::SupertypeName(TypeId type, std::uint32_t k) const {
  const std::uint32_t at = 2 * (types_[type].supers + k);
  return Text(names_[at], names_[at + 1]);
}

std::string_view TypesTable::MemberName(MemberId member) const {
  return Text(members_[member].nameStart, members_[member].nameSize);
}

std::string_view TypesTable::ValueType(MemberId member) const {
  return Text(members_[member].valueTypeStart, members_[member].valueTypeSize);
}

std::string_view TypesTable::ParameterType(MemberId member, std::uint32_t k) const {
  const std::uint32_t at = 2 * (members_[member].parameters + k);
  return Text(names_[at], names_[at + 1]);
}

std::span<const MemberId> TypesTable::FindMembers(TypeId type, std::string_view name) const {
  const Type& t = types_[type];
  const auto first = byName_.begin() + t.members;
  const auto [from, to] =
      std::equal_range(first, first + t.memberCount, name,
                       [this](const auto& a, const auto& b) { return Less(a, b); });
  return std::span<const MemberId>(byName_.data() + (from - byName_.begin()),
                                   static_cast<std::size_t>(to - from));
}

MemberId TypesTable::FindMemberAt(std::uint32_t source, std::uint32_t line,
                                  std::string_view name) const {
  const std::span<const MemberId> all = SourceMembers(source);
  auto at = std::lower_bound(all.begin(), all.end(), line,
                             [this](MemberId m, std::uint32_t l) { return members_[m].line < l; });
  for (; at != all.end() && members_[*at].line == line; ++at) {
    if (MemberName(*at) == name) return *at;
  }
  return NO_MEMBER;
}

std::string_view TypesTable::ImportName(const ResolvedImport& i) const {
  return Text(i.nameStart, i.nameSize);
}

std::string_view TypesTable::ImportedName(const ResolvedImport& i) const {
  const std::string_view name = ImportName(i);
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

// After Finish the range is no longer in source order: single imports come first, sorted by last
// part, then the on-demand ones.
const ResolvedImport* TypesTable::Imports(std::uint32_t source, std::size_t& count) const {
  count = sources_[source].importCount;
  return imports_.data() + sources_[source].imports;
}

std::span<const ResolvedImport> TypesTable::SingleImports(std::uint32_t source) const {
  return std::span<const ResolvedImport>(imports_.data() + sources_[source].imports,
                                         sources_[source].singleCount);
}

std::span<const ResolvedImport> TypesTable::OnDemandImports(std::uint32_t source) const {
  const Source& s = sources_[source];
  return std::span<const ResolvedImport>(imports_.data() + s.imports + s.singleCount,
                                         s.importCount - s.singleCount);
}

// Gathers the names from the inside out, then joins them backwards: Entry, Map, java.util becomes
// "java.util.Map.Entry". A local type has no qualified name in Java, so its simple name is
// returned.
std::string TypesTable::QualifiedName(TypeId type) const {
  if (types_[type].local) return std::string(Name(type));
  std::vector<std::string_view> parts;
  for (TypeId k = type; k != NO_ID; k = types_[k].enclosing) parts.push_back(Name(k));
  const std::string& package = packageNames_[types_[type].package];
  if (!package.empty()) parts.push_back(package);
  std::string out;
  for (std::size_t k = parts.size(); k-- > 0;) {
    out += parts[k];
    if (k > 0) out += '.';
  }
  return out;
}

// Adds missing parents first, so a parent's id is lower than its child's. With just the unnamed
// package present, "a.b.c" creates "a" as 1, "a.b" as 2 and "a.b.c" as 3. The id is taken after
// the recursion, which itself appends to packageNames_.
PackageId TypesTable::AddPackage(std::string_view dotted) {
  const auto found = packageIds_.find(std::string(dotted));
  if (found != packageIds_.end()) return found->second;
  PackageId parent = 0;
  const std::size_t dot = dotted.rfind('.');
  if (dot != std::string_view::npos) parent = AddPackage(dotted.substr(0, dot));
  const auto id = static_cast<PackageId>(packageNames_.size());
  packageNames_.emplace_back(dotted);
  packageParent_.push_back(parent);
  packageIds_.emplace(std::string(dotted), id);
  return id;
}

std::uint32_t TypesTable::AddSource(const Declarations& declarations) {
  if (packageNames_.empty()) {
    packageNames_.emplace_back();
    packageParent_.push_back(NO_ID);
    packageIds_.emplace(std::string(), 0);
  }
  Source source;
  source.firstType = static_cast<TypeId>(types_.size());
  source.typeCount = static_cast<std::uint32_t>(declarations.types.size());
  source.package = declarations.package.empty() ? 0 : AddPackage(declarations.package);
  source.imports = static_cast<std::uint32_t>(imports_.size());
  source.importCount = static_cast<std::uint32_t>(declarations.imports.size());
  const auto index = static_cast<std::uint32_t>(sources_.size());
  for (const ImportDeclaration& i : declarations.imports) {
    ResolvedImport& r = imports_.emplace_back();
    r.nameStart = Store(i.name);
    r.nameSize = static_cast<std::uint32_t>(i.name.size());
    r.isStatic = i.isStatic;
    r.onDemand = i.onDemand;
  }
  auto storeNames = [&](const std::vector<std::string>& words) {
    const auto first = static_cast<std::uint32_t>(names_.size() / 2);
    for (const std::string& w : words) {
      names_.push_back(Store(w));
      names_.push_back(static_cast<std::uint32_t>(w.size()));
    }
    return first;
  };
  source.members = static_cast<MemberId>(members_.size());
  for (const TypeDeclaration& d : declarations.types) {
    Type& t = types_.emplace_back();
    t.nameStart = Store(d.name);
    t.nameSize = static_cast<std::uint16_t>(d.name.size());
    t.kind = d.kind;
    t.local = d.local;
    t.isPrivate = d.isPrivate;
    t.isPublic = d.isPublic;
    t.isProtected = d.isProtected;
    if (d.enclosing != TypeDeclaration::NONE) {
      const TypeKind around = declarations.types[d.enclosing].kind;
      t.isPublic = t.isPublic || around == TypeKind::INTERFACE || around == TypeKind::ANNOTATION;
    }
    t.enclosing = d.enclosing == TypeDeclaration::NONE ? NO_ID : source.firstType + d.enclosing;
    t.package = source.package;
    t.source = index;
    t.line = d.line;
    t.parameters = storeNames(d.typeParameters);
    t.parameterCount = static_cast<std::uint32_t>(d.typeParameters.size());
    t.supers = storeNames(d.supertypes);
    t.superCount = static_cast<std::uint32_t>(d.supertypes.size());
  }
  // Members by type, each type's in their order: a stable sort of the
  // source's order by owner, when they are not so already (most sources).
  const auto firstMember = static_cast<MemberId>(members_.size());
  const std::vector<MemberDeclaration>& declared = declarations.members;
  const auto byOwner = [&declared](MemberId a, MemberId b) {
    return declared[a].type < declared[b].type;
  };
  bySource_.resize(firstMember + declared.size());
  const auto mine = bySource_.begin() + firstMember;
  for (std::size_t k = 0; k < declared.size(); ++k) mine[k] = static_cast<MemberId>(k);
  const bool grouped = std::is_sorted(mine, bySource_.end(), byOwner);
  if (!grouped) std::stable_sort(mine, bySource_.end(), byOwner);
  for (auto k = mine; k != bySource_.end(); ++k) {
    const MemberDeclaration& d = declared[*k];
    MemberEntry& m = members_.emplace_back();
    m.nameStart = StoreShared(d.name);
    m.nameSize = static_cast<std::uint16_t>(d.name.size());
    m.kind = d.kind;
    m.isStatic = d.isStatic;
    m.isPrivate = d.isPrivate;
    m.isPackage = d.isPackage;
    m.isProtected = d.isProtected;
    m.valueTypeStart = StoreShared(d.valueType);
    m.valueTypeSize = static_cast<std::uint32_t>(d.valueType.size());
    m.owner = source.firstType + d.type;
    m.line = d.line;
    m.column = d.column;
    m.parameters = static_cast<std::uint32_t>(names_.size() / 2);
    for (const std::string& p : d.parameters) {
      names_.push_back(StoreShared(p));
      names_.push_back(static_cast<std::uint32_t>(p.size()));
    }
    m.parameterCount = static_cast<std::uint32_t>(d.parameters.size());
    Type& owner = types_[m.owner];
    if (owner.memberCount == 0) owner.members = static_cast<MemberId>(members_.size() - 1);
    ++owner.memberCount;
  }
  // bySource_ holds, by id, the index in the source: turned round, the id
  // of each member in source order.
  if (grouped) {
    for (auto k = mine; k != bySource_.end(); ++k) *k += firstMember;
  } else {
    reorder_.assign(mine, bySource_.end());
    for (std::size_t k = 0; k < reorder_.size(); ++k) {
      mine[reorder_[k]] = static_cast<MemberId>(firstMember + k);
    }
  }
  source.memberCount = static_cast<std::uint32_t>(declarations.members.size());
  sources_.push_back(source);
  return index;
}

void TypesTable::Finish(std::span<const std::uint32_t> order, unsigned jobs) {
  if (packageNames_.empty()) AddSource(Declarations());
  // No text is added after this (the index below holds views of the
  // pool): what was left for more is given back.
  std::vector<std::uint64_t>().swap(shared_);
  std::vector<MemberId>().swap(reorder_);
  sharedCount_ = 0;
  pool_.shrink_to_fit();
  names_.shrink_to_fit();
  members_.shrink_to_fit();
  bySource_.shrink_to_fit();
  children_.clear();
  children_.reserve(types_.size() + packageNames_.size());
  for (PackageId p = 1; p < static_cast<PackageId>(packageNames_.size()); ++p) {
    std::string_view name = packageNames_[p];
    name.remove_prefix(name.rfind('.') == std::string_view::npos ? 0 : name.rfind('.') + 1);
    children_.emplace(Key{PACKAGES_OF + packageParent_[p], name}, p);
  }
  const auto index = [this](TypeId k) {
    const Type& t = types_[k];
    if (t.local) return;
    const std::int64_t owner = t.enclosing == NO_ID ? TYPES_OF + t.package : t.enclosing;
    children_.emplace(Key{owner, Name(k)}, k);  // the first of two same names stays
  };
  if (order.empty()) {
    for (TypeId k = 0; k < static_cast<TypeId>(types_.size()); ++k) index(k);
  } else {
    for (const std::uint32_t s : order) {
      const TypeId end = sources_[s].firstType + static_cast<TypeId>(sources_[s].typeCount);
      for (TypeId k = sources_[s].firstType; k < end; ++k) index(k);
    }
  }
  nameFilter_.assign(NAME_FILTER_BITS / 64, 0);
  for (TypeId k = 0; k < static_cast<TypeId>(types_.size()); ++k) AddToNameFilter(Name(k));
  for (PackageId p = 1; p < static_cast<PackageId>(packageNames_.size()); ++p) {
    if (packageParent_[p] == 0) AddToNameFilter(packageNames_[p]);
  }
  javaLang_ = FindPackage("java.lang");
  javaLangEnum_ = TopLevel(javaLang_, "Enum");
  javaLangRecord_ = TopLevel(javaLang_, "Record");

  // Each source's imports on their own: on many threads at once, the names
  // being indexed already. An import names a type by its canonical name,
  // through member types where they are declared: nothing here needs the
  // supertypes, which are resolved after, in the scope of these imports.
  const auto resolveImports = [this](std::uint32_t s) {
    for (std::uint32_t k = 0; k < sources_[s].importCount; ++k) {
      ResolvedImport& r = imports_[sources_[s].imports + k];
      std::string_view name = ImportName(r);
      if (r.isStatic && !r.onDemand) {
        const std::size_t dot = name.rfind('.');
        if (dot != std::string_view::npos) name = name.substr(0, dot);
      }
      r.type = FindCanonical(name, sources_[s].package, true);
      if (r.onDemand && r.type == NO_ID) r.package = FindPackage(name);
    }
    // Single imports by their last name, then the on-demand ones in order.
    ResolvedImport* first = imports_.data() + sources_[s].imports;
    ResolvedImport* end = first + sources_[s].importCount;
    ResolvedImport* singles =
        std::stable_partition(first, end, [](const ResolvedImport& i) { return !i.onDemand; });
    std::stable_sort(first, singles, [this](const ResolvedImport& a, const ResolvedImport& b) {
      return ImportedName(a) < ImportedName(b);
    });
    sources_[s].singleCount = static_cast<std::uint32_t>(singles - first);
  };
  const auto count = static_cast<std::uint32_t>(sources_.size());
  ForEachParallel(std::max(1u, std::min(jobs, count / 256)), count,
                  [&](unsigned, std::size_t s) { resolveImports(static_cast<std::uint32_t>(s)); });

  supertypes_.clear();
  superStart_.assign(types_.size(), 0);
  superCount_.assign(types_.size(), 0);
  state_.assign(types_.size(), 0);
  for (TypeId k = 0; k < static_cast<TypeId>(types_.size()); ++k) Resolve(k);
  memberNames_.assign(types_.size(), 0);
  state_.assign(types_.size(), 0);
  for (TypeId k = 0; k < static_cast<TypeId>(types_.size()); ++k) {
    if (!types_[k].local && types_[k].enclosing != NO_ID) {
      memberNames_[types_[k].enclosing] |= NameBit(Name(k));
    }
  }
  for (TypeId k = 0; k < static_cast<TypeId>(types_.size()); ++k) MemberNames(k, 0);

  byName_.resize(members_.size());
  for (MemberId m = 0; m < members_.size(); ++m) byName_[m] = m;
  for (const Type& t : types_) {
    const auto first = byName_.begin() + t.members;
    std::sort(first, first + t.memberCount, [this](MemberId a, MemberId b) {
      const std::string_view x = MemberName(a), y = MemberName(b);
      return x < y || (x == y && a < b);
    });
  }
}

bool TypesTable::Less(MemberId member, std::string_view name) const {
  return MemberName(member) < name;
}

bool TypesTable::Less(std::string_view name, MemberId member) const {
  return name < MemberName(member);
}

std::uint64_t TypesTable::MemberNames(TypeId type, int depth) {
  if (state_[type] != 0 || depth > MAX_SUPERTYPE_DEPTH) return memberNames_[type];
  state_[type] = 1;
  std::uint64_t names = memberNames_[type];
  for (std::uint32_t k = 0; k < superCount_[type]; ++k) {
    names |= MemberNames(supertypes_[superStart_[type] + k], depth + 1);
  }
  memberNames_[type] = names;
  state_[type] = 2;
  return names;
}

// Finds the type's direct supertypes once; state 0 is untouched, 1 in progress, 2 done. Looking up
// a supertype's name can search the members of enclosing types and so resolve other types, or come
// back to this one. In that case the mark returns at once and superCount_ is still 0, so the inner
// lookup sees no supertypes here.
void TypesTable::Resolve(TypeId type) {
  if (state_[type] != 0) return;
  state_[type] = 1;
  const Type& t = types_[type];
  std::vector<TypeId> found;
  if (!t.local) {
    for (std::uint32_t k = 0; k < t.superCount; ++k) {
      const TypeId s = FindQualified(t.source, type, SupertypeName(type, k));
      // Names that resolve to nothing in the table are dropped, and so is a type that names
      // itself.
      if (s != NO_ID && s != type) found.push_back(s);
    }
    // Enums and records don't write these supertypes, so they are added after the declared ones,
    // if the table has them.
    if (t.kind == TypeKind::ENUM && javaLangEnum_ != NO_ID) found.push_back(javaLangEnum_);
    if (t.kind == TypeKind::RECORD && javaLangRecord_ != NO_ID) found.push_back(javaLangRecord_);
  }
  // The start is taken after the lookups because nested Resolve calls append their own ranges to
  // supertypes_. Collecting into found first keeps this type's range contiguous.
  superStart_[type] = static_cast<std::uint32_t>(supertypes_.size());
  superCount_[type] = static_cast<std::uint32_t>(found.size());
  supertypes_.insert(supertypes_.end(), found.begin(), found.end());
  state_[type] = 2;
}

struct TypesTable::FinishedTypes {
  const TypesTable& table;
  TypeId Declared(TypeId owner, std::string_view name) const {
    return table.DeclaredMember(owner, name);
  }
  std::span<const TypeId> Supertypes(TypeId owner) const { return table.Supertypes(owner); }
  bool MayHave(TypeId owner, std::string_view name) const {
    return table.MayHaveMember(owner, name);
  }
  const Type& TypeOf(TypeId type) const { return table.types_[type]; }
};

struct TypesTable::ResolvingTypes {
  TypesTable& table;
  TypeId Declared(TypeId owner, std::string_view name) const {
    return table.DeclaredMember(owner, name);
  }
  std::span<const TypeId> Supertypes(TypeId owner) const {
    table.Resolve(owner);
    return table.Supertypes(owner);
  }
  bool MayHave(TypeId, std::string_view) const { return true; }
  const Type& TypeOf(TypeId type) const { return table.types_[type]; }
};

struct TypesTable::HeaderScopes {
  // Level 0 is the type's own header, whose parameters shadow but whose
  // members are not in scope; then each type around it.
  TypesTable& table;
  std::uint32_t source;
  TypeId type;
  std::size_t levels;
  TypeId At(std::size_t level) const {
    TypeId t = type;
    for (std::size_t k = 0; k < level; ++k) t = table.types_[t].enclosing;
    return t;
  }
  std::size_t Levels() const { return levels; }
  bool IsTypeVariable(std::size_t level, std::string_view name) const {
    const TypeId t = At(level);
    for (std::uint32_t k = 0; k < table.types_[t].parameterCount; ++k) {
      if (table.Parameter(t, k) == name) return true;
    }
    return false;
  }
  TypeId LocalType(std::size_t, std::string_view) const { return NO_ID; }
  TypeId MemberType(std::size_t level, std::string_view name) const {
    const TypeId t = At(level);
    if (level == 0 || table.types_[t].local) return NO_ID;
    return FindMemberType(ResolvingTypes{table}, t, name, table.types_[t].package);
  }
  TypeId GlobalType(std::string_view name) const { return FindGlobalType(table, source, name); }
};

TypeId TypesTable::FindQualified(std::uint32_t source, TypeId type, std::string_view dotted) {
  std::string_view rest;
  const std::string_view first = FirstPart(dotted, rest);
  std::size_t levels = 0;
  for (TypeId t = type; t != NO_ID; t = types_[t].enclosing) ++levels;
  TypeId current = NO_ID;
  const Found found = FindType(HeaderScopes{*this, source, type, levels}, first, current);
  if (found != Found::TYPE) {
    // A type variable or no type: a dotted name may still be canonical.
    if (rest.empty()) return NO_ID;
    return FindCanonical(dotted, types_[type].package);
  }
  while (!rest.empty() && current != NO_ID) {
    current = FindMemberType(ResolvingTypes{*this}, current, FirstPart(rest, rest),
                             types_[current].package);
  }
  return current;
}

TypeId TypesTable::Member(TypeId owner, std::string_view name, PackageId from) const {
  return FindMemberType(FinishedTypes{*this}, owner, name,
                        from == NO_ID ? types_[owner].package : from);
}

PackageId TypesTable::FindPackage(std::string_view dotted) const {
  const auto found = packageIds_.find(std::string(dotted));
  // The unnamed package is stored under the empty string, but an empty name is answered with NO_ID
  // here.
  return found == packageIds_.end() || dotted.empty() ? NO_ID : found->second;
}

// Expects a real package id: unlike TopLevel, it doesn't test for NO_ID, so callers check first.
PackageId TypesTable::Subpackage(PackageId package, std::string_view name) const {
  const auto found = children_.find(Key{PACKAGES_OF + package, name});
  return found == children_.end() ? NO_ID : found->second;
}

TypeId TypesTable::TopLevel(PackageId package, std::string_view name) const {
  // Reached when an on-demand import matched neither type nor package, or when the table has no
  // java.lang.
  if (package == NO_ID) return NO_ID;
  const auto found = children_.find(Key{TYPES_OF + package, name});
  return found == children_.end() ? NO_ID : found->second;
}

TypeId TypesTable::DeclaredMember(TypeId owner, std::string_view name) const {
  const auto found = children_.find(Key{owner, name});
  return found == children_.end() ? NO_ID : found->second;
}

TypeId TypesTable::FindCanonical(std::string_view dotted, PackageId from, bool declared) const {
  PackageId package = 0;
  TypeId type = NO_ID;
  std::string_view rest = dotted;
  while (!rest.empty()) {
    const std::string_view part = FirstPart(rest, rest);
    if (type != NO_ID) {
      type = declared ? DeclaredMember(type, part) : Member(type, part);
      if (type == NO_ID) return NO_ID;
      continue;
    }
    if (package != 0 || from == 0) type = TopLevel(package, part);
    if (type != NO_ID) continue;
    package = Subpackage(package, part);
    if (package == NO_ID) return NO_ID;
  }
  return type;
}

// Protected counts as package access here, whereas Inherited also accepts protected members from
// other packages.
bool TypesTable::Accessible(TypeId type, PackageId package) const {
  const Type& t = types_[type];
  return !t.isPrivate && (t.isPublic || t.package == package);
}

std::size_t TypesTable::MemoryBytes() const {
  return pool_.capacity() + names_.capacity() * sizeof(std::uint32_t) +
         types_.capacity() * sizeof(Type) + sources_.capacity() * sizeof(Source) +
         imports_.capacity() * sizeof(ResolvedImport) + members_.capacity() * sizeof(MemberEntry) +
         (byName_.capacity() + bySource_.capacity()) * sizeof(MemberId) +
         children_.size() * (sizeof(Key) + sizeof(std::int32_t) + 2 * sizeof(void*)) +
         children_.bucket_count() * sizeof(void*) +
         (supertypes_.capacity() + 2 * superStart_.capacity()) * sizeof(std::uint32_t) +
         state_.capacity() + memberNames_.capacity() * sizeof(std::uint64_t) +
         nameFilter_.capacity() * sizeof(std::uint64_t) + packageNames_.size() * 64;
}

}  // namespace javapage
