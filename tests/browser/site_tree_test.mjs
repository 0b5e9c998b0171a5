// A site tree loaded in headless Chromium: its indexes and its list of
// types, as a reader browsing from DIR/index.html meets them.
//
// `javapage --out-dir=DIR SRC` (the site format) over a fixture of nested
// single-entry folders, a hostile folder name and a source of many member
// types. From DIR/index.html every link of every index (breadcrumbs, rows,
// the list of types) is followed as the browser resolves it: each leads to a
// file in DIR, every index of DIR is reached, a chain's row leads to its
// last folder. types.html: without script the whole list shows and no
// filter box; with it the box (labelled) narrows the list to the names that
// hold the text typed, and clearing it shows all again. The time from typing
// to the narrowed list on the many-types list is printed, not judged. A
// list too long for one page comes in parts by first letter: types.html
// links each part, every type shows on exactly one, and a part's filter
// narrows its list.
//
// Usage: node site_tree_test.mjs --javapage PATH [--work DIR]
// Exit status and skips as browser_test.mjs.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { FindChromium, LaunchChromium, ParseArgs, Report, RunAxe } from './harness.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const USAGE = 'site_tree_test.mjs --javapage PATH [--work DIR]';
const MANY = 990;  // member types of one source: a list just short of coming in parts
const SPLIT = 2500;  // member types T0... of the tree whose list comes in parts

function MakeFixture(src) {
  const files = {
    'main/java/org/x/A.java': 'package org.x;\npublic class A {\n  interface Entry {}\n}\n',
    'main/java/org/x/sub/Entry.java': 'package org.x.sub;\nenum Entry { ONE }\n',
    'test/java/org/x/ATest.java': 'package org.x;\nclass ATest {}\n',
    'odd "<&>" name/Odd.java': 'record Odd(int x) {}\n',
  };
  let many = 'package big;\npublic class Many {\n';
  for (let i = 0; i < MANY; i++) many += `  static class T${i} {}\n`;
  files['big/Many.java'] = many + '}\n';
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(src, name)), { recursive: true });
    fs.writeFileSync(path.join(src, name), text);
  }
}

// Runs in a page: every link's resolved address and text.
function ReadLinks() {
  return [...document.querySelectorAll('a')].map((a) => ({ href: a.href, text: a.textContent }));
}

async function Crawl(context, dir, problems) {
  const page = await context.newPage();
  const seen = new Set();
  const queue = [pathToFileURL(path.join(dir, 'index.html')).href];
  const rows = new Map();  // each index's links, by its path below DIR
  while (queue.length) {
    const url = queue.shift();
    if (seen.has(url)) continue;
    seen.add(url);
    const file = fileURLToPath(url.replace(/#.*$/, ''));
    if (!fs.existsSync(file)) {
      problems.push(`a link leads to ${file}, which is not there`);
      continue;
    }
    if (path.basename(file) !== 'index.html') continue;
    await page.goto(url);
    const links = await page.evaluate(ReadLinks);
    rows.set(path.relative(dir, file).split(path.sep).join('/'), links);
    for (const link of links) {
      if (!link.href.startsWith('file:')) problems.push(`${file}: a link out of the tree: ${link.href}`);
      else if (!seen.has(link.href)) queue.push(link.href);
    }
  }
  await page.close();
  for (const entry of fs.readdirSync(dir, { recursive: true })) {
    const relative = entry.split(path.sep).join('/');
    if (path.posix.basename(relative) === 'index.html' && !rows.has(relative)) problems.push(`${relative} is reached by no link`);
  }
  return rows;
}

// A tree whose list comes in parts: T0... and a few of other letters,
// capital or not, and one of no letter.
async function CheckParts(context, javapage, work, problems) {
  const src = path.join(work, 'split-src');
  const dir = path.join(work, 'split-site');
  let text = 'package big;\npublic class Many {\n  static class apple {}\n  static class Apple {}\n  static class _under {}\n';
  for (let i = 0; i < SPLIT; i++) text += `  static class T${i} {}\n`;
  fs.mkdirSync(path.join(src, 'big'), { recursive: true });
  fs.writeFileSync(path.join(src, 'big', 'Many.java'), text + '}\n');
  const run = spawnSync(javapage, [`--out-dir=${dir}`, src], { encoding: 'utf8' });
  if (run.status !== 0 || run.stderr) {
    problems.push(`the tree in parts: status ${run.status}, stderr ${JSON.stringify(run.stderr)}`);
    return;
  }
  const page = await context.newPage();
  const types = pathToFileURL(path.join(dir, 'types.html')).href;
  await page.goto(types);
  const ReadNav = () => page.evaluate(() => [...document.querySelectorAll('nav a')].map((a) => ({ text: a.textContent, href: a.href })));
  const nav = await ReadNav();
  const labels = nav.map((link) => link.text);
  const expected = ['A', 'M', 'T', 'T 2', 'T 3', 'Other'];
  if (JSON.stringify(labels) !== JSON.stringify(expected)) problems.push(`types.html in parts links ${JSON.stringify(labels)}, not ${JSON.stringify(expected)}`);
  if (await page.locator('#types').count()) problems.push('types.html in parts still lists the types');
  const seen = new Map();
  for (const link of nav) {
    await page.goto(link.href);
    const rows = await page.evaluate(() => [...document.querySelectorAll('#types > li > a:first-child')].map((a) => ({ name: a.textContent, href: a.href })));
    if (rows.length > 1000) problems.push(`${link.text}: ${rows.length} rows, more than a part holds`);
    for (const row of rows) {
      if (seen.has(row.name)) problems.push(`${row.name} shows on ${seen.get(row.name)} and ${link.text}`);
      seen.set(row.name, link.text);
      if (!fs.existsSync(fileURLToPath(row.href.replace(/#.*$/, '')))) problems.push(`${link.text}: ${row.name} leads to ${row.href}, which is not there`);
    }
    const current = await page.evaluate(() => document.querySelector('nav [aria-current=page]')?.textContent);
    if (current !== link.text) problems.push(`the part ${link.text} marks ${current} as itself`);
  }
  const all = ['Many', 'apple', 'Apple', '_under', ...Array.from({ length: SPLIT }, (_, i) => `T${i}`)];
  const missing = all.filter((name) => !seen.has(name));
  if (missing.length || seen.size !== all.length) problems.push(`the parts show ${seen.size} types of ${all.length}; missing ${missing.slice(0, 5)}`);
  for (const [name, part] of [['apple', 'A'], ['Apple', 'A'], ['_under', 'Other'], ['T0', 'T'], ['T999', 'T 3']]) {
    if (seen.get(name) !== part) problems.push(`${name} shows on ${seen.get(name)}, not ${part}`);
  }
  // A part's filter narrows its own list.
  await page.goto(nav.find((link) => link.text === 'T 2').href);
  await page.locator('#type-filter').fill('T199');
  await page.waitForFunction(() => /^11 of /.test(document.getElementById('type-count').textContent), null, { timeout: 5000 })
    .catch(async () => problems.push(`the filter of T 2 counts ${await page.locator('#type-count').textContent()}`));
  for (const colorScheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme });
    for (const violation of await RunAxe(HERE, page)) problems.push(`axe, ${colorScheme}, the part T 2: ${violation}`);
  }
  await page.close();
  console.log(`the list in parts: ${nav.length} parts, ${seen.size} types`);
}

async function Main() {
  const args = ParseArgs(process.argv.slice(2), USAGE);
  const javapage = path.resolve(args.javapage);
  const browserFound = await FindChromium(HERE);
  const work = args.work ? path.resolve(args.work) : fs.mkdtempSync(path.join(os.tmpdir(), 'javapage-site-tree-'));
  fs.rmSync(work, { recursive: true, force: true });
  const src = path.join(work, 'src');
  const dir = path.join(work, 'site');
  const profile = path.join(work, 'profile');
  fs.mkdirSync(profile, { recursive: true });
  MakeFixture(src);
  const run = spawnSync(javapage, [`--out-dir=${dir}`, src], { encoding: 'utf8' });
  if (run.error) throw run.error;
  if (run.status !== 0 || run.stderr) {
    console.log(`FAILED: status ${run.status}, stderr ${JSON.stringify(run.stderr)}`);
    process.exit(1);
  }

  const problems = [];
  const context = await LaunchChromium(browserFound, profile);
  try {
    const rows = await Crawl(context, dir, problems);
    const top = rows.get('index.html') || [];
    const chain = top.find((link) => link.text === 'main/java/org/x/');
    if (!chain || !chain.href.endsWith('/main/java/org/x/index.html')) problems.push(`the top index shows no chain main/java/org/x/: ${JSON.stringify(top)}`);
    if (!top.some((link) => link.text === 'odd "<&>" name/')) problems.push('the hostile folder name is not shown as text');
    console.log(`followed the links of ${rows.size} indexes`);

    const types = pathToFileURL(path.join(dir, 'types.html')).href;
    const page = await context.newPage();
    await page.goto(types);
    const total = MANY + 6;  // A, its Entry, the other Entry, ATest, Odd, Many
    const Shown = () => page.evaluate(() => [...document.querySelectorAll('#types > li')].filter((li) => li.offsetParent !== null).map((li) => li.firstChild.textContent));
    if (!(await page.locator('#type-filter').isVisible())) problems.push('with script the filter box is not shown');
    const label = await page.evaluate(() => document.querySelector('label[for=type-filter]')?.textContent);
    if (!label) problems.push('the filter box has no label');
    if ((await Shown()).length !== total) problems.push(`before filtering ${(await Shown()).length} types show, not ${total}`);
    // Types `text` into the box as an input event does, and resolves once
    // the list has been narrowed and drawn: the time taken and the count.
    const Type = (text) => page.evaluate((value) => new Promise((resolve) => {
      const box = document.getElementById('type-filter');
      const started = performance.now();
      box.value = value;
      box.dispatchEvent(new Event('input', { bubbles: true }));
      setTimeout(() => requestAnimationFrame(() => resolve({ ms: performance.now() - started, count: document.getElementById('type-count').textContent })), 0);
    }), text);
    const narrowed = await Type('entr');
    const entries = await Shown();
    if (JSON.stringify(entries) !== JSON.stringify(['Entry', 'Entry'])) problems.push(`"entr" shows ${JSON.stringify(entries.slice(0, 10))}`);
    if (narrowed.count !== `2 of ${total} types`) problems.push(`the count reads ${JSON.stringify(narrowed.count)}`);
    const upper = await Type('T98');
    if (upper.count !== `11 of ${total} types`) problems.push(`"T98" gives ${JSON.stringify(upper.count)}`);
    const cleared = await Type('');
    if (cleared.count !== `${total} types` || (await Shown()).length !== total) problems.push('clearing the box does not show every type again');
    // A link of the list leads to the line of its page.
    const link = await page.evaluate(() => document.querySelector('#types a').getAttribute('href'));
    await page.goto(new URL(link, types).href);
    const marked = await page.evaluate(() => document.querySelector(':target')?.id);
    if (marked !== link.replace(/^.*#/, '')) problems.push(`${link} marks ${marked}`);
    await page.close();
    console.log(`types.html: ${total} types; "entr" narrowed the list in ${narrowed.ms.toFixed(1)} ms, clearing it took ${cleared.ms.toFixed(1)} ms`);

    const noScript = await context.browser()?.newContext({ javaScriptEnabled: false });
    if (noScript) {
      const bare = await noScript.newPage();
      await bare.goto(types);
      if (await bare.locator('#type-filter').isVisible()) problems.push('without script a filter box shows that does nothing');
      const shown = await bare.evaluate(() => [...document.querySelectorAll('#types > li')].filter((li) => li.offsetParent !== null).length);
      if (shown !== total) problems.push(`without script ${shown} types show, not ${total}`);
      await noScript.close();
    } else {
      const bare = await context.newPage();
      await bare.route('**/javapage.js', (route) => route.fulfill({ body: '' }));
      await bare.goto(types);
      if (await bare.locator('#type-filter').isVisible()) problems.push('without script a filter box shows that does nothing');
      const shown = await bare.evaluate(() => [...document.querySelectorAll('#types > li')].filter((li) => li.offsetParent !== null).length);
      if (shown !== total) problems.push(`without script ${shown} types show, not ${total}`);
      await bare.close();
    }
    await CheckParts(context, javapage, work, problems);
  } finally {
    await context.close();
  }
  Report(problems, 'every index link resolves, chains lead to their last folder, the filter narrows the list');
}

Main().catch((error) => {
  console.log(`FAILED: ${error.stack || error}`);
  process.exit(1);
});
