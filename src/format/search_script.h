// The site's search box: its markup, its rules and its script, which
// javapage.js and javapage.css carry after their own. The index it reads is
// written by the tree (tree/search.h).
#pragma once

#include <string>
#include <string_view>

namespace javapage {

/// The box at the start of every page of a tree, `up` ("../" once for each
/// folder between the page and the tree's top) kept for the script to find
/// the index and the pages from, and the index's folder when it is not the
/// usual one (`index`, not empty). Hidden until the script shows it:
/// without script there is no box that does nothing.
inline std::string SearchBoxMarkup(std::string_view up, std::string_view index = {}) {
  return "<div id=search role=search hidden data-top=\"" + std::string(up) +
         (index.empty() ? std::string() : "\" data-index=\"" + std::string(index)) +
         "\"><label for=search-box>Search</label> <input id=search-box type=text "
         "role=combobox aria-autocomplete=list aria-expanded=false aria-controls=search-results "
         "autocomplete=off spellcheck=false placeholder=\"types, members, files\">"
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
/// are and how many parts each group of members has; a group's parts load
/// when a query first names a member of it (javapageMembers). A query
/// matches, best first: the name itself, then with letter case ignored or
/// the whole qualified name or path; the name by its capitals (`OM`,
/// `ObjMa` for ObjectMapper: each capital of the query starts the next
/// word of the name, the name's first word first), the start of the name;
/// the qualified name or path by its end after a '.' or '/'; then anywhere
/// in the name, then anywhere in either. A member matches by its name the
/// first four ways, after its type's name or its end (`Foo.bar`,
/// `pkg.Foo.bar`) when the query has one, and by the start of its
/// parameter types when the query has a '(' (`bar(int`); a type after the
/// types or package around it (`Map.Entry`, `Map.En`) the same way. Among
/// equals types come before packages, packages before files and files
/// before members, then the shorter name, the shorter parameter types,
/// the shorter qualified type. Enter opens the chosen result (the first when none is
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
  var MEMBER_KINDS = ['field', 'enum constant', 'record component', 'method', 'constructor'];
  var entries = [], got = null, started = false, failed = false, pending = 0;
  // Each group of members: its count of parts, then those come and its entries.
  var groups = null, members = {};
  var results = [], chosen = -1;
  function load(file) {
    var script = document.createElement('script');
    var index = area.getAttribute('data-index') || 'javapage-search';
    script.src = new URL(index + '/' + file + '.js', top).href;
    script.onerror = function () {
      failed = true;
      status.className = 'failed';
      status.textContent = 'The search index cannot be loaded.';
    };
    document.head.appendChild(script);
  }
  window.javapageSearch = function (part, count, hrefs, contexts, rows, memberParts) {
    if (got === null) {
      got = [];
      for (var p = 1; p < count; ++p) load(p);
    }
    if (memberParts) groups = memberParts;
    if (got[part]) return;
    got[part] = true;
    for (var i = 0; i < rows.length; ++i) {
      var r = rows[i], context = contexts[r[2]];
      var type = !KIND_ORDER[r[0]], owner = type ? context.split(', ').reverse().join('.') : null;
      var whole = r[0] === 'package' ? r[1] : r[0] === 'file' ? context + r[1] :
          (owner ? owner + '.' : '') + r[1];
      entries.push({ kind: r[0], name: r[1], context: context, href: hrefs[r[3]] + (r[4] ? '#L' + r[4] : ''),
        lower: r[1].toLowerCase(), whole: whole.toLowerCase(), owner: owner && owner.toLowerCase(),
        flat: null, order: KIND_ORDER[r[0]] || 0 });
    }
    if (box.value.trim()) update();
  };
  window.javapageMembers = function (group, part, hrefs, contexts, rows) {
    var g = members[group];
    if (!g || g.got[part]) return;
    g.got[part] = true;
    for (var i = 0; i < rows.length; ++i) {
      var r = rows[i], context = contexts[r[2]], comma = context.indexOf(', ');
      var type = comma < 0 ? context : context.slice(0, comma);
      var params = r.length > 5 ? r[5] : null;
      g.entries.push({ kind: MEMBER_KINDS[r[0]], name: r[1], href: hrefs[r[3]] + '#L' + r[4],
        shown: type + '.' + r[1] + (params === null ? '' : '(' + params + ')'),
        context: comma < 0 ? '' : context.slice(comma + 2), params: params || '',
        lower: r[1].toLowerCase(), order: 3,
        owner: (comma < 0 ? type : context.slice(comma + 2) + '.' + type).toLowerCase(),
        flat: params === null ? null : params.replace(/\s+/g, '').toLowerCase() + ')' });
    }
    if (box.value.trim()) update();
  };
  // The group of members a name is in, as the index has them.
  function groupOf(name) { return /^[A-Za-z]/.test(name) ? name[0].toLowerCase() : 'other'; }
  // The group's entries, its parts asked for the first time; null while
  // the first part has not said which groups there are.
  function membersOf(group) {
    if (groups === null) return null;
    var g = members[group];
    if (!g) {
      g = members[group] = { got: [], entries: [] };
      for (var p = 0; p < (groups[group] || 0); ++p) load(group + (p ? '-' + (p + 1) : ''));
    }
    return g.entries;
  }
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
  // What a query asks of a member, or of a type after the type that holds
  // it: the name after its last '.' before any '(', what comes before that
  // (the type), what after the '(' (the start of the parameter types);
  // null when it names no member.
  function memberQuery(query) {
    var paren = query.indexOf('('), head = paren < 0 ? query : query.slice(0, paren);
    var dot = head.lastIndexOf('.'), name = head.slice(dot + 1);
    if (!name || /[\s/]/.test(head)) return null;
    return { name: name, lower: name.toLowerCase(), pattern: capitals(name),
      type: dot < 0 ? null : head.slice(0, dot).toLowerCase(),
      params: paren < 0 ? null : query.slice(paren + 1).replace(/\s+/g, '').toLowerCase() };
  }
  // A member, or a type by `Outer.Name`: by name as `rank` has it, once
  // its type or package ends with the query's type from a '.'.
  function rankNamed(e, q) {
    var r = e.name === q.name ? 0 : e.lower === q.lower ? 1 : q.pattern && q.pattern.test(e.name) ? 2 :
        e.lower.lastIndexOf(q.lower, 0) === 0 ? 3 : -1;
    if (r < 0) return r;
    if (q.type !== null) {
      var end = e.owner.length - q.type.length;
      if (end < 0 || e.owner.indexOf(q.type, end) !== end || (end > 0 && e.owner[end - 1] !== '.')) return -1;
    }
    if (q.params !== null && (e.flat === null || e.flat.lastIndexOf(q.params, 0) !== 0)) return -1;
    return r;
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
  function compare(a, b) { return a < b ? -1 : a > b ? 1 : 0; }
  function before(a, b) {
    return a.order - b.order || a.name.length - b.name.length || compare(a.name, b.name) ||
        (a.params || '').length - (b.params || '').length || compare(a.params || '', b.params || '') ||
        (a.owner || '').length - (b.owner || '').length || compare(a.context, b.context) ||
        compare(a.owner || '', b.owner || '');
  }
  // The first `n` of `list` in order, as a sort would put them: a rank of
  // many thousands of members is not sorted whole.
  function first(list, n) {
    var best = [];
    for (var i = 0; i < list.length; ++i) {
      var e = list[i], j = best.length;
      if (j === n) {
        if (before(e, best[n - 1]) >= 0) continue;
        --j;
      }
      while (j > 0 && before(e, best[j - 1]) < 0) {
        best[j] = best[j - 1];
        --j;
      }
      best[j] = e;
    }
    return best;
  }
  // The best `shown` matches in order, and how many match in all: only the
  // ranks that the best reach are ordered.
  function find(query, shown) {
    var lower = query.toLowerCase(), pattern = capitals(query), ranks = [], count = 0;
    function add(e, r) {
      if (r < 0) return;
      (ranks[r] || (ranks[r] = [])).push(e);
      ++count;
    }
    var q = memberQuery(query), list = q && membersOf(groupOf(q.name));
    var qualified = q && q.type !== null && q.params === null;
    for (var i = 0; i < entries.length; ++i) {
      var e = entries[i], r = rank(e, query, lower, pattern);
      if (qualified && e.owner !== null) {
        var named = rankNamed(e, q);
        if (named >= 0 && (r < 0 || named < r)) r = named;
      }
      add(e, r);
    }
    for (var m = 0; list && m < list.length; ++m) add(list[m], rankNamed(list[m], q));
    var best = [];
    for (var k = 0; k < ranks.length && best.length < shown; ++k) {
      if (ranks[k]) best = best.concat(first(ranks[k], shown - best.length));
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
      name.textContent = e.shown || e.name;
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
