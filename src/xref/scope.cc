#include "xref/scope.h"

#include <algorithm>

namespace javapage {

bool InheritedInto(const TypesTable::Type& member, PackageId from, int depth) {
  if (depth == 0) return true;
  if (member.isPrivate) return false;
  return member.isPublic || member.isProtected || member.package == from;
}

TypeId FindImportedType(const TypesTable& table, std::uint32_t source, std::string_view name,
                        bool& shadowed) {
  shadowed = false;
  const std::span<const ResolvedImport> singles = table.SingleImports(source);
  const PackageId package = table.PackageOf(source);
  for (auto i = std::lower_bound(singles.begin(), singles.end(), name,
                                 [&table](const ResolvedImport&a, std::string_view n) {
                                   return table.ImportedName(a) < n;
                                 });
       i != singles.end() && table.ImportedName(*i) == name; ++i) {
    if (!i->isStatic) {
      shadowed = i->type == NO_ID;
      return i->type;
    }
    if (i->type == NO_ID) continue;
    const TypeId m = table.Member(i->type, name, package);
    if (m != NO_ID) return m;
  }
  return NO_ID;
}

TypeId FindPackageType(const TypesTable& table, std::uint32_t source, std::string_view name) {
  return table.TopLevel(table.PackageOf(source), name);
}

TypeId FindOnDemandType(const TypesTable& table, std::uint32_t source, std::string_view name) {
  const PackageId package = table.PackageOf(source);
  for (const ResolvedImport& i : table.OnDemandImports(source)) {
    const TypeId found =
        i.type != NO_ID ? table.Member(i.type, name, package) : table.TopLevel(i.package, name);
    if (found != NO_ID && table.Accessible(found, package)) return found;
  }
  return NO_ID;
}

TypeId FindJavaLangType(const TypesTable& table, std::uint32_t source, std::string_view name) {
  const TypeId found = table.TopLevel(table.JavaLang(), name);
  return found != NO_ID && table.Accessible(found, table.PackageOf(source)) ? found : NO_ID;
}

TypeId FindGlobalType(const TypesTable& table, std::uint32_t source, std::string_view name) {
  bool shadowed = false;
  TypeId found = FindImportedType(table, source, name, shadowed);
  if (found != NO_ID || shadowed) return found;
  found = FindPackageType(table, source, name);
  if (found != NO_ID) return found;
  found = FindOnDemandType(table, source, name);
  if (found != NO_ID) return found;
  return FindJavaLangType(table, source, name);
}

}  // namespace javapage
