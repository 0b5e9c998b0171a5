// A site-format tree in headless Chromium, as a reader uses it, and
// axe-core's rules on its pages.
//
// The fixture tree (site_fixture.mjs), published with the tree's default
// format, is read from file:// and from a local web server:
// - from index.html every link of every page, index and types.html
//   resolves to a file of the tree (a line link to an existing line), every
//   file is reached, breadcrumbs lead to the index of each ancestor folder;
//   nothing is fetched from outside the tree, no fetch or script fails;
// - #L42 marks line 42 (with script and without), #L42-L60 marks lines 42
//   to 60 and scrolls to 42, a later hash moves the mark; a click on a
//   number and a shift-click on another make those addresses, and Back
//   returns to the last; Tab never stops at a line number;
// - every kind of link (a type name in the code, a declaration's name, a
//   use on a uses page, a breadcrumb, the link to the list of types, an
//   index's folders and pages, a row of the list of types) follows on a click and on Enter and
//   lands where it leads, its line marked; a Ctrl or middle click opens it
//   apart and leaves the page as it was;
// - a page's outline is closed as loaded, 960 and 400 px wide, with and
//   without script, none of its links rendered; opened it stays within a
//   400 px window; its links follow on a click and on Enter (the keyboard
//   alone reaching it, opening it and following one) and land on their
//   lines, marked;
// - the browser's find finds text in lines never scrolled to; each line
//   laid out shows its own number;
// - selecting and copying the code block gives the source's text (line ends
//   LF), without the numbers;
// - the filter of types.html narrows the list to a typed name;
// - the page with 300,000-character lines opens, scrolls sideways, does not
//   wrap;
// - axe-core finds no violation on a page (with a marked range), an index
//   and types.html, in the light and in the dark scheme.
// With --screenshot-dir DIR the README's pictures are written there
// (site-range.png, site-index.png, site-types.png, site-dark.png), from a
// tree of the JDK's java.util when src.zip is there.
//
// Usage: node site_test.mjs --javapage PATH [--work DIR] [--screenshot-dir DIR]
// Exit status: 0 passed, 1 failed, 77 skipped (the reason is printed;
// JAVAPAGE_NO_SKIP=1 turns a skip into a failure).

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { Decode, FindChromium, LaunchBrowser, ParseArgs, PathBytes, Report, RunAxe, Serve, Skip } from './harness.mjs';
import {
  BIDI_SOURCE, ExtractJdk, FilesBelow, MakeFixtureTree, ShownName, NUMBERED_LINES, NUMBERED_SOURCE, Publish, USER_SOURCE, UTF8_SOURCE, WIDE_LENGTH,
  WIDE_LINE, WIDE_SOURCE,
} from './site_fixture.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '../..');
const USAGE = 'site_test.mjs --javapage PATH [--work DIR] [--screenshot-dir DIR]';
const FIRST = 42;
const LAST = 60;
// Sources whose code block is copied, and how each is read: UTF-8 with a
// BOM, CR LF line ends, Latin-1 and control bytes.
const COPIED = [
  [UTF8_SOURCE, 'utf-8'],
  ['enc/CrLf.java', 'utf-8'],
  ['Hello.java', 'utf-8'],
  ['enc/Latin1.java', 'windows-1252'],
  ['enc/Controls.java', 'utf-8'],
  [BIDI_SOURCE, 'utf-8'],
];
// A name the filter of types.html must narrow the list to.
const FILTERED = 'Circle';
// A page's outline.
const OUTLINE = 'header details.outline';

// A site's files by their path below its top, bytes as latin1 text.
class Site {
  constructor(dir, base) {
    this.dir = dir;
    this.base = base;  // the URL of dir, ending with '/'
  }

  // The URL of `relative`, which may end with a '#' part of its own.
  Url(relative) {
    const hash = /#L[0-9-L]+$/.exec(relative)?.[0] ?? '';
    const encoded = [...Buffer.from(relative.slice(0, relative.length - hash.length), 'latin1')]
      .map((b) => (/[A-Za-z0-9\-._~/]/.test(String.fromCharCode(b)) ? String.fromCharCode(b) : `%${b.toString(16).toUpperCase().padStart(2, '0')}`))
      .join('');
    return this.base + encoded + hash;
  }

  // The path below the top that `url` names, or null outside the site.
  Relative(url) {
    const parsed = new URL(url);
    parsed.hash = '';
    const base = new URL(this.base);
    if (parsed.origin !== base.origin || !parsed.pathname.startsWith(base.pathname)) return null;
    return PathBytes(parsed.pathname.slice(base.pathname.length)).toString('latin1');
  }

  Exists(relative) {
    return fs.existsSync(Buffer.concat([Buffer.from(this.dir), Buffer.from('/'), Buffer.from(relative, 'latin1')]));
  }

  Read(relative) {
    return fs.readFileSync(Buffer.concat([Buffer.from(this.dir), Buffer.from('/'), Buffer.from(relative, 'latin1')]), 'latin1');
  }
}

const FolderOf = (relative) => (relative.includes('/') ? relative.slice(0, relative.lastIndexOf('/')) : '');

// The folders whose index a file's breadcrumbs lead to, top first: a
// page's every folder up to its own, an index's up to its parent. A uses
// page, like types.html, belongs to the whole tree: its folder has no index.
function Ancestors(relative) {
  if (relative.startsWith('uses/')) return [''];
  let folder = FolderOf(relative);
  if (path.posix.basename(relative) === 'index.html') {
    if (!folder) return [];
    folder = FolderOf(folder);
  }
  const list = [''];
  let at = 0;
  while (folder && at <= folder.length) {
    const slash = folder.indexOf('/', at);
    const end = slash < 0 ? folder.length : slash;
    list.push(folder.slice(0, end));
    at = end + 1;
  }
  return list;
}

// Runs in a page: its title and links (but those within the page), each
// marked when it is a breadcrumb.
function ReadLinks() {
  const crumbs = new Set(document.querySelectorAll('header h1 a'));
  return {
    title: document.title,
    links: [...document.querySelectorAll('a[href]')]
      .filter((a) => !a.getAttribute('href').startsWith('#'))
      .map((a) => ({ href: a.href, raw: a.getAttribute('href'), crumb: crumbs.has(a) })),
  };
}

// Every page reachable from index.html: each link resolves, each line link
// names a line of its page, breadcrumbs lead up folder by folder; nothing
// is fetched from outside the tree, no fetch fails, no script fails.
async function Crawl(context, site, problems, label) {
  const seen = new Set(['index.html']);
  const queue = ['index.html'];
  const page = await context.newPage();
  // Nothing is fetched from outside the tree, and every file fetched is there.
  page.on('request', (request) => {
    if (!request.url().startsWith(site.base)) problems.push(`${label}: ${request.url()} fetched, outside the tree`);
  });
  page.on('requestfailed', (request) => problems.push(`${label}: ${request.url()} failed: ${request.failure()?.errorText}`));
  page.on('response', (response) => {
    if (!response.ok()) problems.push(`${label}: ${response.url()}: status ${response.status()}`);
  });
  page.on('pageerror', (error) => problems.push(`${label}: script error: ${error}`));
  let links = 0;
  while (queue.length) {
    const relative = queue.shift();
    const Expect = (ok, message) => {
      if (!ok) problems.push(`${label} ${JSON.stringify(relative)}: ${message}`);
      return ok;
    };
    const response = await page.goto(site.Url(relative)).catch((error) => ({ ok: () => false, status: () => error.message.split('\n')[0] }));
    if (!Expect(response && response.ok(), `does not load (${response && response.status()})`)) continue;
    const read = await page.evaluate(ReadLinks);
    const crumbs = read.links.filter((link) => link.crumb).map((link) => site.Relative(link.href));
    const want = Ancestors(relative).map((folder) => (folder ? `${folder}/index.html` : 'index.html'));
    Expect(JSON.stringify(crumbs) === JSON.stringify(want), `breadcrumbs lead to ${JSON.stringify(crumbs)}, want ${JSON.stringify(want)}`);
    if (relative.endsWith('.java.html')) {
      // The title starts with the source's path below the top (names as
      // UTF-8, blanks collapsed as document.title does).
      const source = ShownName(Buffer.from(relative.slice(0, -'.html'.length), 'latin1').toString('utf8')).replace(/[\t\n\f\r ]+/g, ' ');
      Expect(read.title.startsWith(source) || source.includes('\ufffd'), `title ${JSON.stringify(read.title)}`);
    }
    for (const link of read.links) {
      ++links;
      const LinkExpect = (ok, message) => Expect(ok, `link ${JSON.stringify(link.raw)}: ${message}`);
      LinkExpect(!/^[a-z]+:|^\/\//i.test(link.raw), 'not relative');
      const target = site.Relative(link.href);
      if (!LinkExpect(target !== null && site.Exists(target), `leads to ${link.href}, no file of the tree`)) continue;
      const hash = new URL(link.href).hash;
      if (hash) {
        // A line of a page, or a member's section of a uses page.
        LinkExpect(/^#(L[1-9][0-9]*|m-[A-Za-z0-9_.]+(-[1-9][0-9]*)?)$/.test(hash) &&
          new RegExp(` id="?${hash.slice(1).replace(/\./g, '\\.')}[ ">]`).test(site.Read(target)),
          `${hash} is no line or section of ${target}`);
      }
      if (target.endsWith('.html') && !seen.has(target)) {
        seen.add(target);
        queue.push(target);
      }
    }
  }
  await page.close();
  for (const file of FilesBelow(site.dir)) {
    const relative = file.subarray(Buffer.byteLength(site.dir) + 1).toString('latin1');
    if (relative.endsWith('.html') && !seen.has(relative)) problems.push(`${label}: ${JSON.stringify(relative)} is reached by no link`);
  }
  for (const asset of ['javapage.css', 'javapage.js']) {
    if (!site.Exists(asset)) problems.push(`${label}: no ${asset}`);
  }
  console.log(`${label}: followed ${links} links to ${seen.size} pages`);
}

// Runs in a page: the lines drawn marked (the mark of the element with
// their id, without script; with it, the marks drawn behind their rows),
// and where line `first` stands in the window, in lines of the code block.
function ReadMarks(first) {
  const pre = document.querySelector('pre');
  const plain = 'rgba(0, 0, 0, 0)';
  // A mark's box is its pseudo element's: from its line's row down.
  const rows = [...pre.querySelectorAll('.mark')].map((m) => [m, getComputedStyle(m, '::after')])
    .filter(([, after]) => after.content !== 'none' && after.backgroundColor !== plain)
    .map(([m, after]) => {
      const top = m.nextElementSibling.getBoundingClientRect().top;
      return { top, bottom: top + parseFloat(after.height) };
    });
  const marked = [];
  for (const line of pre.querySelectorAll('[id]')) {
    if (!/^L[0-9]+$/.test(line.id)) continue;
    const own = getComputedStyle(line, '::after');
    const box = line.getBoundingClientRect();
    const middle = (box.top + box.bottom) / 2;
    if ((own.content !== 'none' && own.backgroundColor !== plain) || rows.some((r) => r.top <= middle && middle <= r.bottom)) {
      marked.push(+line.id.slice(1));
    }
  }
  const line = document.getElementById(`L${first}`);
  const height = parseFloat(getComputedStyle(pre).lineHeight);
  return {
    hash: location.hash, marked, scrollY: window.scrollY,
    top: line ? line.getBoundingClientRect().top : null,
    linesAbove: line ? line.getBoundingClientRect().top / height : null,
  };
}

// A marked line scrolled to keeps a few lines of context above it.
const Context = (seen) => seen.linesAbove >= 2 && seen.linesAbove <= 8;

function Lines(first, last) {
  const list = [];
  for (let n = first; n <= last; n++) list.push(n);
  return list;
}

// Marks of #L42 (with and without script), #L42-L60 (also on the
// standalone page at `standalone`), a hash set later, and of clicks on
// line numbers.
async function CheckMarks(browser, site, standalone, problems) {
  const url = site.Url(`${NUMBERED_SOURCE}.html`);
  for (const javaScriptEnabled of [true, false]) {
    const context = await browser.newContext({ javaScriptEnabled, viewport: { width: 960, height: 720 } });
    const page = await context.newPage();
    const label = `#L${FIRST} ${javaScriptEnabled ? 'with' : 'without'} script`;
    await page.goto(`${url}#L${FIRST}`);
    const one = await page.evaluate(ReadMarks, FIRST);
    if (JSON.stringify(one.marked) !== JSON.stringify([FIRST]) || !Context(one) || one.scrollY === 0) {
      problems.push(`${label}: marks ${JSON.stringify(one.marked)}, line ${FIRST} at ${one.top}, scrolled ${one.scrollY}`);
    }
    await context.close();
  }

  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  // The tree's page, and the standalone page with its script inline.
  for (const [label, rangeUrl] of [['', url], [' (standalone page)', standalone]]) {
    await page.goto(`${rangeUrl}#L${FIRST}-L${LAST}`);
    const range = await page.evaluate(ReadMarks, FIRST);
    if (JSON.stringify(range.marked) !== JSON.stringify(Lines(FIRST, LAST)) || !Context(range) || range.scrollY === 0) {
      problems.push(`#L${FIRST}-L${LAST}${label}: marks ${JSON.stringify(range.marked)}, line ${FIRST} at ${range.top}`);
    }
  }
  await page.goto(`${url}#L${FIRST}-L${LAST}`);
  // A hash set later (a link within the page, or typed): the mark follows.
  await page.evaluate(() => { location.hash = '#L100-L102'; });
  await page.waitForFunction(() => document.querySelectorAll('pre .marked, pre :target').length > 0 && location.hash === '#L100-L102');
  const moved = await page.evaluate(ReadMarks, 100);
  if (JSON.stringify(moved.marked) !== JSON.stringify([100, 101, 102]) || !Context(moved)) {
    problems.push(`#L100-L102 set later: marks ${JSON.stringify(moved.marked)}, line 100 at ${moved.top}`);
  }
  // A reversed range means the same lines.
  await page.goto(`${url}#L12-L10`);
  const reversed = await page.evaluate(ReadMarks, 10);
  if (JSON.stringify(reversed.marked) !== JSON.stringify([10, 11, 12])) problems.push(`#L12-L10: marks ${JSON.stringify(reversed.marked)}`);
  // The last line, in a block of lines never in view: marked, in view, with
  // its context; and a fresh load of it with and without script.
  for (const javaScriptEnabled of [true, false]) {
    const far = await browser.newContext({ javaScriptEnabled, viewport: { width: 960, height: 720 } });
    const farPage = await far.newPage();
    await farPage.goto(`${url}#L${NUMBERED_LINES}`);
    const last = await farPage.evaluate(ReadMarks, NUMBERED_LINES);
    if (JSON.stringify(last.marked) !== JSON.stringify([NUMBERED_LINES]) || last.top < 0 || last.top > 720) {
      problems.push(`#L${NUMBERED_LINES} ${javaScriptEnabled ? 'with' : 'without'} script: marks ${JSON.stringify(last.marked)}, at ${last.top}`);
    }
    await far.close();
  }

  // Clicks on numbers, each followed by the address and marks it makes.
  await page.goto(url);
  const clicks = [
    { line: 10, shift: false, hash: '#L10', marked: [10] },
    { line: 20, shift: true, hash: '#L10-L20', marked: Lines(10, 20) },
    { line: 5, shift: true, hash: '#L5-L10', marked: Lines(5, 10) },
    { line: 30, shift: false, hash: '#L30', marked: [30] },
    { line: 8, onText: true, hash: '#L30', marked: [30] },
    { back: true, hash: '#L5-L10', marked: Lines(5, 10) },
  ];
  for (const click of clicks) {
    if (click.back) {
      await page.goBack();
    } else {
      // The number stands in the block's left padding, on the line's row;
      // the element holding the line's id stands on its text.
      const at = await page.evaluate(([n, onText]) => {
        const line = document.getElementById(`L${n}`);
        const block = line.closest('.b').getBoundingClientRect();
        const box = line.getBoundingClientRect();
        return { x: onText ? box.left + box.width / 2 : block.left + 10, y: box.top + 5 };
      }, [click.line, !!click.onText]);
      if (click.shift) await page.keyboard.down('Shift');
      await page.mouse.click(at.x, at.y);
      if (click.shift) await page.keyboard.up('Shift');
    }
    const seen = await page.evaluate(ReadMarks, click.line ?? 1);
    const what = click.back ? 'Back' : `${click.shift ? 'shift-' : ''}click on ${click.onText ? 'the text of ' : ''}${click.line}`;
    if (seen.hash !== click.hash || JSON.stringify(seen.marked) !== JSON.stringify(click.marked)) {
      problems.push(`${what}: address ${seen.hash}, marks ${JSON.stringify(seen.marked)}; want ${click.hash}, ${JSON.stringify(click.marked)}`);
    }
  }
  // No text was selected by the shift-clicks.
  const selected = await page.evaluate(() => String(getSelection()));
  if (selected) problems.push(`shift-clicks selected ${JSON.stringify(selected.slice(0, 80))}`);
  // The keyboard steps through the page's links (type names among them),
  // never a line number.
  await page.goto(url);
  const stops = [];
  for (let i = 0; i < 8; i++) {
    await page.keyboard.press('Tab');
    stops.push(await page.evaluate(() => (document.activeElement.matches('pre [id]') ? 'a line number' : document.activeElement.textContent)));
  }
  if (stops.includes('a line number')) problems.push(`Tab stops at ${JSON.stringify(stops)}`);
  for (const error of errors) problems.push(`script error on ${NUMBERED_SOURCE}: ${error}`);
  await context.close();
}

// Runs in a page: the first link that `selector` finds, as the browser
// resolves it.
function LinkOf(selector) {
  const a = document.querySelector(selector);
  return a ? { href: a.href, text: a.textContent } : null;
}

// Runs in a page: the last link that `selector` finds.
function LastLinkOf(selector) {
  const all = document.querySelectorAll(selector);
  const a = all[all.length - 1];
  return a ? { href: a.href, text: a.textContent } : null;
}

// Each kind of link, followed with the mouse and with Enter: the browser
// lands on its target, and a line target is marked. A Ctrl click and a
// middle click open it apart and leave the page where it was.
async function CheckFollow(browser, site, problems) {
  const kinds = [
    { what: 'a type name in the code', from: `${USER_SOURCE}.html`, selector: 'pre a[href*="Numbered.java.html#L"]' },
    { what: 'a type name in its own page', from: `${NUMBERED_SOURCE}.html`, selector: 'pre a[href^="#L"]' },
    { what: 'a method call', from: `${USER_SOURCE}.html`, selector: 'pre a[href="#L4"]' },
    { what: "a field of another page", from: `${USER_SOURCE}.html`, selector: 'pre span.b > a[href$="Numbered.java.html#L8"]' },
    { what: 'a link in a doc comment', from: `${USER_SOURCE}.html`, selector: 'pre span.c > a[href$="Numbered.java.html#L8"]' },
    { what: "a declaration's name", from: `${NUMBERED_SOURCE}.html`, selector: 'pre a[href*="uses/"]' },
    { what: 'a use on a uses page', from: 'uses/org.example.app.Numbered.Shape.html', selector: 'main a[href*=".java.html#L"]' },
    { what: 'a breadcrumb', from: `${NUMBERED_SOURCE}.html`, selector: 'header h1 a' },
    { what: 'the link to the list of types', from: `${NUMBERED_SOURCE}.html`, selector: 'header a[href$="types.html"]' },
    { what: "an index's folder", from: 'index.html', selector: 'main a[href$="/index.html"]' },
    { what: "an index's page", from: 'enc/index.html', selector: 'main a[href$=".java.html"]' },
    { what: 'a type in the list of types', from: 'types.html', selector: 'main a[href*=".java.html#L"]' },
    // The outline, opened first: a member type, and the last entry, far down.
    { what: 'a type in the outline', from: `${NUMBERED_SOURCE}.html`, selector: `${OUTLINE} a[href="#L6"]`, open: true },
    { what: 'the last entry of the outline', from: `${NUMBERED_SOURCE}.html`, selector: `${OUTLINE} li:last-child > a:only-child`, open: true, last: true },
  ];
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  for (const kind of kinds) {
    for (const how of ['click', 'Enter', 'Control+click', 'middle click']) {
      const label = `${kind.what} (${kind.from}), ${how}`;
      await page.goto(site.Url(kind.from));
      if (kind.open) await page.click(`${OUTLINE} > summary`);
      const link = await page.evaluate(kind.last ? LastLinkOf : LinkOf, kind.selector);
      if (!link) {
        problems.push(`${label}: no link ${kind.selector}`);
        break;
      }
      const before = page.url();
      if (how === 'click' || how === 'Enter') {
        const target = kind.last ? page.locator(kind.selector).last() : page.locator(kind.selector).first();
        if (how === 'click') {
          await target.click();
        } else {
          await target.focus();
          await page.keyboard.press('Enter');
        }
        await page.waitForURL(link.href, { timeout: 5000 }).catch(() => {});
        if (page.url() !== link.href) {
          problems.push(`${label}: at ${page.url()}, want ${link.href}`);
          continue;
        }
        const line = /#L([0-9]+)$/.exec(link.href);
        if (line) {
          await page.waitForFunction((n) => document.getElementById(`L${n}`)?.classList.contains('marked'), +line[1], { timeout: 5000 }).catch(() => {});
          const seen = await page.evaluate(ReadMarks, +line[1]);
          if (JSON.stringify(seen.marked) !== JSON.stringify([+line[1]]) || seen.top < 0 || seen.top > 720) {
            problems.push(`${label}: line ${line[1]} marks ${JSON.stringify(seen.marked)}, at ${seen.top}`);
          }
        }
      } else {
        const opened = context.waitForEvent('page', { timeout: 5000 }).catch(() => null);
        await (kind.last ? page.locator(kind.selector).last() : page.locator(kind.selector).first())
          .click(how === 'middle click' ? { button: 'middle' } : { modifiers: ['Control'] });
        const other = await opened;
        if (!other) {
          problems.push(`${label}: opened nothing apart`);
        } else {
          await other.waitForLoadState().catch(() => {});
          if (other.url() !== link.href) problems.push(`${label}: opened ${other.url()}, want ${link.href}`);
          await other.close();
        }
        if (page.url() !== before) problems.push(`${label}: the page went to ${page.url()}`);
      }
    }
  }
  await context.close();
}

// Runs in a page: the outline as shown: whether it is open, how many of its
// links are rendered (none in a closed one: the browser skips what it
// holds), and the right edge of its list and of the widest link shown.
function ReadOutline(selector) {
  const outline = document.querySelector(selector);
  if (!outline) return null;
  const links = [...outline.querySelectorAll('nav a')];
  const shown = links.filter((a) => a.checkVisibility());
  return {
    open: outline.open,
    links: links.length,
    shown: shown.length,
    right: Math.max(outline.querySelector('nav').getBoundingClientRect().right, ...shown.map((a) => a.getBoundingClientRect().right)),
    active: document.activeElement ? document.activeElement.closest(`${selector} nav`) !== null : false,
  };
}

// The outline of a page with member types: closed on a wide and a narrow
// window, with and without script, none of its links rendered; the
// keyboard reaches it, opens it and follows a link; opened 400 px wide it
// stays within the window, and a link followed by the mouse there lands.
async function CheckOutline(browser, site, problems) {
  const url = site.Url(`${NUMBERED_SOURCE}.html`);
  for (const javaScriptEnabled of [true, false]) {
    for (const width of [960, 400]) {
      const label = `outline ${width} px wide ${javaScriptEnabled ? 'with' : 'without'} script`;
      const context = await browser.newContext({ javaScriptEnabled, viewport: { width, height: 720 } });
      const page = await context.newPage();
      await page.goto(url);
      const closed = await page.evaluate(ReadOutline, OUTLINE);
      if (!closed || closed.open || closed.shown !== 0 || closed.links < 4) {
        problems.push(`${label}: as loaded ${JSON.stringify(closed)}, want closed with none of its links shown`);
        await context.close();
        continue;
      }
      await page.click(`${OUTLINE} > summary`);
      const opened = await page.evaluate(ReadOutline, OUTLINE);
      if (!opened.open || opened.shown !== opened.links || opened.right > width) {
        problems.push(`${label}: opened ${JSON.stringify(opened)}`);
      }
      if (width === 400) {
        const link = await page.evaluate(LinkOf, `${OUTLINE} a[href="#L5"]`);
        await page.click(`${OUTLINE} a[href="#L5"]`);
        await page.waitForURL(link.href, { timeout: 5000 }).catch(() => {});
        const seen = await page.evaluate(ReadMarks, 5);
        if (page.url() !== link.href || JSON.stringify(seen.marked) !== '[5]' || seen.top < 0 || seen.top > 720) {
          problems.push(`${label}: a click on ${link.text} at ${page.url()}, marks ${JSON.stringify(seen.marked)} at ${seen.top}`);
        }
      }
      await context.close();
    }
  }
  // The keyboard alone: Tab to the summary, Enter opens it, Tab to its first
  // link, Enter follows it.
  const context = await browser.newContext({ viewport: { width: 400, height: 720 } });
  const page = await context.newPage();
  await page.goto(url);
  let onSummary = false;
  for (let i = 0; i < 12 && !onSummary; i++) {
    await page.keyboard.press('Tab');
    onSummary = await page.evaluate((selector) => document.activeElement === document.querySelector(`${selector} > summary`), OUTLINE);
  }
  if (!onSummary) {
    problems.push('outline: Tab never reaches its summary');
  } else {
    await page.keyboard.press('Enter');
    await page.keyboard.press('Tab');
    const inside = await page.evaluate(ReadOutline, OUTLINE);
    const first = await page.evaluate(LinkOf, `${OUTLINE} nav a`);
    if (!inside.open || !inside.active) {
      problems.push(`outline: Enter then Tab gives ${JSON.stringify(inside)}, want it open and a link of it focused`);
    } else {
      await page.keyboard.press('Enter');
      await page.waitForURL(first.href, { timeout: 5000 }).catch(() => {});
      const line = +/#L([0-9]+)$/.exec(first.href)[1];
      await page.waitForFunction((n) => document.getElementById(`L${n}`)?.classList.contains('marked'), line, { timeout: 5000 }).catch(() => {});
      const seen = await page.evaluate(ReadMarks, line);
      if (page.url() !== first.href || JSON.stringify(seen.marked) !== JSON.stringify([line])) {
        problems.push(`outline: Enter on ${first.text} at ${page.url()}, marks ${JSON.stringify(seen.marked)}`);
      }
    }
  }
  await context.close();
}

// The numbers the browser draws before the lines it has laid out (the
// stylesheet's counter; no script can read it), by line id, from Chromium's
// own snapshot of its layout.
async function DrawnNumbers(page) {
  const cdp = await page.context().newCDPSession(page);
  const snap = await cdp.send('DOMSnapshot.captureSnapshot', { computedStyles: [] });
  await cdp.detach();
  const S = snap.strings;
  const doc = snap.documents[0];
  const nodes = doc.nodes;
  const pseudo = new Map(nodes.pseudoType.index.map((node, k) => [node, S[nodes.pseudoType.value[k]]]));
  const IdOf = (node) => {
    const attributes = nodes.attributes[node] ?? [];
    for (let i = 0; i < attributes.length; i += 2) if (S[attributes[i]] === 'id') return S[attributes[i + 1]];
    return null;
  };
  const drawn = {};
  doc.layout.nodeIndex.forEach((node, k) => {
    if (doc.layout.text[k] < 0) return;
    let at = node;
    while (at >= 0 && !pseudo.has(at)) at = nodes.parentIndex[at];
    if (at < 0 || pseudo.get(at) !== 'before') return;
    const id = IdOf(nodes.parentIndex[at]);
    if (id) drawn[id] = S[doc.layout.text[k]];
  });
  return drawn;
}

// Each line laid out shows its own number, in the first block of lines and
// in one far down that the page was opened at.
async function CheckNumbers(browser, site, problems) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  for (const line of [1, NUMBERED_LINES - 50]) {
    await page.goto(site.Url(`${NUMBERED_SOURCE}.html#L${line}`));
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const drawn = await DrawnNumbers(page);
    const wrong = Object.entries(drawn).filter(([id, number]) => id !== `L${number}`);
    if (!drawn[`L${line}`] || wrong.length) {
      problems.push(`line numbers drawn at #L${line}: ${Object.keys(drawn).length} lines, wrong ${JSON.stringify(wrong.slice(0, 5))}`);
    }
  }
  await context.close();
}

// The browser's find, from the top of a page, finds text on a line far
// down that was never in view, and shows it.
async function CheckFind(browser, site, problems) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  await page.goto(site.Url(`${NUMBERED_SOURCE}.html`));
  const line = NUMBERED_LINES - 12;  // `int line288 = ...`
  const found = await page.evaluate((n) => {
    const needle = `line${n} `;
    const hit = window.find(needle, true, false, false, false, false, false);
    const selection = getSelection();
    const rect = selection.rangeCount ? selection.getRangeAt(0).getBoundingClientRect() : null;
    return { hit, text: String(selection), top: rect ? rect.top : null };
  }, line);
  if (!found.hit || found.text !== `line${line} ` || found.top < 0 || found.top > 720) {
    problems.push(`find "line${line} ": ${JSON.stringify(found)}`);
  }
  await context.close();
}

// Selecting the code block and copying it gives the source's text.
async function CheckCopy(browser, site, src, problems) {
  const context = await browser.newContext();
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(site.base).origin });
  const page = await context.newPage();
  for (const [source, encoding] of COPIED) {
    const bytes = fs.readFileSync(path.join(src, source));
    // Line ends aside, the text shown is the source's, what HTML forbids as
    // the pictures; NUL bytes are left out as the reader of lines leaves them.
    const text = encoding === 'utf-8' ? new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes) : Decode(bytes, encoding);
    const want = ShownName(text.replace(/\r\n?/g, '\n').replace(/\0/g, ''));
    await page.goto(site.Url(`${source}.html`));
    const selection = await page.evaluate(() => {
      const range = document.createRange();
      range.selectNodeContents(document.querySelector('pre'));
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      return String(getSelection());
    });
    await page.keyboard.press('Control+C');
    const clipboard = await page.evaluate(() => navigator.clipboard.readText());
    // Chromium's copy writes a no-break space as a space, whatever the page.
    for (const [how, got, wanted] of [['selection', selection, want], ['clipboard', clipboard, want.replace(/\u00a0/g, ' ')]]) {
      // A block's last line break is no text of its own when the browser
      // writes a selection out.
      if (got !== wanted && `${got}\n` !== wanted) {
        let at = 0;
        while (at < wanted.length && got[at] === wanted[at]) at++;
        problems.push(`copy of ${source} (${how}): differs at ${at}: ${JSON.stringify(got.slice(Math.max(0, at - 10), at + 30))}, ` +
          `want ${JSON.stringify(wanted.slice(Math.max(0, at - 10), at + 30))}`);
      }
    }
  }
  // A page whose source holds bidirectional controls says so under its
  // heading; the others say nothing.
  for (const [source] of COPIED) {
    await page.goto(site.Url(`${source}.html`));
    const notice = await page.evaluate(() => {
      const p = document.querySelector('header h1 ~ p.notice');
      return p && p.getBoundingClientRect().height > 0 ? p.textContent : null;
    });
    if ((notice !== null) !== (source === BIDI_SOURCE)) problems.push(`${source}: notice of bidirectional controls: ${notice}`);
  }
  await context.close();
}

// Runs in types.html, with script once the frame the filter waits for has
// passed: the rows that show (each row holds a line link) and the filter box.
async function ReadTypes(script) {
  if (script) await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const rows = new Set();
  for (const a of document.querySelectorAll('a[href*="#L"]')) rows.add(a.closest('li, tr') ?? a);
  const shown = [...rows].filter((row) => row.getClientRects().length > 0).map((row) => row.textContent.replace(/\s+/g, ' ').trim());
  const box = document.getElementById('type-filter');
  return { rows: rows.size, shown, box: box ? box.getClientRects().length > 0 : null };
}

async function CheckFilter(browser, site, problems) {
  for (const javaScriptEnabled of [true, false]) {
    const context = await browser.newContext({ javaScriptEnabled });
    const page = await context.newPage();
    await page.goto(site.Url('types.html'));
    const all = await page.evaluate(ReadTypes, javaScriptEnabled);
    const label = `types.html ${javaScriptEnabled ? 'with' : 'without'} script`;
    if (all.rows < 5 || all.shown.length !== all.rows) problems.push(`${label}: ${all.shown.length} of ${all.rows} rows show`);
    if (!javaScriptEnabled && all.box) problems.push(`${label}: a filter box shows that cannot filter`);
    if (javaScriptEnabled) {
      if (!all.box) {
        problems.push(`${label}: no filter box`);
      } else {
        await page.locator('#type-filter').pressSequentially(FILTERED.toLowerCase());
        const narrowed = await page.evaluate(ReadTypes, true);
        if (!narrowed.shown.length || narrowed.shown.length >= all.rows ||
          !narrowed.shown.every((row) => row.toLowerCase().includes(FILTERED.toLowerCase()))) {
          problems.push(`${label}: "${FILTERED.toLowerCase()}" shows ${JSON.stringify(narrowed.shown)}`);
        }
        await page.locator('#type-filter').fill('');
        const cleared = await page.evaluate(ReadTypes, true);
        if (cleared.shown.length !== all.rows) problems.push(`${label}: cleared, ${cleared.shown.length} of ${all.rows} rows show`);
      }
    }
    await context.close();
  }
}

// The page of 300,000-character lines opens, scrolls sideways, does not wrap.
async function CheckWide(browser, site, problems) {
  const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
  const page = await context.newPage();
  let crashed = false;
  page.on('crash', () => { crashed = true; });
  try {
    await page.goto(site.Url(`${WIDE_SOURCE}.html`), { timeout: 120000 });
    const seen = await page.evaluate(async (wide) => {
      const short = document.getElementById('L1').getBoundingClientRect().height;
      const long = document.getElementById(`L${wide}`).getBoundingClientRect();
      window.scrollTo(100000, 0);
      await new Promise((resolve) => requestAnimationFrame(resolve));
      return { short, long: long.height, width: document.scrollingElement.scrollWidth, scrollX: window.scrollX };
    }, WIDE_LINE);
    // A monospace character is at least 5 pixels wide.
    if (Math.abs(seen.long - seen.short) > 1 || seen.width < WIDE_LENGTH * 5 || Math.abs(seen.scrollX - 100000) > 1) {
      problems.push(`${WIDE_SOURCE}: line ${WIDE_LINE} ${seen.long}px high (line 1 ${seen.short}px), ${seen.width}px wide, scrolled to ${seen.scrollX}`);
    }
  } catch (error) {
    problems.push(`${WIDE_SOURCE}: ${crashed ? 'the tab crashed' : String(error.message).split('\n')[0]}`);
  }
  await context.close();
}

// axe-core on a page with a marked range, an index and types.html, in both
// schemes; the dark scheme must change the page's colours.
async function CheckAxe(browser, site, problems) {
  const targets = [`${NUMBERED_SOURCE}.html#L${FIRST}-L${LAST}`, `${UTF8_SOURCE}.html#L5`, `${BIDI_SOURCE}.html`, 'index.html', 'enc/index.html', 'types.html'];
  const backgrounds = {};
  for (const colorScheme of ['light', 'dark']) {
    const context = await browser.newContext({ colorScheme });
    const page = await context.newPage();
    for (const target of targets) {
      await page.goto(site.Url(target));
      backgrounds[colorScheme] ??= await page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
      for (const violation of await RunAxe(HERE, page)) problems.push(`axe, ${colorScheme}, ${target}: ${violation}`);
    }
    // The outline opened, on its page in a wide window, and alone in a
    // narrow one (where the code block, wider than the window, leaves its
    // contrast undecided).
    for (const [width, within] of [[1280, null], [400, 'header']]) {
      await page.setViewportSize({ width, height: 720 });
      await page.goto(site.Url(`${NUMBERED_SOURCE}.html`));
      await page.click(`${OUTLINE} > summary`);
      for (const violation of await RunAxe(HERE, page, within)) problems.push(`axe, ${colorScheme}, outline open ${width} px wide: ${violation}`);
    }
    await context.close();
  }
  if (backgrounds.light === backgrounds.dark) problems.push(`the dark scheme keeps the background ${backgrounds.light}`);
  console.log(`axe: ${targets.length} pages and an open outline in two schemes`);
}

// The README's pictures.
async function Screenshots(browser, site, src, dir) {
  fs.mkdirSync(dir, { recursive: true });
  const optional = 'java.base/java/util/Optional.java';
  const jdk = fs.existsSync(path.join(src, optional));
  const source = jdk ? optional : NUMBERED_SOURCE;
  const lines = fs.readFileSync(path.join(src, source), 'utf8').split('\n');
  // The range: a method, from its comment to its closing brace.
  const heading = lines.findIndex((line) => line.startsWith('    public void ifPresentOrElse('));
  const start = jdk ? lines.lastIndexOf('    /**', heading) + 1 : FIRST;
  const end = jdk ? lines.findIndex((line, i) => i > heading && line === '    }') + 1 : LAST;
  const Shoot = async (colorScheme, viewport, target, name, prepare) => {
    const context = await browser.newContext({ colorScheme, viewport });
    const page = await context.newPage();
    await page.goto(site.Url(target));
    if (prepare) await prepare(page);
    const file = path.join(dir, name);
    await page.screenshot({ path: file });
    await context.close();
    console.log(`screenshot ${file}: ${target}`);
  };
  // A few lines of context above the range.
  const ScrollUp = (page) => page.evaluate(() => window.scrollBy(0, -60));
  await Shoot('light', { width: 900, height: 520 }, `${source}.html#L${start}-L${end}`, 'site-range.png', ScrollUp);
  await Shoot('light', { width: 900, height: 170 }, 'index.html', 'site-index.png');
  await Shoot('light', { width: 900, height: 420 }, 'types.html', 'site-types.png', async (page) => {
    await page.locator('#type-filter').pressSequentially(jdk ? 'Entry' : FILTERED);
  });
  await Shoot('dark', { width: 900, height: 520 }, `${source}.html#L${heading + 1}`, 'site-dark.png', ScrollUp);
}

async function Main() {
  const args = ParseArgs(process.argv.slice(2), USAGE);
  const javapage = path.resolve(args.javapage);
  const found = await FindChromium(HERE);
  if (!fs.existsSync(path.join(HERE, 'node_modules', 'axe-core', 'axe.min.js'))) {
    Skip(`axe-core is not installed: run "npm ci" in ${HERE}`);
  }
  const work = args.work ? path.resolve(args.work) : fs.mkdtempSync(path.join(os.tmpdir(), 'javapage-site-'));
  fs.rmSync(work, { recursive: true, force: true });
  const src = path.join(work, 'src');
  const dir = path.join(work, 'site');
  MakeFixtureTree(REPO, src);
  Publish(javapage, [`--out-dir=${dir}`, src]);
  fs.mkdirSync(path.join(work, 'single'));
  fs.writeFileSync(path.join(work, 'single', 'Numbered.java.html'), Publish(javapage, ['--format=site', path.join(src, NUMBERED_SOURCE)]));

  const { server, url } = await Serve(work);
  const browser = await LaunchBrowser(found);
  const problems = [];
  try {
    const served = new Site(dir, `${url}site/`);
    await Crawl(await browser.newContext(), new Site(dir, pathToFileURL(dir).href + '/'), problems, 'file://');
    await Crawl(await browser.newContext(), served, problems, 'http://');
    // Each check on its own: one that cannot go on leaves the others to run.
    const checks = [
      ['marks', () => CheckMarks(browser, served, `${url}single/Numbered.java.html`, problems)],
      ['follow', () => CheckFollow(browser, served, problems)],
      ['outline', () => CheckOutline(browser, served, problems)],
      ['find', () => CheckFind(browser, served, problems)],
      ['numbers', () => CheckNumbers(browser, served, problems)],
      ['copy', () => CheckCopy(browser, served, src, problems)],
      ['filter', () => CheckFilter(browser, served, problems)],
      ['wide page', () => CheckWide(browser, served, problems)],
      ['axe', () => CheckAxe(browser, served, problems)],
    ];
    for (const [name, check] of checks) {
      await check().catch((error) => problems.push(`${name}: stopped: ${String(error.message).split('\n')[0]}`));
    }
    if (args['screenshot-dir']) {
      const jdkSrc = path.join(work, 'jdk', 'src');
      const jdkDir = path.join(work, 'jdk', 'site');
      if (ExtractJdk(['java.base/java/util/*', 'java.logging/java/util/logging/*'], jdkSrc)) {
        Publish(javapage, [`--out-dir=${jdkDir}`, jdkSrc]);
        await Screenshots(browser, new Site(jdkDir, `${url}jdk/site/`), jdkSrc, path.resolve(args['screenshot-dir']));
      } else {
        await Screenshots(browser, served, src, path.resolve(args['screenshot-dir']));
      }
    }
  } finally {
    await browser.close();
    server.close();
  }
  Report(problems, 'links, marks, clicks, copies, the filter, the wide page and axe-core');
}

Main().catch((error) => {
  console.error(error);
  process.exit(1);
});
