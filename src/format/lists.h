// The parts of the site's stylesheet and script that only a tree's indexes
// and its list of types use; they follow the pages' own in javapage.css and
// javapage.js.
#pragma once

#include <string_view>

namespace javapage {

/// Rules for the index tables (name, lines, size, summary), the list of types and
/// the uses pages (a file's heading, its count `.use-n`, its lines, the
/// used name `mark.use`); no colour of their own, so the pages' palette holds.
inline constexpr std::string_view LISTS_STYLESHEET = R"(main > p { margin: 0.5em 1em; }
table.index { border-collapse: collapse; margin: 0.5em 1em; }
table.index caption { text-align: left; font-weight: bold; padding: 0.25em 0; }
table.index th, table.index td { padding: 0.15em 1.5em 0.15em 0; text-align: left; }
table.index th + th, table.index td + td { text-align: right; font-variant-numeric: tabular-nums; }
table.index th.about, table.index td.about { text-align: left; font-variant-numeric: normal; min-width: 16em; }
ul.types { list-style: none; margin: 0.5em 0; padding: 0 1em; line-height: 1.5; }
/* Blocks, not list items: each item hidden would renumber every one after it. */
ul.types > li { display: block; }
ul.types > li[hidden] { display: none; }
#type-filter { font: inherit; }
main.uses > h2, main.uses > section > h2, main.uses > section > h3 { font-size: 1em; margin: 1.25em 1em 0.25em; overflow-wrap: anywhere; }
main.uses > section > p { margin: 0.5em 1em; }
.use-n { font-weight: normal; color: var(--num); }
ul.uses {
  list-style: none; margin: 0 1em; padding: 0; overflow-x: auto;
  font-family: ui-monospace, monospace; font-size: 0.875rem; line-height: 1.4; tab-size: 8;
}
ul.uses > li { white-space: pre; }
ul.uses code { font: inherit; }
ul.uses > li > a:first-child { display: inline-block; min-width: 6ch; text-align: right; }
mark.use { background: var(--mark); color: inherit; }
ul.files {
  list-style: none; margin: 0 1em; padding: 0; line-height: 1.5; overflow-wrap: anywhere;
  content-visibility: auto; contain-intrinsic-block-size: auto 300em;
}
nav > p.letters { margin: 0.5em 1em; line-height: 2; word-spacing: 0.4em; }
)";

/// The filter of types.html: the list narrows, as one types, to the types
/// whose simple name holds the text typed (letter case ignored). The box
/// is hidden in the page and shown by the script, so without script the
/// whole list shows and no box does nothing. The text typed is kept in the
/// page's history entry, so that Back to the list finds it again.
inline constexpr std::string_view LISTS_SCRIPT = R"((function () {
  var box = document.getElementById('type-filter');
  var list = document.getElementById('types');
  if (!box || !list) return;
  var rows = list.children, total = rows.length, names = [], shown = [], pending = 0;
  for (var i = 0; i < total; ++i) {
    names.push(rows[i].firstChild.textContent.toLowerCase());
    shown.push(true);
  }
  var count = document.getElementById('type-count');
  function apply() {
    pending = 0;
    var text = box.value.trim().toLowerCase(), n = 0;
    for (var i = 0; i < total; ++i) {
      var show = names[i].indexOf(text) >= 0;
      // Only the rows that change are touched: one layout per keystroke.
      if (show !== shown[i]) {
        rows[i].hidden = !show;
        shown[i] = show;
      }
      if (show) ++n;
    }
    count.textContent = (text ? n + ' of ' : '') + total + (total === 1 ? ' type' : ' types');
  }
  box.addEventListener('input', function () {
    var state = history.state && typeof history.state === 'object' ? history.state : {};
    state.typeFilter = box.value;
    history.replaceState(state, '');
    if (!pending) pending = setTimeout(apply, 0);  // a burst of keys, one pass
  });
  var kept = history.state && history.state.typeFilter;
  if (typeof kept === 'string') box.value = kept;
  document.getElementById('type-filter-box').hidden = false;
  apply();
})();
)";

}  // namespace javapage
