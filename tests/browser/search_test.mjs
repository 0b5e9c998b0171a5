// The search box of a site tree in headless Chromium, from file:// and over
// a local web server: a page loads none of the index until the box is used;
// `/` comes to the box and Escape leaves it; queries by capitals, by
// qualified name, by package and by file open the expected first result
// with Enter; the arrows choose another, which Enter opens; a mouse click on
// a result follows it; an index that cannot be loaded says so. Members: a
// table of queries (by name, after their type, by their parameter types'
// start, by capitals) and the first result each shows and Enter lands on;
// the index holds FILES' members; a member's group loads only when a query
// names it; a click on a member lands on its line. The filter of
// types.html keeps its text on Back. axe-core finds no violation with the
// results open, light and dark.
//
// Usage: node search_test.mjs --javapage PATH [--work DIR]
// Exit status and skips as browser_test.mjs.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { FindChromium, LaunchBrowser, ParseArgs, Report, RunAxe, Serve, Skip } from './harness.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const USAGE = 'search_test.mjs --javapage PATH [--work DIR]';
let SITE_DIR = '';  // the tree on disk

const FILES = {
  'org/x/ObjectMapper.java': 'package org.x;\n\npublic class ObjectMapper {\n  interface Entry {}\n' +
    '  public ObjectMapper(int size) {}\n  int size;\n  String read(int from, String to) { return to; }\n' +
    '  String read(int from) { return null; }\n  void readAll() {}\n  byte[] getBytes() { return null; }\n  Entry entry;\n}\n',
  'org/x/ReadMe.java': 'package org.x;\nclass ReadMe {}\n',
  'org/x/Thread.java': 'package org.x;\nclass Thread {}\n',
  'org/x/sub/MapperOptions.java': 'package org.x.sub;\n\nrecord MapperOptions(int style) {}\n',
  'org/x/sub/Entry.java': 'package org.x.sub;\nenum Entry { ONE;\n  int read() { return 1; }\n}\n',
  'Top.java': 'class Top { Top() {} void Entry() {} }\n',
  'odd "<&>\\ name/Odd.java': 'class Odd {}\n',
};

// The members of FILES as the index gives them (javapage's own index is
// checked to hold these): kind (0 field, 1 enum
// constant, 2 record component, 3 method, 4 constructor), name, type and
// package, page, line, parameter types.
const MEMBERS = [
  [4, 'ObjectMapper', 'ObjectMapper, org.x', 'org/x/ObjectMapper.java.html', 5, 'int'],
  [0, 'size', 'ObjectMapper, org.x', 'org/x/ObjectMapper.java.html', 6],
  [3, 'read', 'ObjectMapper, org.x', 'org/x/ObjectMapper.java.html', 7, 'int, String'],
  [3, 'read', 'ObjectMapper, org.x', 'org/x/ObjectMapper.java.html', 8, 'int'],
  [3, 'readAll', 'ObjectMapper, org.x', 'org/x/ObjectMapper.java.html', 9, ''],
  [3, 'getBytes', 'ObjectMapper, org.x', 'org/x/ObjectMapper.java.html', 10, ''],
  [0, 'entry', 'ObjectMapper, org.x', 'org/x/ObjectMapper.java.html', 11],
  [2, 'style', 'MapperOptions, org.x.sub', 'org/x/sub/MapperOptions.java.html', 3],
  [1, 'ONE', 'Entry, org.x.sub', 'org/x/sub/Entry.java.html', 2],
  [3, 'read', 'Entry, org.x.sub', 'org/x/sub/Entry.java.html', 3, ''],
  [4, 'Top', 'Top', 'Top.java.html', 1, ''],
  [3, 'Entry', 'Top', 'Top.java.html', 1, ''],
];

// Queries of members, the first result shown (the second too where it
// tells) and where Enter lands.
const MEMBER_QUERIES = [
  // An exact name before types that start with it (ReadMe) or hold it (Thread).
  { query: 'read', name: 'Entry.read()', lands: 'org/x/sub/Entry.java.html#L3' },
  { query: 'ObjectMapper.read', name: 'ObjectMapper.read(int)', lands: 'org/x/ObjectMapper.java.html#L8' },
  { query: 'org.x.ObjectMapper.read', name: 'ObjectMapper.read(int)', lands: 'org/x/ObjectMapper.java.html#L8' },
  { query: 'read(int', name: 'ObjectMapper.read(int)', second: 'ObjectMapper.read(int, String)', lands: 'org/x/ObjectMapper.java.html#L8' },
  { query: 'read(int, S', name: 'ObjectMapper.read(int, String)', lands: 'org/x/ObjectMapper.java.html#L7' },
  { query: 'read()', name: 'Entry.read()', lands: 'org/x/sub/Entry.java.html#L3' },
  { query: 'readA', name: 'ObjectMapper.readAll()', lands: 'org/x/ObjectMapper.java.html#L9' },
  { query: 'gBy', name: 'ObjectMapper.getBytes()', lands: 'org/x/ObjectMapper.java.html#L10' },
  { query: 'size', name: 'ObjectMapper.size', lands: 'org/x/ObjectMapper.java.html#L6' },
  // A type before a member of the same name and rank.
  { query: 'Top', name: 'Top', second: 'Top.Top()', lands: 'Top.java.html#L1' },
  // Types before a member of a shorter qualified type (Top).
  { query: 'Entry', name: 'Entry', second: 'Entry', lands: 'org/x/sub/Entry.java.html#L2' },
  { query: 'ObjectMapper(', name: 'ObjectMapper.ObjectMapper(int)', lands: 'org/x/ObjectMapper.java.html#L5' },
  // A type after its type, as a member: the same name, the type first.
  { query: 'ObjectMapper.Ent', name: 'Entry', second: 'ObjectMapper.entry', lands: 'org/x/ObjectMapper.java.html#L4' },
  { query: 'x.ObjectMapper.entry', name: 'ObjectMapper.entry', second: 'Entry', lands: 'org/x/ObjectMapper.java.html#L11' },
  { query: 'Entry.ONE', name: 'Entry.ONE', lands: 'org/x/sub/Entry.java.html#L2' },
  { query: 'sub.Entry.one', name: 'Entry.ONE', lands: 'org/x/sub/Entry.java.html#L2' },
  { query: 'style', name: 'MapperOptions.style', lands: 'org/x/sub/MapperOptions.java.html#L3' },
];

// Where a page starts a search from (below the top) and the queries: the
// first result's name and the file (with its line) Enter lands on.
const PAGE = 'org/x/sub/Entry.java.html';
const QUERIES = [
  { query: 'OM', name: 'ObjectMapper', lands: 'org/x/ObjectMapper.java.html#L3' },
  { query: 'ObjMa', name: 'ObjectMapper', lands: 'org/x/ObjectMapper.java.html#L3' },
  { query: 'MapOpt', name: 'MapperOptions', lands: 'org/x/sub/MapperOptions.java.html#L3' },
  { query: 'mapper', name: 'MapperOptions', lands: 'org/x/sub/MapperOptions.java.html#L3' },
  { query: 'org.x.ObjectMapper', name: 'ObjectMapper', lands: 'org/x/ObjectMapper.java.html#L3' },
  { query: 'ObjectMapper.Entry', name: 'Entry', lands: 'org/x/ObjectMapper.java.html#L4' },
  { query: 'org.x.sub', name: 'org.x.sub', lands: 'org/x/sub/index.html' },
  { query: 'MapperOptions.java', name: 'MapperOptions.java', lands: 'org/x/sub/MapperOptions.java.html' },
  { query: 'top', name: 'Top', lands: 'Top.java.html#L1' },
  // The folder 'odd "<&>\ name' spelt as an address ('\' would be a '/').
  { query: 'Odd.java', name: 'Odd.java', lands: 'odd%20%22%3C%26%3E%5C%20name/Odd.java.html' },
];

// The group of members a name is in, as the index has them.
const GroupOf = (name) => (/^[A-Za-z]/.test(name) ? name[0].toLowerCase() : 'other');

// The members the tree's index holds, each as MEMBERS gives it, read by
// running its member parts; problems where a part is not of its group.
function IndexedMembers(dir, problems) {
  const folder = path.join(dir, 'javapage-search');
  const found = [];
  for (const file of fs.readdirSync(folder).filter((name) => !/^[0-9]+\.js$/.test(name)).sort()) {
    const javapageMembers = (group, part, hrefs, contexts, rows) => {
      if (file !== `${group}${part ? `-${part + 1}` : ''}.js`) problems.push(`${file} calls itself part ${part} of ${group}`);
      for (const r of rows) {
        if (GroupOf(r[1]) !== group) problems.push(`${file} holds ${r[1]}`);
        found.push(JSON.stringify([r[0], r[1], contexts[r[2]], hrefs[r[3]], ...r.slice(4)]));
      }
    };
    new Function('javapageMembers', fs.readFileSync(path.join(folder, file), 'utf8'))(javapageMembers);
  }
  return found.sort();
}

// The same address, whichever characters each spells with '%'.
const Same = (a, b) => decodeURIComponent(a.href ?? a) === decodeURIComponent(b.href ?? b);

function MakeFixture(src) {
  for (const [name, text] of Object.entries(FILES)) {
    fs.mkdirSync(path.dirname(path.join(src, name)), { recursive: true });
    fs.writeFileSync(path.join(src, name), text);
  }
}

// The results shown now: each option's name and resolved address.
function Results(page) {
  return page.evaluate(() => [...document.querySelectorAll('#search-results [role=option]')]
    .map((a) => ({ name: a.querySelector('b').textContent, href: a.href, selected: a.getAttribute('aria-selected') })));
}

// Types `query` into the box (focused with `/`) and waits for its first result.
async function Ask(page, query, problems, label) {
  await page.locator('body').press('/');
  if (!(await page.evaluate(() => document.activeElement?.id === 'search-box'))) problems.push(`${label}: '/' does not focus the box`);
  await page.locator('#search-box').fill(query);
  await page.waitForFunction(() => document.querySelectorAll('#search-results [role=option]').length > 0, null, { timeout: 5000 })
    .catch(() => problems.push(`${label}: '${query}' shows no result`));
  return Results(page);
}

async function CheckSearch(context, base, problems, label) {
  const page = await context.newPage();
  const loaded = [];
  page.on('request', (request) => { if (request.url().includes('/javapage-search/')) loaded.push(request.url()); });
  await page.goto(new URL(PAGE, base).href);
  await page.waitForLoadState('load');
  if (!(await page.locator('#search-box').isVisible())) problems.push(`${label}: the box is not shown`);
  if (loaded.length) problems.push(`${label}: the index loads before the box is used: ${loaded}`);

  for (const c of QUERIES) {
    await page.goto(new URL(PAGE, base).href);
    const results = await Ask(page, c.query, problems, label);
    if (results[0]?.name !== c.name) problems.push(`${label}: '${c.query}' first shows ${results[0]?.name}, not ${c.name}`);
    await page.locator('#search-box').press('Enter');
    await page.waitForURL((url) => Same(url, new URL(c.lands, base)), { timeout: 5000 })
      .catch(() => problems.push(`${label}: Enter on '${c.query}' lands on ${page.url()}, not ${c.lands}`));
  }
  if (!loaded.length) problems.push(`${label}: no part of the index was loaded`);

  for (const c of MEMBER_QUERIES) {
    await page.goto(new URL(PAGE, base).href);
    loaded.length = 0;
    await Ask(page, c.query, problems, label);
    // The results are made again as the member's group comes in.
    await page.waitForFunction((name) => document.querySelector('#search-results b')?.textContent === name, c.name, { timeout: 5000 })
      .catch(() => {});
    const results = await Results(page);
    if (results[0]?.name !== c.name || (c.second && results[1]?.name !== c.second))
      problems.push(`${label}: '${c.query}' shows ${results.slice(0, 2).map((r) => r.name)}, not ${c.name}${c.second ? `, ${c.second}` : ''}`);
    // The types' parts and the one group of the name the query ends with.
    const groups = loaded.map((url) => url.split('/').pop()).filter((name) => !/^[0-9]+\.js$/.test(name));
    if (JSON.stringify(groups) !== JSON.stringify([`${GroupOf(c.query.split('(')[0].split('.').pop())}.js`]))
      problems.push(`${label}: '${c.query}' loads the groups of members ${groups}`);
    await page.locator('#search-box').press('Enter');
    await page.waitForURL((url) => Same(url, new URL(c.lands, base)), { timeout: 5000 })
      .catch(() => problems.push(`${label}: Enter on '${c.query}' lands on ${page.url()}, not ${c.lands}`));
  }
  // A type's name matches only whole, from a '.': no member of ObjectMapper.
  await page.goto(new URL(PAGE, base).href);
  await page.locator('#search-box').fill('Mapper.read');
  await page.waitForFunction(() => document.getElementById('search-status').textContent === 'No results', null, { timeout: 5000 })
    .catch(async () => problems.push(`${label}: 'Mapper.read' shows ${JSON.stringify(await Results(page))}`));

  // A mouse click on a member follows it to its line.
  await page.goto(new URL(PAGE, base).href);
  await Ask(page, 'readAll', problems, label);
  await page.locator('#search-results [role=option]', { hasText: 'ObjectMapper.readAll()' }).click();
  await page.waitForURL((url) => Same(url, new URL('org/x/ObjectMapper.java.html#L9', base)), { timeout: 5000 })
    .catch(() => problems.push(`${label}: a click on ObjectMapper.readAll() lands on ${page.url()}`));
  const line = await page.evaluate(() => document.querySelector(':target')?.id);
  if (line !== 'L9') problems.push(`${label}: a click on ObjectMapper.readAll() shows the line ${line}`);

  // From a page a folder down of its own (a uses page), the same.
  const uses = fs.readdirSync(path.join(SITE_DIR, 'uses')).find((name) => name.endsWith('.html'));
  if (!uses) problems.push(`${label}: no uses page`);
  else {
    await page.goto(new URL(`uses/${uses}`, base).href);
    const found = await Ask(page, 'OM', problems, `${label} uses/${uses}`);
    await page.locator('#search-box').press('Enter');
    await page.waitForURL((url) => Same(url, new URL('org/x/ObjectMapper.java.html#L3', base)), { timeout: 5000 })
      .catch(() => problems.push(`${label}: from uses/${uses}, Enter on 'OM' (${found[0]?.name}) lands on ${page.url()}`));
  }

  // The arrows choose: down twice is the second, up from the first is the last.
  await page.goto(new URL(PAGE, base).href);
  let results = await Ask(page, 'Object', problems, label);
  const box = page.locator('#search-box');
  await box.press('ArrowDown');
  await box.press('ArrowDown');
  results = await Results(page);
  const active = await page.evaluate(() => document.getElementById('search-box').getAttribute('aria-activedescendant'));
  if (results.length < 2 || results[1].selected !== 'true' || results[0].selected !== 'false' || active !== 'search-result-1')
    problems.push(`${label}: two ArrowDown do not choose the second result: ${JSON.stringify(results)} ${active}`);
  await box.press('ArrowUp');
  await box.press('ArrowUp');
  results = await Results(page);
  if (results.at(-1)?.selected !== 'true') problems.push(`${label}: ArrowUp from the first does not choose the last`);
  await box.press('ArrowDown');
  await box.press('ArrowDown');
  const second = (await Results(page))[1];
  await box.press('Enter');
  await page.waitForURL(second.href, { timeout: 5000 })
    .catch(() => problems.push(`${label}: Enter on the chosen result lands on ${page.url()}, not ${second.href}`));

  // A mouse click on a result follows it.
  await page.goto(new URL(PAGE, base).href);
  results = await Ask(page, 'org.x', problems, label);
  const target = results.find((r) => r.name === 'org.x');
  if (!target) problems.push(`${label}: 'org.x' shows no package`);
  else {
    await page.locator('#search-results [role=option]', { hasText: /^org\.x package/ }).click();
    await page.waitForURL(target.href, { timeout: 5000 })
      .catch(() => problems.push(`${label}: a click on a result lands on ${page.url()}, not ${target.href}`));
    if (!target.href.endsWith('org/x/index.html')) problems.push(`${label}: the package leads to ${target.href}`);
  }

  // Escape leaves the box and closes the results; '/' in a field is typed.
  await page.goto(new URL('types.html', base).href);
  await Ask(page, 'Entry', problems, label);
  await page.locator('#search-box').press('Escape');
  const left = await page.evaluate(() => ({
    focused: document.activeElement?.id, open: !document.getElementById('search-results').hidden,
    expanded: document.getElementById('search-box').getAttribute('aria-expanded'),
  }));
  if (left.focused === 'search-box' || left.open || left.expanded !== 'false') problems.push(`${label}: Escape leaves ${JSON.stringify(left)}`);
  await page.locator('#type-filter').fill('');
  await page.locator('#type-filter').press('/');
  const typed = await page.evaluate(() => ({ focused: document.activeElement?.id, value: document.getElementById('type-filter').value }));
  if (typed.focused !== 'type-filter' || typed.value !== '/') problems.push(`${label}: '/' in the filter does ${JSON.stringify(typed)}`);
  await page.close();
}

// The filter's text and its narrowed list, back from a type it led to.
async function CheckBack(context, base, problems, label) {
  const page = await context.newPage();
  await page.goto(new URL('types.html', base).href);
  await page.locator('#type-filter').fill('Mapper');
  const Shown = () => page.evaluate(() => [...document.querySelectorAll('#types > li:not([hidden]) > a:first-child')].map((a) => a.textContent));
  await page.waitForFunction(() => document.querySelectorAll('#types > li[hidden]').length > 0);
  const before = await Shown();
  await page.locator('#types > li:not([hidden]) > a').first().click();
  await page.waitForURL(/ObjectMapper|MapperOptions/);
  await page.goBack();
  const value = await page.locator('#type-filter').inputValue();
  // The narrowed list, once the filter has run again (else, the problem below).
  await page.waitForFunction((n) => document.querySelectorAll('#types > li:not([hidden])').length === n, before.length, { timeout: 5000 }).catch(() => {});
  const after = await Shown();
  if (value !== 'Mapper' || JSON.stringify(after) !== JSON.stringify(before))
    problems.push(`${label}: Back to types.html gives the filter '${value}' and ${JSON.stringify(after)}, not 'Mapper' and ${JSON.stringify(before)}`);
  await page.close();
}

async function CheckMissingIndex(context, dir, problems) {
  const page = await context.newPage();
  const bare = path.join(path.dirname(dir), 'no-index');
  fs.cpSync(dir, bare, { recursive: true });
  fs.rmSync(path.join(bare, 'javapage-search'), { recursive: true });
  await page.goto(pathToFileURL(path.join(bare, 'index.html')).href);
  await page.locator('#search-box').fill('Object');
  await page.waitForFunction(() => /cannot be loaded/.test(document.getElementById('search-status').textContent), null, { timeout: 5000 })
    .catch(() => problems.push('an index that cannot be loaded is not said'));
  if (!(await page.locator('#search-status').isVisible())) problems.push('the failure to load the index is not shown');
  await page.close();
}

async function CheckAxe(browser, base, problems) {
  for (const colorScheme of ['light', 'dark']) {
    const context = await browser.newContext({ colorScheme });
    const page = await context.newPage();
    for (const target of [PAGE, 'index.html', 'types.html']) {
      await page.goto(new URL(target, base).href);
      for (const query of ['Object', 'read']) {
        await Ask(page, query, problems, `axe ${colorScheme}`);
        await page.locator('#search-box').press('ArrowDown');
        for (const violation of await RunAxe(HERE, page)) problems.push(`axe, ${colorScheme}, ${target} with results of '${query}': ${violation}`);
      }
    }
    await context.close();
  }
}

async function Main() {
  const args = ParseArgs(process.argv.slice(2), USAGE);
  const found = await FindChromium(HERE);
  if (!fs.existsSync(path.join(HERE, 'node_modules', 'axe-core', 'axe.min.js'))) Skip(`axe-core is not installed: run "npm ci" in ${HERE}`);
  const work = args.work ? path.resolve(args.work) : fs.mkdtempSync(path.join(os.tmpdir(), 'javapage-search-'));
  fs.rmSync(work, { recursive: true, force: true });
  const src = path.join(work, 'src');
  const dir = path.join(work, 'site');
  SITE_DIR = dir;
  MakeFixture(src);
  const run = spawnSync(args.javapage, [`--out-dir=${dir}`, src], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`javapage failed: ${run.stderr}`);
  const problems = [];
  const members = IndexedMembers(dir, problems);
  const expected = MEMBERS.map((m) => JSON.stringify(m)).sort();
  if (JSON.stringify(members) !== JSON.stringify(expected))
    problems.push(`the index's members are\n  ${members.join('\n  ')}\nnot\n  ${expected.join('\n  ')}`);

  const { server, url } = await Serve(work);
  const browser = await LaunchBrowser(found);
  try {
    const bases = [['file://', pathToFileURL(dir).href + '/'], ['http://', `${url}site/`]];
    const checks = [];
    for (const [label, base] of bases) {
      checks.push([`search ${label}`, async () => CheckSearch(await browser.newContext(), base, problems, label)]);
      checks.push([`back ${label}`, async () => CheckBack(await browser.newContext(), base, problems, label)]);
    }
    checks.push(['missing index', async () => CheckMissingIndex(await browser.newContext(), dir, problems)]);
    checks.push(['axe', () => CheckAxe(browser, bases[1][1], problems)]);
    for (const [name, check] of checks) {
      await check().catch((error) => problems.push(`${name}: stopped: ${String(error.message).split('\n')[0]}`));
    }
  } finally {
    await browser.close();
    server.close();
  }
  Report(problems, 'the search box from file:// and http://, the filter on Back, axe-core');
}

Main().catch((error) => {
  console.log(`FAILED: ${error.stack}`);
  process.exit(1);
});
