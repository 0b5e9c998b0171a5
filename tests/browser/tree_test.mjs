// A published tree loaded in headless Chromium: what a reader browsing it
// from DIR/index.html meets.
//
// `javapage --out-dir=DIR --line-numbers SRC` over a fixture tree with
// hostile names (a blank, #, ?, %, ", <, &, UTF-8 bytes, nested folders) and
// a few JDK sources. From DIR/index.html every link of every index is
// followed as the browser resolves it: each leads to an existing page or
// index that loads with the expected title, each index lists exactly its
// folders and pages (names shown as text, line counts, byte order) and
// leads back up to its parent; every folder and page is reached, nothing
// else lies in DIR, no script runs. A page with line numbers opened at
// #L42 shows that line's anchor at the top of the window.
//
// Usage: node tree_test.mjs --javapage PATH [--work DIR] [--screenshot FILE]
// (--screenshot: where the picture of an index page goes, e.g.
// doc/index-screenshot.png). Exit status and skips as browser_test.mjs.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { Decode, ExtractJdkFile, FindChromium, JDK_SOURCES, LaunchChromium, ParseArgs, ReportJdkMissing, SourceLines } from './harness.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '../..');
const USAGE = 'tree_test.mjs --javapage PATH [--work DIR] [--screenshot FILE]';

// Fixture sources below SRC; each holds examples/Hello.java unless it is
// NUMBERED, made long enough to scroll.
const FIXTURES = [
  'Hello.java',
  'a b/Blank Name.java',
  'hash#/Q?uery.java',
  '100%/Per%25cent.java', // "%25" must not be decoded twice
  'quote"/Say"Hi".java',
  'lt</<img src=x onerror=alert(1)>.java',
  'amp&/A&amp;B.java', // "&amp;" must not be unescaped twice
  'utf8-\u00e9/\u00dcn\u00efc\u00f6de.java',
  'nested/deep/deeper/Long #1.java', // opened at #L42 after a '#' of its own
];
const NUMBERED = 'nested/deep/deeper/Long #1.java';
// JDK sources, placed below SRC by their package.
const JDK_FILES = [
  'java.base/java/lang/String.java',
  'java.base/java/lang/Integer.java',
  'java.base/java/util/ArrayList.java',
  'java.base/java/util/HashMap.java',
  'java.base/java/util/Formatter.java',
  'java.base/java/util/regex/Pattern.java',
];
const SCREENSHOT_FOLDER = 'java/util';
const ANCHOR_LINE = 42;
// The pages opened at #L42: every page at least this long.
const SCROLL_MIN_LINES = 150;

// Bytes order, as the indexes sort names.
const ByBytes = (a, b) => Buffer.compare(Buffer.from(a), Buffer.from(b));

function MakeFixture(src) {
  const hello = fs.readFileSync(path.join(REPO, 'examples', 'Hello.java'));
  for (const name of FIXTURES) {
    const file = path.join(src, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    if (name !== NUMBERED) {
      fs.writeFileSync(file, hello);
      continue;
    }
    let text = 'class Long1 {\n';
    for (let i = 2; i < 300; i++) text += `  int line${i} = ${i}; // line ${i}\n`;
    fs.writeFileSync(file, text + '}\n');
  }
  const missing = [];
  for (const entry of JDK_FILES) {
    const file = path.join(src, entry.slice(entry.indexOf('/') + 1));
    if (!fs.existsSync(JDK_SOURCES) || !ExtractJdkFile(entry, file)) missing.push(entry);
  }
  ReportJdkMissing(missing);
}

// What the tree must hold: every page (by its path below DIR) with the name
// and line count its index shows, and every folder with what it lists.
function ExpectedTree(src) {
  const pages = new Map();
  const folders = new Map([['', { subfolders: new Set(), pages: [] }]]);
  const AddFolder = (folder) => {
    if (folders.has(folder)) return;
    folders.set(folder, { subfolders: new Set(), pages: [] });
    const parent = path.posix.dirname(folder);
    const up = parent === '.' ? '' : parent;
    AddFolder(up);
    folders.get(up).subfolders.add(path.posix.basename(folder));
  };
  for (const entry of fs.readdirSync(src, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const source = path.join(entry.parentPath ?? entry.path, entry.name);
    const relative = path.relative(src, source).split(path.sep).join('/');
    const folder = path.posix.dirname(relative) === '.' ? '' : path.posix.dirname(relative);
    const page = { pagePath: `${relative}.html`, name: entry.name, lines: SourceLines(fs.readFileSync(source), 'latin1').length };
    pages.set(page.pagePath, page);
    AddFolder(folder);
    folders.get(folder).pages.push(page);
  }
  return { pages, folders };
}

function IndexTitle(folder, top) {
  return folder === '' ? top : folder;
}

// The list an index must show, as the browser renders each item's text.
function ExpectedListing(folder, listing) {
  const items = folder === '' ? [] : ['..'];
  for (const sub of [...listing.subfolders].sort(ByBytes)) items.push(`${sub}/`);
  const pages = [...listing.pages].sort((a, b) => ByBytes(a.name, b.name));
  for (const page of pages) items.push(`${page.name} (${page.lines} ${page.lines === 1 ? 'line' : 'lines'})`);
  return items;
}

// The text of `name` as a page declaring no character set shows it.
function AsShown(name, charset) {
  return Decode(Buffer.from(name, 'utf8'), charset);
}

// Runs in an index: its title, heading, list and what could run code.
function ReadIndex() {
  return {
    charset: document.characterSet,
    title: document.title,
    headings: [...document.querySelectorAll('h1')].map((h) => h.textContent),
    items: [...document.querySelectorAll('li')].map((li) => {
      const a = li.querySelector('a');
      // Each item ends with its line end.
      return { text: li.textContent.replace(/\n$/, ''), href: a && a.href, rawHref: a && a.getAttribute('href'), linkText: a && a.textContent };
    }),
    links: document.querySelectorAll('a').length,
    scripts: document.scripts.length,
    styles: document.querySelectorAll('style, link, [style]').length + document.styleSheets.length,
    images: document.querySelectorAll('img').length,
  };
}

// Runs in a page opened at #L<line>: where that line's anchor stands.
function AnchorPlace(line) {
  const anchor = document.getElementsByName(`L${line}`)[0];
  return anchor ? { top: anchor.getBoundingClientRect().top, scrollY: window.scrollY, text: anchor.textContent } : null;
}

class Browser {
  constructor(context) {
    this.context = context;
    this.dialogs = [];
    this.errors = [];
  }

  // Opens `url` in a fresh tab, runs `read` there and closes it.
  async Read(url, read, arg) {
    const page = await this.context.newPage();
    page.on('dialog', (dialog) => {
      this.dialogs.push(`${url}: ${dialog.message()}`);
      dialog.dismiss().catch(() => {});
    });
    page.on('pageerror', (error) => this.errors.push(`${url}: ${error}`));
    try {
      const response = await page.goto(url);
      if (!response || !response.ok()) return { failed: `status ${response && response.status()}` };
      return await page.evaluate(read, arg);
    } catch (error) {
      return { failed: String(error.message || error).split('\n')[0] };
    } finally {
      await page.close();
    }
  }
}

async function Crawl(browser, dir, expected, problems) {
  const top = path.basename(dir);
  const FolderOfIndex = (file) => {
    return path.relative(dir, path.dirname(file)).split(path.sep).join('/');
  };
  const seenFolders = new Set();
  const seenPages = new Set();
  const queue = [pathToFileURL(path.join(dir, 'index.html')).href];
  let links = 0;
  while (queue.length) {
    const url = queue.shift();
    const file = fileURLToPath(url);
    const folder = FolderOfIndex(file);
    const listing = expected.folders.get(folder);
    const label = `index ${JSON.stringify(IndexTitle(folder, top))}`;
    const Expect = (ok, message) => ok || problems.push(`${label}: ${message}`);
    if (!listing || seenFolders.has(folder)) {
      Expect(false, `${url} is ${listing ? 'linked twice' : 'no folder of the tree'}`);
      continue;
    }
    seenFolders.add(folder);
    const seen = await browser.Read(url, ReadIndex);
    if (seen.failed) {
      Expect(false, `does not load: ${seen.failed}`);
      continue;
    }
    const title = AsShown(IndexTitle(folder, top), seen.charset);
    Expect(seen.title === title, `title ${JSON.stringify(seen.title)}, want ${JSON.stringify(title)}`);
    Expect(seen.headings.length === 1 && seen.headings[0] === title, `headings ${JSON.stringify(seen.headings)}`);
    const want = ExpectedListing(folder, listing).map((text) => AsShown(text, seen.charset));
    const got = seen.items.map((item) => item.text);
    Expect(JSON.stringify(got) === JSON.stringify(want), `lists ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
    Expect(seen.links === seen.items.length, `${seen.links} links for ${seen.items.length} items`);
    Expect(seen.scripts === 0 && seen.styles === 0 && seen.images === 0,
      `${seen.scripts} scripts, ${seen.styles} styles, ${seen.images} images`);

    for (const item of seen.items) {
      if (!item.href) continue;
      ++links;
      const LinkExpect = (ok, message) => Expect(ok, `link ${JSON.stringify(item.rawHref)}: ${message}`);
      // Relative, percent-encoded: only unreserved bytes, '%XX' and '/'.
      LinkExpect(/^(?:[A-Za-z0-9\-._~/]|%[0-9A-F]{2})+$/.test(item.rawHref) && !item.rawHref.startsWith('/'),
        'not a relative, percent-encoded link');
      let target;
      try {
        target = fileURLToPath(item.href);
      } catch (error) {
        LinkExpect(false, `resolves to ${item.href}, no file (${error.message})`);
        continue;
      }
      const relative = path.relative(dir, target).split(path.sep).join('/');
      LinkExpect(fs.existsSync(target), `${target} does not exist`);
      if (item.linkText === '..') {
        const parent = path.posix.dirname(folder) === '.' ? '' : path.posix.dirname(folder);
        LinkExpect(target === path.join(dir, parent, 'index.html'), `leads to ${relative}, not up`);
        const up = await browser.Read(item.href, ReadIndex);
        const upTitle = AsShown(IndexTitle(parent, top), up.charset);
        LinkExpect(!up.failed && up.title === upTitle, `up leads to ${JSON.stringify(up.failed ?? up.title)}, want ${JSON.stringify(upTitle)}`);
        LinkExpect(!up.failed && up.items.some((back) => back.href === url), 'the index above does not link back here');
      } else if (item.linkText.endsWith('/')) {
        const sub = item.linkText.slice(0, -1);
        LinkExpect(path.basename(path.dirname(target)) === sub && path.basename(target) === 'index.html' &&
          FolderOfIndex(target) === (folder ? `${folder}/` : '') + sub, `leads to ${relative}`);
        queue.push(item.href);
      } else {
        const page = expected.pages.get(relative);
        if (!LinkExpect(page, `leads to ${relative}, no page of the tree`)) continue;
        seenPages.add(relative);
        const shown = await browser.Read(item.href, () => ({ charset: document.characterSet, title: document.title }));
        const pageTitle = shown.failed ? null : AsShown(page.name, shown.charset);
        LinkExpect(!shown.failed && shown.title === pageTitle,
          `page ${JSON.stringify(shown.failed ?? shown.title)}, want title ${JSON.stringify(pageTitle)}`);
        if (page.lines >= SCROLL_MIN_LINES) {
          const place = await browser.Read(`${item.href}#L${ANCHOR_LINE}`, AnchorPlace, ANCHOR_LINE);
          LinkExpect(place && !place.failed && Math.abs(place.top) <= 1 && place.scrollY > 0 &&
            place.text === String(ANCHOR_LINE).padStart(5),
            `#L${ANCHOR_LINE} is not at the top of the window: ${JSON.stringify(place)}`);
          if (place && !place.failed) page.scrolled = true;
        }
      }
    }
  }
  for (const folder of expected.folders.keys()) {
    if (!seenFolders.has(folder)) problems.push(`index of ${JSON.stringify(folder)} is reached by no link`);
  }
  for (const page of expected.pages.keys()) {
    if (!seenPages.has(page)) problems.push(`page ${JSON.stringify(page)} is reached by no link`);
  }
  return { indexes: seenFolders.size, pages: seenPages.size, links };
}

async function Main() {
  const args = ParseArgs(process.argv.slice(2), USAGE);
  const javapage = path.resolve(args.javapage);
  const browserFound = await FindChromium(HERE);

  const work = args.work ? path.resolve(args.work) : fs.mkdtempSync(path.join(os.tmpdir(), 'javapage-tree-'));
  fs.rmSync(work, { recursive: true, force: true });
  const src = path.join(work, 'src');
  const dir = path.join(work, 'site');
  const profile = path.join(work, 'profile');
  fs.mkdirSync(src, { recursive: true });
  fs.mkdirSync(profile, { recursive: true });
  MakeFixture(src);
  const expected = ExpectedTree(src);

  const command = [`--out-dir=${dir}`, '--format=classic', '--line-numbers', src];
  const run = spawnSync(javapage, command, { encoding: 'utf8' });
  if (run.error) throw run.error;
  console.log(`javapage ${command.join(' ')}: status ${run.status}`);
  if (run.status !== 0 || run.stderr) {
    console.log(`FAILED: status ${run.status}, stderr ${JSON.stringify(run.stderr)}`);
    process.exit(1);
  }

  const problems = [];
  // Nothing in DIR but the pages, the indexes, the record of what was
  // written and the lock that keeps runs apart (no temporary file).
  const want = new Set([...expected.pages.keys(), ...[...expected.folders.keys()].map((f) => (f ? `${f}/index.html` : 'index.html')), '.javapage/manifest', '.javapage/lock']);
  for (const entry of fs.readdirSync(dir, { recursive: true, withFileTypes: true })) {
    if (entry.isDirectory()) continue;
    const relative = path.relative(dir, path.join(entry.parentPath ?? entry.path, entry.name)).split(path.sep).join('/');
    if (!want.delete(relative)) problems.push(`${relative} should not be in ${dir}`);
  }
  for (const missing of want) problems.push(`${missing} is missing from ${dir}`);

  const context = await LaunchChromium(browserFound, profile);
  const browser = new Browser(context);
  let counts;
  try {
    counts = await Crawl(browser, dir, expected, problems);
    const scrolled = [...expected.pages.values()].filter((page) => page.scrolled).length;
    if (!scrolled) problems.push(`no page of ${SCROLL_MIN_LINES} lines or more opened at #L${ANCHOR_LINE}`);
    for (const dialog of browser.dialogs) problems.push(`script ran: ${dialog}`);
    for (const error of browser.errors) problems.push(`page error: ${error}`);
    console.log(`followed ${counts.links} links: ${counts.indexes} indexes, ${counts.pages} pages, ${scrolled} opened at #L${ANCHOR_LINE}`);

    const shotFolder = expected.folders.has(SCREENSHOT_FOLDER) ? SCREENSHOT_FOLDER : '';
    const shotFile = args.screenshot ? path.resolve(args.screenshot) : path.join(work, 'index-screenshot.png');
    const page = await context.newPage();
    await page.setViewportSize({ width: 600, height: 280 });
    await page.goto(pathToFileURL(path.join(dir, shotFolder, 'index.html')).href);
    await page.screenshot({ path: shotFile });
    await page.close();
    console.log(`screenshot of the index of ${JSON.stringify(IndexTitle(shotFolder, path.basename(dir)))}: ${shotFile}`);
  } finally {
    await context.close();
  }
  for (const problem of problems) console.log(`FAIL ${problem}`);
  if (problems.length) {
    console.log(`FAILED: ${problems.length} problems`);
    process.exit(1);
  }
  console.log(`PASSED: ${counts.indexes} indexes and ${counts.pages} pages, every link resolves`);
}

Main().catch((error) => {
  console.error(error);
  process.exit(1);
});
