// The site's search box: its markup, its rules and its script, which
// javapage.js and javapage.css carry after their own. The index it reads is
// written by the tree (tree/search.h).
#pragma once

#include <string>
#include <string_view>

namespace javapage {

/// The box at the start of every page of a tree, `up` ("../" once for each
/// folder between the page and the tree's top) kept for the script to find
/// the index and the pages from. Hidden until the script shows it: without
/// script there is no box that does nothing.
inline std::string SearchBoxMarkup(std::string_view up) {
  return "<div id=search role=search hidden data-top=\"" + std::string(up) +
         "\"><label for=search-box>Search</label> <input id=search-box type=text "
         "role=combobox aria-autocomplete=list aria-expanded=false aria-controls=search-results "
         "autocomplete=off spellcheck=false placeholder=\"types, packages, files\">"
         "<div id=search-results role=listbox aria-label=\"Search results\" hidden></div>"
         "<p id=search-status aria-live=polite></p></div>";
}

/// The box's rules: it stands at the top right (above the heading on a
/// narrow screen), its results below it.
inline constexpr std::string_view SEARCH_STYLESHEET =
    R"(#search { float: right; position: relative; margin: 0.5em 1em; z-index: 1; }
#search-box { font: inherit; width: 16em; max-width: 40vw; }
#search-results {
  position: absolute; right: 0; top: 100%; width: max-content; min-width: 100%; max-width: 90vw;
  background: var(--bg); border: 1px solid var(--num); padding: 0.2em 0;
}
#search-results > a { display: block; padding: 0.15em 0.5em; overflow-wrap: anywhere; }
#search-results > a[aria-selected=true] { background: var(--mark); }
#search-results > a > span { color: var(--fg); }
#search-status { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); margin: 0; }
#search-status.failed { position: static; width: auto; height: auto; clip: auto; }
@media (max-width: 40em) {
  #search { float: none; margin: 0.5em 1em 0; }
  #search-box { width: calc(100% - 5em); max-width: none; }
  #search-results { left: 0; right: 0; width: auto; max-width: none; }
}
)";

/// The box's script. The index's parts load when the box is first used
/// (focused); each part calls javapageSearch, the first says how many there
/// are. A query matches, best first: the name itself, then with letter case
/// ignored or the whole qualified name or path; the name by its capitals
/// (`OM`, `ObjMa` for ObjectMapper: each capital of the query starts the
/// next word of the name, the name's first word first), the start of the
/// name; the qualified name or path by its end after a '.'
/// or '/'; then anywhere in the name, then anywhere in either;
/// among equals types come before packages and packages before files, then
/// the shorter name. Enter opens the chosen result (the first when none is
/// chosen), the arrows choose, Escape leaves the box; `/` anywhere else
/// comes to it.
inline constexpr std::string_view SEARCH_SCRIPT = R"((function () {
  var area = document.getElementById('search');
  var box = document.getElementById('search-box');
  var list = document.getElementById('search-results');
  var status = document.getElementById('search-status');
  if (!area || !box || !list) return;
  var top = new URL(area.getAttribute('data-top') || '', location.href);
  var SHOWN = 20, KIND_ORDER = { 'package': 1, 'file': 2 };
  var entries = [], got = null, started = false, failed = false, pending = 0;
  var results = [], chosen = -1;
  function load(part) {
    var script = document.createElement('script');
    script.src = new URL('javapage-search/' + part + '.js', top).href;
    script.onerror = function () {
      failed = true;
      status.className = 'failed';
      status.textContent = 'The search index cannot be loaded.';
    };
    document.head.appendChild(script);
  }
  window.javapageSearch = function (part, count, hrefs, contexts, rows) {
    if (got === null) {
      got = [];
      for (var p = 1; p < count; ++p) load(p);
    }
    if (got[part]) return;
    got[part] = true;
    for (var i = 0; i < rows.length; ++i) {
      var r = rows[i], context = contexts[r[2]];
      var whole = r[0] === 'package' ? r[1] : r[0] === 'file' ? context + r[1] :
          (context ? context.split(', ').reverse().join('.') + '.' : '') + r[1];
      entries.push({ kind: r[0], name: r[1], context: context, href: hrefs[r[3]] + (r[4] ? '#L' + r[4] : ''),
        lower: r[1].toLowerCase(), whole: whole.toLowerCase(),
        order: KIND_ORDER[r[0]] || 0 });
    }
    if (box.value.trim()) update();
  };
  function start() {
    if (started) return;
    started = true;
    load(0);
  }
  function escape(text) { return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&'); }
  // The capitals' pattern, or null when the query is no such abbreviation.
  function capitals(query) {
    if (!/[A-Z]/.test(query.slice(1))) return null;
    var words = query.match(/[A-Z][^A-Z]*|^[^A-Z]+/g);
    var source = '^';
    for (var i = 0; i < words.length; ++i) source += (i ? '[^A-Z]*' : '') + escape(words[i]);
    return new RegExp(source);
  }
  function rank(e, query, lower, pattern) {
    if (e.name === query) return 0;
    if (e.lower === lower || e.whole === lower) return 1;
    if (pattern && pattern.test(e.name)) return 2;
    if (e.lower.lastIndexOf(lower, 0) === 0) return 3;
    // The qualified name or path ends with the query, from a '.' or '/'.
    var end = e.whole.length - lower.length;
    if (end > 0 && e.whole.indexOf(lower, end) === end &&
        /[./]/.test(e.whole[end - 1] + lower[0])) return 4;
    if (e.lower.indexOf(lower) >= 0) return 5;
    if (e.whole.indexOf(lower) >= 0) return 6;
    return -1;
  }
  function before(a, b) {
    return a.order - b.order || a.name.length - b.name.length ||
        (a.name < b.name ? -1 : a.name > b.name ? 1 : 0) ||
        (a.context < b.context ? -1 : a.context > b.context ? 1 : 0);
  }
  // The best `shown` matches in order, and how many match in all: only the
  // ranks that the best reach are sorted.
  function find(query, shown) {
    var lower = query.toLowerCase(), pattern = capitals(query), ranks = [], count = 0;
    for (var i = 0; i < entries.length; ++i) {
      var r = rank(entries[i], query, lower, pattern);
      if (r < 0) continue;
      (ranks[r] || (ranks[r] = [])).push(entries[i]);
      ++count;
    }
    var best = [];
    for (var k = 0; k < ranks.length && best.length < shown; ++k) {
      if (!ranks[k]) continue;
      ranks[k].sort(before);
      best = best.concat(ranks[k].slice(0, shown - best.length));
    }
    return { best: best, count: count };
  }
  function choose(n) {
    if (chosen >= 0 && results[chosen]) results[chosen].setAttribute('aria-selected', 'false');
    chosen = n;
    if (chosen >= 0) {
      results[chosen].setAttribute('aria-selected', 'true');
      box.setAttribute('aria-activedescendant', results[chosen].id);
      results[chosen].scrollIntoView({ block: 'nearest' });
    } else {
      box.removeAttribute('aria-activedescendant');
    }
  }
  function show(open) {
    list.hidden = !open;
    box.setAttribute('aria-expanded', open ? 'true' : 'false');
  }
  function update() {
    pending = 0;
    var query = box.value.trim();
    list.textContent = '';
    results = [];
    chosen = -1;
    box.removeAttribute('aria-activedescendant');
    if (!query) {
      show(false);
      status.textContent = '';
      return;
    }
    var found = find(query, SHOWN);
    for (var i = 0; i < found.best.length; ++i) {
      var e = found.best[i], link = document.createElement('a');
      link.href = new URL(e.href, top).href;
      link.id = 'search-result-' + i;
      link.setAttribute('role', 'option');
      link.setAttribute('aria-selected', 'false');
      link.tabIndex = -1;
      var name = document.createElement('b');
      name.textContent = e.name;
      var what = document.createElement('span');
      what.textContent = ' ' + e.kind + (e.context ? ', ' + e.context : '');
      link.appendChild(name);
      link.appendChild(what);
      list.appendChild(link);
      results.push(link);
    }
    show(results.length > 0);
    if (!failed) {
      status.textContent = found.count ? found.count + (found.count === 1 ? ' result' : ' results') :
          got === null ? 'Loading the index' : 'No results';
    }
  }
  box.addEventListener('focus', start);
  box.addEventListener('input', function () {
    start();
    if (!pending) pending = setTimeout(update, 0);  // a burst of keys, one pass
  });
  box.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      if (!results.length) return;
      event.preventDefault();
      var n = event.key === 'ArrowDown' ? chosen + 1 : chosen - 1;
      choose(n < 0 ? results.length - 1 : n >= results.length ? 0 : n);
    } else if (event.key === 'Enter') {
      if (pending) update();
      if (!results.length) return;
      event.preventDefault();
      results[chosen >= 0 ? chosen : 0].click();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      show(false);
      box.blur();
    }
  });
  area.addEventListener('focusout', function (event) {
    if (!area.contains(event.relatedTarget)) show(false);
  });
  box.addEventListener('focusin', function () { if (results.length) show(true); });
  document.addEventListener('keydown', function (event) {
    if (event.key !== '/' || event.ctrlKey || event.metaKey || event.altKey) return;
    var t = event.target;
    if (t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName))) return;
    event.preventDefault();
    box.focus();
  });
  area.hidden = false;
})();
)";

}  // namespace javapage
