// The site's stylesheet, javapage.css, as a constant. The classes of a
// page's tokens are the interface for custom stylesheets: k keyword, s
// string, character literal and text block, c comment, n number, o
// operator, a annotation.
#pragma once

#include <string_view>

namespace javapage {

/// The stylesheet's rules, after its first line (the mark that names it as
/// javapage's, written with the version by SiteStylesheet). Every colour is
/// a custom property of `:root` with a 6-digit value, once for the light
/// theme and once inside the dark scheme's media rule: the contrast test
/// reads them from here. Foreground properties: --fg, --num, --link, --k,
/// --s, --c, --n, --o, --a; backgrounds: --bg, --mark.
inline constexpr std::string_view STYLESHEET = R"(:root {
  color-scheme: light dark;
  --bg: #FFFFFF; --fg: #000000; --mark: #FFF3B0; --num: #5F5F5F; --link: #0000EE;
  --k: #0000FF; --s: #CC0000; --c: #007000; --n: #800080; --o: #800000; --a: #6B6B00;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #1E1E1E; --fg: #D4D4D4; --mark: #3A3318; --num: #A8A8A8; --link: #8AB4F8;
    --k: #82AAFF; --s: #FF8A80; --c: #7CCB7C; --n: #E0A0E0; --o: #F0A8A8; --a: #D0D070;
  }
}
html { background: var(--bg); color: var(--fg); }
body { margin: 0; font-family: system-ui, sans-serif; }
a { color: var(--link); text-decoration: underline; }
header { display: flex; flex-wrap: wrap; align-items: baseline; gap: 0 2em; padding: 0 1em; }
h1 { font-size: 1.25em; margin: 0.5em 0; overflow-wrap: anywhere; }
footer { padding: 0 1em; font-size: 0.875em; }
/* Beside the link to the list of types, in what the row leaves it. */
details.outline { flex: 1 1 0; min-width: 12em; margin: 0 0 0.5em; }
details.outline > summary { width: max-content; cursor: pointer; }
details.outline > nav {
  contain: content; margin-top: 0.25em; font-size: 0.875em; line-height: 1.5;
  overflow-wrap: anywhere;
}
details.outline ul { list-style: none; margin: 0; padding: 0; }
details.outline li > ul { padding-left: 1.5em; }
details.outline a { display: block; padding: 0.1em 0; }
details.outline a::before { color: var(--num); }
.outline .class > li > a::before { content: "class "; }
.outline .interface > li > a::before { content: "interface "; }
.outline .enum > li > a::before { content: "enum "; }
.outline .record > li > a::before { content: "record "; }
.outline .annotation > li > a::before { content: "annotation "; }
.outline .field > li > a::before { content: "field "; }
.outline .enum_constant > li > a::before { content: "constant "; }
.outline .record_component > li > a::before { content: "component "; }
.outline .method > li > a::before { content: "method "; }
.outline .constructor > li > a::before { content: "constructor "; }
pre.code {
  margin: 0; padding: 0.5em 0;
  width: max-content; min-width: 100%; box-sizing: border-box;
  font-family: ui-monospace, monospace; font-size: 0.875rem; line-height: 1.4;
  tab-size: 8; white-space: pre;
}
pre.code > .b {
  display: block; position: relative; padding: 0 1em 0 7.5ch; counter-reset: line;
  content-visibility: auto; contain-intrinsic-block-size: auto 140em;
}
pre.code a { color: inherit; text-decoration: underline dotted; text-underline-offset: 0.15em; }
pre.code [id] { counter-increment: line; scroll-margin-top: 5.6em; }
pre.code [id]::before {
  content: counter(line) / ""; position: absolute; left: 0; width: 7.5ch; padding-right: 1.5ch;
  box-sizing: border-box; text-align: right; color: var(--num); font: inherit; font-style: normal;
  font-weight: normal; cursor: pointer; user-select: none; -webkit-user-select: none;
}
pre.code [id]:hover::before { text-decoration: underline; }
html:not(.js) pre.code [id]:target::after, pre.code .mark::after {
  content: ""; position: absolute; left: 0; right: 0; height: calc(var(--rows, 1) * 1.4em);
  z-index: -1; background: var(--mark);
}
pre.code a.ov { margin-left: 2ch; text-decoration: none; }
pre.code a.ov::after {
  content: "\2191  " attr(aria-label); color: var(--num); font-style: italic;
  user-select: none; -webkit-user-select: none;
}
pre.code a.ov:hover::after { text-decoration: underline; }
.k { color: var(--k); }
.s { color: var(--s); }
.c { color: var(--c); }
.n { color: var(--n); }
.o { color: var(--o); }
.a { color: var(--a); }
)";

}  // namespace javapage
