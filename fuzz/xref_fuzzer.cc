// A small tree of sources (the input's parts between lines "@@@@") read by
// the declarations reader, its types table built and every source's names
// resolved: nothing may crash, every link must point into the table and at
// a name on its line, every supertype and qualified name must be the
// table's own, every member found by its owner, name and line, and the
// tree read back from a declarations table (as a shard's second step reads
// it) must give the same members and links.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/declarations.h"
#include "line_properties.h"
#include "tree/declarations_file.h"
#include "xref/resolver.h"
#include "xref/types_table.h"

namespace {

using javapage::fuzz::Require;
using Source = std::vector<std::string_view>;

constexpr std::size_t MAX_SOURCES = 16;

std::vector<Source> SplitTree(std::string_view bytes) {
  std::vector<Source> sources(1);
  while (!bytes.empty() && sources.size() <= MAX_SOURCES) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view line = bytes.substr(0, lf);
    bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
    if (line == "@@@@") {
      sources.emplace_back();
    } else {
      sources.back().push_back(line);
    }
  }
  return sources;
}

/// Every source's links, each as (line, column, size, target, declaration, its line).
std::vector<std::vector<std::uint32_t>> Links(const javapage::TypesTable& table,
                                              const std::vector<Source>& sources) {
  javapage::LinkResolver resolver(table, true);
  std::vector<std::vector<std::uint32_t>> all;
  for (std::uint32_t s = 0; s < sources.size(); ++s) {
    resolver.Start(s);
    for (const std::string_view line : sources[s]) resolver.AddLine(line);
    std::vector<std::uint32_t>& out = all.emplace_back();
    for (const javapage::Link& link : resolver.Resolve()) {
      const bool member = link.kind != javapage::LinkKind::TYPE;
      Require(member
                  ? link.target == javapage::NO_ID && link.targetSource < sources.size() &&
                        link.targetLine >= 1 &&
                        link.targetLine <= sources[link.targetSource].size()
                  : link.target >= 0 && static_cast<std::size_t>(link.target) < table.TypeCount(),
              "a link outside the table or its source");
      Require(link.line >= 1 && link.line <= sources[s].size(), "a link outside the source");
      const std::string_view line = sources[s][link.line - 1];
      Require(link.column <= line.size() && link.size <= line.size() - link.column,
              "a link outside its line");
      Require(!link.declaration || table.TypeOf(link.target).source == s,
              "a declaration in another source");
      out.insert(out.end(),
                 {link.line, link.column, link.size, static_cast<std::uint32_t>(link.target),
                  link.declaration, link.targetLine});
    }
  }
  return all;
}

void CheckTable(const javapage::TypesTable& table) {
  for (javapage::TypeId k = 0; k < static_cast<javapage::TypeId>(table.TypeCount()); ++k) {
    for (const javapage::TypeId super : table.Supertypes(k)) {
      Require(super >= 0 && static_cast<std::size_t>(super) < table.TypeCount(),
              "a supertype outside the table");
    }
    if (table.TypeOf(k).local) continue;
    const std::string name = table.QualifiedName(k);
    // A broken package declaration (`package a..b;`) is kept as written: no canonical name.
    if (name.empty() || name.front() == '.' || name.find("..") != std::string::npos) continue;
    const javapage::TypeId found = table.FindCanonical(name, table.TypeOf(k).package, true);
    Require(found == javapage::NO_ID || table.QualifiedName(found) == name,
            "a canonical name found as another type");
  }
  for (javapage::MemberId m = 0; m < table.MemberCount(); ++m) {
    const javapage::TypesTable::MemberEntry& member = table.MemberOf(m);
    const javapage::TypesTable::Type& owner = table.TypeOf(member.owner);
    Require(!owner.local && m >= owner.members && m - owner.members < owner.memberCount,
            "a member outside its owner's");
    bool named = false;
    for (const javapage::MemberId same : table.FindMembers(member.owner, table.MemberName(m))) {
      named = named || same == m;
    }
    Require(named, "a member not found by its name");
    const javapage::MemberId at =
        table.FindMemberAt(owner.source, member.line, table.MemberName(m));
    Require(at != javapage::NO_MEMBER && table.MemberOf(at).line == member.line &&
                table.MemberName(at) == table.MemberName(m),
            "a member not found on its line");
  }
}

/// Every member, each as its owner, kind, name, position, flags and types.
std::vector<std::string> Members(const javapage::TypesTable& table) {
  std::vector<std::string> all;
  for (javapage::MemberId m = 0; m < table.MemberCount(); ++m) {
    const javapage::TypesTable::MemberEntry& e = table.MemberOf(m);
    std::string text = std::to_string(e.owner) + " " + std::to_string(static_cast<int>(e.kind)) +
                       " " + std::string(table.MemberName(m)) + " " + std::to_string(e.line) + ":" +
                       std::to_string(e.column) + " " + std::to_string(e.isStatic) +
                       std::to_string(e.isPrivate) + " " + std::string(table.ValueType(m));
    for (std::uint32_t k = 0; k < e.parameterCount; ++k) {
      text += " " + std::string(table.ParameterType(m, k));
    }
    all.push_back(std::move(text));
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Source> sources =
      SplitTree(std::string_view(reinterpret_cast<const char*>(data), size));

  javapage::DeclarationReader reader;
  std::string tableText = javapage::DeclarationsHeader(std::nullopt);
  auto table = std::make_unique<javapage::TypesTable>();
  for (std::size_t s = 0; s < sources.size(); ++s) {
    javapage::TableSource source;
    source.pagePath = "s" + std::to_string(100 + s) + ".java.html";
    source.path = source.name = source.pagePath.substr(0, 9);
    source.lines = sources[s].size();
    source.charset = javapage::SourceCharset::UTF8;
    reader.Start(source.declarations);
    for (const std::string_view line : sources[s]) reader.AddLine(line);
    table->AddSource(source.declarations);
    javapage::AppendSourceLines(tableText, source);
  }
  table->Finish();
  CheckTable(*table);
  const auto links = Links(*table, sources);

  // The same tree from its declarations table, on two threads.
  javapage::TableReader tableReader;
  Require(tableReader.Start(tableText) == javapage::TableStatus::READ, "a table not read");
  auto again = std::make_unique<javapage::TypesTable>();
  std::size_t count = 0;
  for (javapage::TableSource source; tableReader.Next(source); ++count) {
    again->AddSource(source.declarations);
  }
  if (tableReader.status() != javapage::TableStatus::READ) {
    std::fprintf(stderr, "the table: %s\n", tableReader.problem().c_str());
  }
  Require(tableReader.status() == javapage::TableStatus::READ && count == sources.size(),
          "a table not read back whole");
  again->Finish({}, 2);
  CheckTable(*again);
  Require(Members(*again) == Members(*table), "other members from the declarations table");
  Require(Links(*again, sources) == links, "other links from the declarations table");
  return 0;
}
