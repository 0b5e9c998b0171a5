// The site's script, javapage.js, as a constant: line ranges in the
// address. The page and single-line links work without it.
#pragma once

#include <string_view>

namespace javapage {

/// The script after its first line (the mark written with the version by
/// SiteScript). `#L42-L60` marks lines 42 to 60 and scrolls to 42, a few
/// lines below the window's top; a click on a line's number (its anchor,
/// `a[id]` without href) makes the address `#L<n>`, a shift-click on another
/// number then makes it the range between the two. Every other click is the
/// browser's: a link follows.
inline constexpr std::string_view SCRIPT = R"('use strict';
(function () {
  // With the script the marks are its own: :target would keep an old line.
  document.documentElement.classList.add('js');
  var marked = [];
  var anchor = 0;
  function range(hash) {
    var m = /^#L([0-9]+)(?:-L([0-9]+))?$/.exec(hash);
    if (!m) return null;
    var first = +m[1], last = m[2] ? +m[2] : first;
    return first <= last ? [first, last] : [last, first];
  }
  function mark(scroll) {
    for (var i = 0; i < marked.length; ++i) marked[i].classList.remove('marked');
    marked = [];
    var r = range(location.hash);
    if (!r) return null;
    for (var n = r[0]; n <= r[1]; ++n) {
      var line = document.getElementById('L' + n);
      if (!line) break;
      line.classList.add('marked');
      marked.push(line);
    }
    if (scroll && marked.length > 0) marked[0].scrollIntoView();
    return r;
  }
  function follow() {
    var r = mark(true);
    anchor = r ? r[0] : 0;
  }
  document.addEventListener('click', function (event) {
    var number = event.target;
    if (!number || number.tagName !== 'A' || number.hasAttribute('href') ||
        !/^L[0-9]+$/.test(number.id) || !number.closest('pre.code')) return;
    if (event.ctrlKey || event.metaKey || event.altKey || event.button !== 0) return;
    var n = +number.id.slice(1);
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
