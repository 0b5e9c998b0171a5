// The references of a doc comment's tags that name program elements:
// `{@link}`, `{@linkplain}`, `@see`, `@throws` and `@exception`, read as
// javadoc reads a comment (its lines' leading blanks and stars left out,
// `{@code}` and `{@literal}` taken as text) and split as its reference
// syntax splits them: `p.Type#member(Type, Type...)`.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace javapage {

/// One line's part of a doc comment: the first from its `/**`, the last
/// to its `*/`.
struct DocLine {
  std::uint32_t line = 0;    ///< from 1
  std::uint32_t column = 0;  ///< where `text` starts on its line
  std::string_view text;
};

/// A part of a reference: its bytes and where they stand on the line.
struct DocPart {
  std::string_view text;
  std::uint32_t column = 0;
};

/// One reference, its type and member parts on one line (its parameters
/// may go on to the lines after). `qualifier` is empty for `#member`,
/// `member` for a type's reference. Each parameter is its type as written
/// (`int[]`, `java.util.List`, `Object...`), its name dropped.
struct DocReference {
  std::uint32_t line = 0;
  DocPart qualifier;
  DocPart member;
  bool hasParameters = false;                            ///< `#m()` has, `#m` has none
  std::uint32_t parametersBegin = 0, parametersEnd = 0;  ///< in DocReferences::parameters
};

/// The references of one comment, in order.
struct DocReferences {
  std::vector<DocReference> references;
  std::vector<std::string_view> parameters;
  /// Signatures that go on across lines, joined: what their parts view.
  std::deque<std::string> joined;
  void Clear() {
    references.clear();
    parameters.clear();
    joined.clear();
  }
};

/// Appends to `out` the references of the doc comment whose lines are
/// `lines`. A reference javadoc would read but this cannot split for sure
/// (one that names a module, or holds a byte that is no part of a Java
/// name) is left out.
void FindDocReferences(std::span<const DocLine> lines, DocReferences& out);

}  // namespace javapage
