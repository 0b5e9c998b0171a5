// Prints the top-level and member types that the declarations pass finds in
// Java sources, in DeclDump.java's format: per type, in source order,
//   <path> <line> <simple name> <kind> <qualified name>
// With --all, DeclDump.java's full format: packages, imports, every named
// type with its nesting, type parameters and supertypes. With --members,
// DeclDump.java's list of members.
// Usage: decl_dump [--all|--members] LIST, LIST a file of paths, one a line. Files are read
// as bytes and split into lines as the pages split them. On standard error:
// the counts and the time spent splitting lines and in the pass, reading the
// files left out.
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

namespace {

void AppendList(const std::vector<std::string>& words, std::string& out) {
  if (words.empty()) out += '-';
  for (std::size_t k = 0; k < words.size(); ++k) {
    if (k > 0) out += ',';
    out += words[k];
  }
}

void WriteAll(const std::string& path, const javapage::Declarations& declarations,
              std::string& out) {
  if (!declarations.package.empty()) out += path + " package " + declarations.package + "\n";
  for (const javapage::ImportDeclaration& i : declarations.imports) {
    out += path + " import " + std::to_string(i.line) + (i.isStatic ? " static " : " ") + i.name +
           (i.onDemand ? ".*" : "") + "\n";
  }
  for (const javapage::TypeDeclaration& type : declarations.types) {
    out += path + " type " + std::to_string(type.line) + "-" + std::to_string(type.endLine) + " " +
           type.name + " ";
    out += javapage::TypeKindName(type.kind);
    out += ' ';
    if (type.enclosing == javapage::TypeDeclaration::NONE) {
      out += '-';
    } else {
      const javapage::TypeDeclaration& outer = declarations.types[type.enclosing];
      out += outer.name + "@" + std::to_string(outer.line);
    }
    out += type.local ? " local " : " member ";
    AppendList(type.typeParameters, out);
    out += ' ';
    AppendList(type.supertypes, out);
    out += ' ';
    AppendList(type.permitted, out);
    out += '\n';
  }
}

void WriteMembers(const std::string& path, const javapage::Declarations& declarations,
                  std::string& out) {
  std::string owner;
  for (const javapage::MemberDeclaration& m : declarations.members) {
    declarations.QualifiedName(static_cast<std::size_t>(m.type), owner);
    out += path + " member " + owner + " ";
    out += javapage::MemberKindName(m.kind);
    out += " " + m.name + " " + std::to_string(m.line) + ":" + std::to_string(m.column) +
           (m.isStatic ? " static" : " -") + (m.isPrivate ? " private " : " - ") +
           (m.valueType.empty() ? "-" : m.valueType) + " ";
    if (m.kind == javapage::MemberKind::METHOD || m.kind == javapage::MemberKind::CONSTRUCTOR) {
      out += '(';
      for (std::size_t k = 0; k < m.parameters.size(); ++k) {
        if (k > 0) out += ',';
        out += m.parameters[k];
      }
      out += ')';
    } else {
      out += '-';
    }
    out += '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool all = argc == 3 && std::string_view(argv[1]) == "--all";
  const bool members = argc == 3 && std::string_view(argv[1]) == "--members";
  if (argc != 2 && !all && !members) {
    std::cerr << "usage: decl_dump [--all|--members] LIST\n";
    return 2;
  }
  std::ifstream list(argv[argc - 1]);
  if (!list) {
    std::cerr << "decl_dump: cannot read " << argv[argc - 1] << "\n";
    return 2;
  }
  javapage::DeclarationReader reader;
  javapage::Declarations declarations;
  std::string bytes, qualified, out;
  std::chrono::steady_clock::duration spent{};
  std::size_t files = 0, lines = 0, listed = 0, declared = 0, memberCount = 0;
  for (std::string path; std::getline(list, path);) {
    if (path.empty()) continue;
    std::ifstream file(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) {
      std::cerr << "decl_dump: cannot read " << path << "\n";
      return 1;
    }
    // Timed: the lines split as the pages split them, and the pass.
    const auto start = std::chrono::steady_clock::now();
    std::size_t at = 0;
    javapage::TextReader text([&](char* buffer, std::size_t capacity) -> std::ptrdiff_t {
      const std::size_t n = std::min(capacity, bytes.size() - at);
      bytes.copy(buffer, n, at);
      at += n;
      return static_cast<std::ptrdiff_t>(n);
    });
    reader.Start(declarations);
    for (std::string_view line; text.NextLine(line); ++lines) reader.AddLine(line);
    spent += std::chrono::steady_clock::now() - start;
    ++files;
    declared += declarations.types.size();
    memberCount += declarations.members.size();
    for (const javapage::TypeDeclaration& type : declarations.types) listed += !type.local;
    if (all) {
      WriteAll(path, declarations, out);
      continue;
    }
    if (members) {
      WriteMembers(path, declarations, out);
      continue;
    }
    for (std::size_t k = 0; k < declarations.types.size(); ++k) {
      const javapage::TypeDeclaration& type = declarations.types[k];
      if (type.local) continue;
      declarations.QualifiedName(k, qualified);
      out += path;
      out += ' ';
      out += std::to_string(type.line);
      out += ' ';
      out += type.name;
      out += ' ';
      out += javapage::TypeKindName(type.kind);
      out += ' ';
      out += qualified;
      out += '\n';
    }
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::cerr << files << " files, " << lines << " lines, " << declared << " types declared, "
            << listed << " top-level and member types, " << memberCount
            << " members; the pass took "
            << std::chrono::duration_cast<std::chrono::milliseconds>(spent).count() << " ms\n";
  return 0;
}
