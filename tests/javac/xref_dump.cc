// Prints the links the resolver finds in Java sources, in XrefDump.java's
// format without its last field: per name that refers to a type of the
// sources, in source order,
//   <path> <line> <column> <name> <declaration path> <declaration line>
// With --members, the links to members, parameters and locals instead, in
// MemberDump.java's format (the kind last); with --docs, the links of doc
// comments' references, types and members, in DocDump.java's format (the
// same, the kind last). The others leave doc comments' links out.
// Usage: xref_dump [--members|--docs] LIST, LIST a file of paths, one a line, read from the
// current folder as bytes and split into lines as the pages split them. On
// standard error: the counts, the table's size and the time of each step
// (declarations, table, resolution), reading the files left out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "highlight/declarations.h"
#include "page/text_reader.h"
#include "xref/resolver.h"
#include "xref/types_table.h"

namespace {

using Clock = std::chrono::steady_clock;

long Milliseconds(Clock::duration d) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
}

// Calls `line` with each line of `bytes`, split as the pages split them.
template <typename Line>
void EachLine(const std::string& bytes, Line line) {
  std::size_t at = 0;
  javapage::TextReader text([&](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
    const std::size_t n = std::min(capacity, bytes.size() - at);
    bytes.copy(buffer, n, at);
    at += n;
    return static_cast<std::ptrdiff_t>(n);
  });
  for (std::string_view l; text.NextLine(l);) line(l);
}

}  // namespace

int main(int argc, char** argv) {
  const bool docs = argc == 3 && std::string_view(argv[1]) == "--docs";
  const bool members = docs || (argc == 3 && std::string_view(argv[1]) == "--members");
  if (argc != 2 && !members) {
    std::cerr << "usage: xref_dump [--members|--docs] LIST\n";
    return 2;
  }
  std::ifstream list(argv[argc - 1]);
  if (!list) {
    std::cerr << "xref_dump: cannot read " << argv[argc - 1] << "\n";
    return 2;
  }
  std::vector<std::string> paths, sources;
  for (std::string path; std::getline(list, path);) {
    if (path.empty()) continue;
    std::ifstream file(path, std::ios::binary);
    std::string& bytes = sources.emplace_back();
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) {
      std::cerr << "xref_dump: cannot read " << path << "\n";
      return 1;
    }
    paths.push_back(path);
  }

  const auto start = Clock::now();
  javapage::TypesTable table;
  javapage::DeclarationReader reader;
  javapage::Declarations declarations;
  for (const std::string& bytes : sources) {
    reader.Start(declarations);
    EachLine(bytes, [&](std::string_view line) { reader.AddLine(line); });
    table.AddSource(declarations);
  }
  const auto declared = Clock::now();
  table.Finish();
  const auto finished = Clock::now();

  javapage::LinkResolver resolver(table, members);
  std::string out;
  std::size_t links = 0;
  std::vector<std::string> lines;  // of the source, for the members' names
  Clock::duration scanning{}, resolving{};
  for (std::uint32_t s = 0; s < sources.size(); ++s) {
    const auto begin = Clock::now();
    resolver.Start(s);
    lines.clear();
    EachLine(sources[s], [&](std::string_view line) {
      resolver.AddLine(line);
      if (members) lines.emplace_back(line);
    });
    const auto scanned = Clock::now();
    const std::vector<javapage::Link>& found = resolver.Resolve();
    scanning += scanned - begin;
    resolving += Clock::now() - scanned;
    for (const javapage::Link& link : found) {
      if (link.declaration || link.doc != docs) continue;
      if (!docs && members != (link.kind != javapage::LinkKind::TYPE)) continue;
      ++links;
      const bool member = link.kind != javapage::LinkKind::TYPE;
      const javapage::TypesTable::Type* type = member ? nullptr : &table.TypeOf(link.target);
      // Copies, held by the list for the loop's length.
      for (const std::string& field :
           {paths[s], std::to_string(link.line), std::to_string(link.column),
            std::string(member
                            ? std::string_view(lines[link.line - 1]).substr(link.column, link.size)
                            : table.Name(link.target)),
            paths[member ? link.targetSource : type->source],
            std::to_string(member ? link.targetLine : type->line)}) {
        out += field;
        out += ' ';
      }
      if (member || docs) {
        out += javapage::LinkKindName(link.kind);
      } else {
        out.pop_back();
      }
      out += '\n';
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::cerr << sources.size() << " files, " << table.TypeCount() << " types, " << links
            << " links; table " << table.MemoryBytes() / 1024 << " KiB; declarations "
            << Milliseconds(declared - start) << " ms, table " << Milliseconds(finished - declared)
            << " ms, resolution " << Milliseconds(scanning + resolving) << " ms (lines and tokens "
            << Milliseconds(scanning) << " ms, names " << Milliseconds(resolving) << " ms)\n";
  return 0;
}
