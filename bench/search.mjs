// The search box on a published tree in headless Chromium, from file://:
// the index's parts (count, largest, total) of types and of members, that a
// page loads none of it before the box is used, the time from the first
// focus until every part of types has come, for each query the time from
// its first key until its group of members has come, and for each
// keystroke of a few queries typed one character at a time (once that
// group is in) the time until the results are in the page and until the
// next frame after them. Medians and the largest; the target is 50 ms a
// keystroke, no part over 1 MB.
//
// Usage: node bench/search.mjs SITE PAGE   (PAGE below SITE, e.g.
// java.base/java/util/HashMap.java.html)
// Needs playwright-core (npm ci in tests/browser) and Chromium (CHROMIUM,
// else /usr/bin/chromium); exits 77 when either is missing.

import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const browserTests = path.join(here, '..', 'tests', 'browser');
const SKIP = 77;
const QUERIES = ['String', 'HM', 'HaMa', 'java.util.HashMap', 'Map.Entry', 'concurrent', 'ObjInStr', 'Character.java', 'zz',
  'get', 'HashMap.put', 'put(Object', 'toStr', 'hashCode', 'gBy', 'String.valueOf(char'];

const [site, start] = process.argv.slice(2);
if (!site || !start) throw new Error('usage: node bench/search.mjs SITE PAGE');
let chromium;
try {
  ({ chromium } = createRequire(path.join(browserTests, 'package.json'))('playwright-core'));
} catch {
  console.error(`search: playwright-core is not installed: run "npm ci" in ${browserTests}`);
  process.exit(SKIP);
}
const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(executablePath)) {
  console.error(`search: ${executablePath} not found (set CHROMIUM)`);
  process.exit(SKIP);
}

const folder = path.join(site, 'javapage-search');
const names = fs.readdirSync(folder).filter((n) => /^[0-9]+\.js$/.test(n)).sort((a, b) => parseInt(a) - parseInt(b));
const sizes = names.map((n) => fs.statSync(path.join(folder, n)).size);
console.log(`parts (bytes): ${names.map((n, i) => `${n} ${sizes[i]}`).join(', ')}`);
const total = sizes.reduce((a, b) => a + b, 0);
console.log(`index of types: ${sizes.length} parts, largest ${Math.max(...sizes)} bytes (${(Math.max(...sizes) / 1048576).toFixed(2)} MB; target at most 1 MB), ${total} bytes in all`);
// The groups of members: each group's parts and bytes.
const groupBytes = {}, groupParts = {};
for (const n of fs.readdirSync(folder).filter((n) => !/^[0-9]+\.js$/.test(n))) {
  const group = n.replace(/(-[0-9]+)?\.js$/, '');
  const size = fs.statSync(path.join(folder, n)).size;
  groupBytes[group] = (groupBytes[group] || 0) + size;
  (groupParts[group] ??= []).push(size);
}
const groupSizes = Object.values(groupBytes), memberParts = Object.values(groupParts).flat();
if (memberParts.length) {
  const largestGroup = Object.keys(groupBytes).reduce((a, b) => (groupBytes[a] >= groupBytes[b] ? a : b));
  console.log(`index of members: ${memberParts.length} parts in ${groupSizes.length} groups, largest part ${Math.max(...memberParts)} bytes, ` +
    `largest group ${largestGroup} ${groupBytes[largestGroup]} bytes in ${groupParts[largestGroup].length} parts, ${groupSizes.reduce((a, b) => a + b, 0)} bytes in all`);
} else {
  console.log('index of members: none (the tree declares none)');
}
const GroupOf = (name) => (/^[A-Za-z]/.test(name) ? name[0].toLowerCase() : 'other');
const MemberName = (query) => query.split('(')[0].split('.').pop();

const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath, headless: true, args });
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
let requested = 0, finished = 0;
const finishedFiles = new Set();
page.on('request', (r) => { if (r.url().includes('/javapage-search/')) ++requested; });
page.on('requestfinished', (r) => {
  if (!r.url().includes('/javapage-search/')) return;
  const file = r.url().split('/').pop();
  if (/^[0-9]+\.js$/.test(file)) ++finished;
  finishedFiles.add(file);
});
await page.goto(pathToFileURL(path.join(site, start)).href, { waitUntil: 'load' });
console.log(`before the box is used: ${requested} parts requested`);
const began = Date.now();
await page.focus('#search-box');
// Every part registered: a query that every file matches counts them all.
await page.waitForFunction((n) => document.querySelectorAll('script[src*="javapage-search"]').length === n, sizes.length, { timeout: 60000 });
while (finished < sizes.length) await page.waitForTimeout(5);
await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
console.log(`first use: every part in ${Date.now() - began} ms`);

const answers = [], frames = [], groupLoads = [];
const Type = (value) => page.evaluate((v) => {
  const box = document.getElementById('search-box');
  box.value = v;
  box.dispatchEvent(new Event('input', { bubbles: true }));
}, value);
for (const query of QUERIES) {
  const line = [];
  // The groups of members its keys name, the first time a query names
  // each: from that key until every part of it has come and the results
  // are made again.
  for (let i = 1; i <= query.length; ++i) {
    const name = MemberName(query.slice(0, i));
    if (!name) continue;
    const group = GroupOf(name);
    const files = (groupParts[group] || []).map((_, k) => `${group}${k ? `-${k + 1}` : ''}.js`);
    if (!files.length || files.every((f) => finishedFiles.has(f))) continue;
    const t0 = Date.now();
    await Type(query.slice(0, i));
    while (!files.every((f) => finishedFiles.has(f))) await page.waitForTimeout(2);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    groupLoads.push(`${group} ${Date.now() - t0} ms`);
  }
  for (let i = 1; i <= query.length; ++i) {
    const t = await page.evaluate((value) => new Promise((resolve) => {
      const box = document.getElementById('search-box');
      const t0 = performance.now();
      box.value = value;
      box.dispatchEvent(new Event('input', { bubbles: true }));
      // The box answers in a task of its own, queued before this one.
      setTimeout(() => {
        const answered = performance.now() - t0;
        requestAnimationFrame(() => setTimeout(() => resolve({ answered, framed: performance.now() - t0,
          first: document.querySelector('#search-results b')?.textContent ?? '-' }), 0));
      }, 0);
    }), query.slice(0, i));
    answers.push(t.answered);
    frames.push(t.framed);
    line.push(t.answered.toFixed(1));
    if (i === query.length) console.log(`${query}: first result ${t.first}; ms a keystroke: ${line.join(' ')}`);
  }
}
await browser.close();
if (groupLoads.length) console.log(`groups of members, from the first key until in: ${groupLoads.join(', ')}`);
const median = (v) => { const s = [...v].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
console.log(`keystrokes: ${answers.length}; to the results: median ${median(answers).toFixed(1)} ms, largest ${Math.max(...answers).toFixed(1)} ms; to the next frame: median ${median(frames).toFixed(1)} ms, largest ${Math.max(...frames).toFixed(1)} ms (target 50 ms)`);
