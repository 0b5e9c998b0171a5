// Loads pages in headless Chromium from file:// and prints, for each, the
// median time to the load event and to the first paint (and first
// contentful paint) over RUNS loads. The pages take turns, so that each
// meets the same machine; every load has a fresh browser context (no cache
// carried over).
//
// Usage: node bench/load_time.mjs [--runs N] NAME=PAGE.html...
// Prints one tab-separated line per page: name, runs, load ms, first paint
// ms, first contentful paint ms (medians; "-" when Chromium gave none).
// Needs playwright-core (npm ci in tests/browser) and Chromium (CHROMIUM,
// else /usr/bin/chromium); exits 77 when either is missing.

import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const browserTests = path.join(here, '..', 'tests', 'browser');
const SKIP = 77;

let runs = 10;
const pages = [];
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; ++i) {
  if (argv[i] === '--runs') {
    runs = Number(argv[++i]);
  } else {
    const eq = argv[i].indexOf('=');
    if (eq <= 0) throw new Error(`usage: node load_time.mjs [--runs N] NAME=PAGE.html...`);
    pages.push({ name: argv[i].slice(0, eq), file: path.resolve(argv[i].slice(eq + 1)), load: [], fp: [], fcp: [] });
  }
}
if (!pages.length || !(runs >= 1)) throw new Error('usage: node load_time.mjs [--runs N] NAME=PAGE.html...');

let chromium;
try {
  ({ chromium } = createRequire(path.join(browserTests, 'package.json'))('playwright-core'));
} catch (error) {
  console.error(`load_time: playwright-core is not installed: run "npm ci" in ${browserTests}`);
  process.exit(SKIP);
}
const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(executablePath)) {
  console.error(`load_time: ${executablePath} not found (set CHROMIUM)`);
  process.exit(SKIP);
}

const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = await chromium.launch({ executablePath, headless: true, args });

// The navigation's load event and the paint entries, in ms from its start.
async function LoadOnce(file) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await page.goto(pathToFileURL(file).href, { waitUntil: 'load', timeout: 120000 });
  const times = await page.evaluate(() => new Promise((resolve) => {
    const paints = {};
    const done = () => {
      const nav = performance.getEntriesByType('navigation')[0];
      resolve({ load: nav.loadEventStart, fp: paints['first-paint'], fcp: paints['first-contentful-paint'] });
    };
    const take = (list) => { for (const e of list.getEntries()) paints[e.name] = e.startTime; };
    new PerformanceObserver((list) => {
      take(list);
      if (paints['first-paint'] !== undefined && paints['first-contentful-paint'] !== undefined) done();
    }).observe({ type: 'paint', buffered: true });
    setTimeout(done, 3000);  // a page that never paints still reports its load
  }));
  await context.close();
  return times;
}

// One warm-up load of each page, then the timed ones in turn.
for (const p of pages) await LoadOnce(p.file);
for (let r = 0; r < runs; ++r) {
  for (const p of pages) {
    const t = await LoadOnce(p.file);
    p.load.push(t.load);
    if (t.fp !== undefined) p.fp.push(t.fp);
    if (t.fcp !== undefined) p.fcp.push(t.fcp);
  }
}
await browser.close();

const median = (v) => {
  if (!v.length) return '-';
  const s = [...v].sort((a, b) => a - b);
  const m = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  return m.toFixed(1);
};
for (const p of pages) console.log([p.name, runs, median(p.load), median(p.fp), median(p.fcp)].join('\t'));
