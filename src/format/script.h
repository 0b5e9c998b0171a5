// The site's script, javapage.js, as a constant: line ranges in the
// address. The page and single-line links work without it.
#pragma once

#include <string_view>

namespace javapage {

/// The script after its first line (the mark written with the version by
/// SiteScript). `#L42-L60` marks lines 42 to 60 and scrolls to 42, a few
/// lines below the window's top; a click on a line's number (drawn by the
/// stylesheet in the block's left padding, from the element with the line's
/// id) makes the address `#L<n>`, a shift-click on another number then makes
/// it the range between the two. Every other click is the browser's: a link
/// follows.
inline constexpr std::string_view SCRIPT = R"('use strict';
(function () {
  // With the script the marks are its own: :target would keep an old line.
  document.documentElement.classList.add('js');
  var marked = [];
  var marks = [];
  var anchor = 0;
  function range(hash) {
    var m = /^#L([0-9]+)(?:-L([0-9]+))?$/.exec(hash);
    if (!m) return null;
    var first = +m[1], last = m[2] ? +m[2] : first;
    return first <= last ? [first, last] : [last, first];
  }
  // Marks lines first to last that exist: the class `marked` on the
  // element of each line's id, and behind each block's run of them the
  // mark's colour, the lines' rows being of one height.
  function draw(first, last) {
    for (var n = first; n <= last;) {
      var line = document.getElementById('L' + n);
      var block = line && line.closest('pre.code > .b');
      if (!block) return;
      var end = n;
      for (;;) {
        line.classList.add('marked');
        marked.push(line);
        if (end === last) break;
        line = document.getElementById('L' + (end + 1));
        if (!line || line.closest('pre.code > .b') !== block) break;
        ++end;
      }
      // Drawn by an empty element at the run's first line: its mark takes
      // that line's row and as many more as the run holds.
      var m = document.createElement('i');
      m.className = 'mark';
      m.style.setProperty('--rows', String(end - n + 1));
      var at = document.getElementById('L' + n);
      at.parentNode.insertBefore(m, at);
      marks.push(m);
      n = end + 1;
    }
  }
  function mark(scroll) {
    for (var i = 0; i < marked.length; ++i) marked[i].classList.remove('marked');
    for (var j = 0; j < marks.length; ++j) marks[j].remove();
    marked = [];
    marks = [];
    var r = range(location.hash);
    if (!r) return null;
    draw(r[0], r[1]);
    if (scroll && marked.length > 0) marked[0].scrollIntoView();
    return r;
  }
  function follow() {
    var r = mark(true);
    anchor = r ? r[0] : 0;
  }
  // The line whose number `event` hit: the number is drawn in its block's
  // left padding by the element that holds the line's id.
  function numberAt(event) {
    var line = event.target;
    if (!line || !line.id || !/^L[0-9]+$/.test(line.id)) return 0;
    var block = line.closest('pre.code > .b');
    if (!block) return 0;
    var left = block.getBoundingClientRect().left;
    if (event.clientX >= left + parseFloat(getComputedStyle(block).paddingLeft)) return 0;
    return +line.id.slice(1);
  }
  document.addEventListener('click', function (event) {
    if (event.ctrlKey || event.metaKey || event.altKey || event.button !== 0) return;
    var n = numberAt(event);
    if (!n) return;
    event.preventDefault();
    var hash = '#L' + n;
    if (event.shiftKey && anchor > 0 && anchor !== n) {
      hash = '#L' + Math.min(anchor, n) + '-L' + Math.max(anchor, n);
    } else {
      anchor = n;
    }
    history.pushState(null, '', hash);
    mark(false);
  });
  window.addEventListener('hashchange', follow);
  window.addEventListener('popstate', function () { mark(false); });
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', follow);
  } else {
    follow();
  }
})();
)";

}  // namespace javapage
