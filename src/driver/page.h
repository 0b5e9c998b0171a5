// The fixed frame of the page around the source lines.
#pragma once

#include <string>
#include <string_view>

#include "driver/line_writer.h"

namespace javapage {

/// Returns `text` with & < > " written as &amp; &lt; &gt; &quot;, so a file
/// name or a background cannot change the page's markup; every other byte
/// stays as it is.
std::string EscapeMarkup(std::string_view text);

/// Writes the thirteen opening lines: title, heading, the "Modified: "
/// script, the rule and the opening of the preformatted block. An empty
/// `background` gives `<BODY >`.
void WritePageHead(LineWriter& out, std::string_view title, std::string_view background);

/// Writes the three closing lines.
void WritePageFoot(LineWriter& out);

}  // namespace javapage
