// The one escaping copy of a run into markup, for the formats' slow paths
// and for whoever holds tokens rather than scanned lines.
#pragma once

#include <string_view>

#include "format/escape.h"
#include "format/format.h"
#include "util/out_buffer.h"

namespace javapage {

/// Appends a run of `kind` in `FORMAT`: its text escaped, inside the
/// kind's tags when the kind is coloured. A modern scanner's tokens, each
/// appended so, give its output line.
template <class FORMAT>
void AppendRun(OutBuffer& out, Token kind, std::string_view text) {
  if (IsColoured(kind)) out.Append(OpenTag<FORMAT>(kind));
  AppendHtmlEscaped(out, text);
  if (IsColoured(kind)) out.Append(FORMAT::CLOSE);
}

/// A TokenSink that appends each token as AppendRun does.
template <class FORMAT>
class RunWriter final : public TokenSink {
 public:
  explicit RunWriter(OutBuffer& out) : out_(out) {}
  void Add(Token kind, std::string_view text) override { AppendRun<FORMAT>(out_, kind, text); }

 private:
  OutBuffer& out_;
};

}  // namespace javapage
