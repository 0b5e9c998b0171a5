// Pages made by javapage, loaded in headless Chromium: what a reader sees.
//
// For every page: the PRE text as the browser decodes it equals the source
// lines, every FONT element has the palette colour of what it holds in
// computed style, "Modified: " stands under the heading, and the title is the
// stored file name. A page made from a hostile file name runs no script.
// The screenshot's source is checked by both rules, classic and modern.
//
// Usage: node browser_test.mjs --javapage PATH [--work DIR] [--screenshot FILE]
//          [--screenshot-syntax classic|modern] [--screenshot-file ENTRY] [--screenshot-line TEXT]
// (--screenshot-file: a source of the JDK's src.zip, e.g. java.base/java/util/Locale.java;
// --screenshot-line: the picture starts at the first line that begins with TEXT, or at
// the top without it; by default Integer.java's parseInt, by the classic rules.)
// Exit status: 0 passed, 1 failed, 77 skipped (the reason is printed).
// JAVAPAGE_NO_SKIP=1 turns a skip into a failure (CI, where it must run).
// CHROMIUM=PATH names the browser; otherwise chromium is looked up on PATH.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { ExtractJdkFile, FindChromium, JDK_SOURCES, LaunchChromium, ParseArgs, ReportJdkMissing, SourceLines } from './harness.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '../..');
const JDK_FILES = [
  'java.base/java/lang/String.java',
  'java.base/java/lang/Character.java',
  'java.base/java/util/HashMap.java',
  'java.base/java/util/regex/Pattern.java',
  'java.base/java/util/Formatter.java',
];
// The screenshot shows a stretch of real code: every colour on one screen.
const SCREENSHOT_FILE = 'java.base/java/lang/Integer.java';
const SCREENSHOT_LINE = '    public static int parseInt(String s, int radix)';
const SYNTAXES = ['classic', 'modern'];
const USAGE = 'browser_test.mjs --javapage PATH [--work DIR] [--screenshot FILE] ' +
  '[--screenshot-syntax classic|modern] [--screenshot-file ENTRY] [--screenshot-line TEXT]';
const HOSTILE_NAME = '<img src=x onerror=alert(1)>.java';
const HOSTILE_BACKGROUND = 'x" onload="alert(2)';

// The palette as computed style reports it.
const COLOURS = {
  keyword: 'rgb(0, 0, 255)',
  hash: 'rgb(0, 0, 255)',
  literal: 'rgb(255, 0, 0)',
  comment: 'rgb(0, 128, 0)',
  number: 'rgb(128, 0, 128)',
  operator: 'rgb(128, 0, 0)',
  annotation: 'rgb(128, 128, 0)',
};
const CODE_KINDS = ['keyword', 'literal', 'comment', 'number', 'operator'];
const KEYWORDS = `abstract default if private throw boolean do implements protected throws
  break double import public transient byte else instanceof return try
  case extends int short void catch final interface static volatile
  char finally long super while class float native switch const
  for new synchronized continue goto package this null true false`.split(/\s+/);
// The modern rules' further words: reserved, then contextual.
const MODERN_KEYWORDS = [...KEYWORDS, ...`assert enum strictfp var record yield sealed non-sealed
  permits when module open requires exports opens uses provides transitive to with`.split(/\s+/)];

// What the browser's PRE holds: the HTML parser drops the line end right
// after <PRE> and turns CR LF and a lone CR into LF.
function ExpectedPreText(lines) {
  return lines.map((line) => line.replace(/\r/g, '\n') + '\n').join('');
}

function FirstDifference(expected, actual) {
  const want = expected.split('\n');
  const got = actual.split('\n');
  for (let i = 0; i < Math.max(want.length, got.length); i++) {
    if (want[i] !== got[i]) {
      return `line ${i + 1}: want ${JSON.stringify(want[i])}, got ${JSON.stringify(got[i])}`;
    }
  }
  return 'texts differ';
}

function RunJavapage(javapage, sourcePath, background, syntax, outFile) {
  const args = syntax === 'modern' ? ['--syntax=modern', sourcePath] : [sourcePath];
  if (background !== undefined) args.push(background);
  const run = spawnSync(javapage, args, { maxBuffer: 256 << 20 });
  if (run.error) throw run.error;
  if (run.status !== 0 || run.stderr.length) {
    throw new Error(`javapage ${sourcePath}: status ${run.status}, stderr ${JSON.stringify(String(run.stderr))}`);
  }
  fs.writeFileSync(outFile, run.stdout);
}

// Runs in the page: the frame, the PRE text and each FONT element's kind and
// computed colour, summarised so that big pages stay cheap to hand back.
// By the modern rules keywords have their exact case, annotations have a
// colour, and a block comment or text block is a font per line: a font that
// opens one without closing it makes the next font its continuation.
function ReadPage({ keywords, colours, modern }) {
  const keywordSet = new Set(keywords);
  const KindOf = (text) => {
    if (text.startsWith('//') || text.startsWith('/*')) return 'comment';
    if (text.startsWith('"') || text.startsWith("'")) return 'literal';
    if (modern ? /^\.?[0-9]/.test(text) : /^[0-9]/.test(text)) return 'number';
    if (text === '#') return 'hash';
    if (keywordSet.has(modern ? text : text.toLowerCase())) return 'keyword';
    if (text.length === 1 && '!%&()*+,-:;<=>[]^{|}/'.includes(text)) return 'operator';
    if (modern && text.startsWith('@')) return 'annotation';
    return 'unknown';
  };
  // The kind the next font continues, or null.
  const StillOpen = (kind, text, continuing) => {
    if (!modern) return null;
    if (kind === 'comment' && (continuing ? !text.endsWith('*/') : text.startsWith('/*') && text.indexOf('*/', 2) < 0)) return kind;
    if (kind === 'literal' && (continuing ? !text.endsWith('"""') : text.startsWith('"""') && text.indexOf('"""', 3) < 0)) return kind;
    return null;
  };
  const pres = document.querySelectorAll('pre');
  const pre = pres[0];
  const counts = {};
  const wrong = [];
  let open = null;
  for (const font of pre ? pre.querySelectorAll('font') : []) {
    const text = font.textContent;
    const kind = open ?? KindOf(text);
    open = StillOpen(kind, text, open !== null);
    const colour = getComputedStyle(font).color;
    counts[kind] = (counts[kind] || 0) + 1;
    if (colour !== colours[kind] && wrong.length < 10) {
      wrong.push({ kind, text: text.slice(0, 60), colour, attribute: font.getAttribute('color') });
    }
  }

  const h1 = document.querySelector('center > h1');
  const hr = document.querySelector('hr');
  const script = document.querySelector('script');
  const written = script && script.nextSibling;
  let modified = null;
  if (written && written.nodeType === Node.TEXT_NODE && h1 && hr) {
    const range = document.createRange();
    range.selectNodeContents(written);
    const box = range.getBoundingClientRect();
    modified = {
      text: written.textContent,
      belowHeading: box.top >= h1.getBoundingClientRect().bottom,
      aboveRule: box.bottom <= hr.getBoundingClientRect().top,
    };
  }
  return {
    charset: document.characterSet,
    title: document.title,
    heading: h1 ? h1.textContent : null,
    preCount: pres.length,
    preText: pre ? pre.textContent : null,
    counts,
    wrong,
    modified,
    background: document.body.getAttribute('background'),
    bodyHandlers: [...document.body.attributes].map((a) => a.name).filter((n) => n.startsWith('on')),
    images: document.querySelectorAll('img').length,
    scripts: document.scripts.length,
  };
}

// Runs in the page: scrolls the first PRE line that starts with `lineText`
// to the top of the window; false when there is none.
function ScrollToLine(lineText) {
  const pre = document.querySelector('pre');
  const start = pre ? pre.textContent.indexOf('\n' + lineText) + 1 : 0;
  if (start <= 0) return false;
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  for (let node, offset = 0; (node = walker.nextNode()); offset += node.length) {
    if (start < offset + node.length) {
      const range = document.createRange();
      range.setStart(node, start - offset);
      range.setEnd(node, start - offset + 1);
      window.scrollTo(0, range.getBoundingClientRect().top + window.scrollY - 8);
      return true;
    }
  }
  return false;
}

async function CheckPage(context, item, failures) {
  const page = await context.newPage();
  const dialogs = [];
  const pageErrors = [];
  page.on('dialog', (dialog) => {
    dialogs.push(dialog.message());
    dialog.dismiss().catch(() => {});
  });
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  await page.goto(pathToFileURL(item.html).href);
  const modern = item.syntax === 'modern';
  const seen = await page.evaluate(ReadPage, { keywords: modern ? MODERN_KEYWORDS : KEYWORDS, colours: COLOURS, modern });
  await page.close();

  const problems = [];
  const Expect = (ok, message) => ok || problems.push(message);
  const bytes = fs.readFileSync(item.source);
  if (item.encoding) Expect(seen.charset === item.encoding, `decoded as ${seen.charset}, want ${item.encoding}`);
  const expectedText = ExpectedPreText(SourceLines(bytes, seen.charset));
  Expect(seen.preCount === 1, `${seen.preCount} PRE blocks`);
  Expect(seen.preText === expectedText, `PRE text differs from the source (${seen.charset}): ${FirstDifference(expectedText, seen.preText ?? '')}`);
  for (const kind of item.kinds) Expect(seen.counts[kind] > 0, `no ${kind} coloured`);
  Expect(!seen.counts.unknown, `${seen.counts.unknown} FONT elements of no known kind`);
  for (const w of seen.wrong) Expect(false, `${w.kind} ${JSON.stringify(w.text)} is ${w.colour} (COLOR=${w.attribute}), want ${COLOURS[w.kind]}`);
  const name = path.basename(item.source);
  Expect(seen.title === name, `title ${JSON.stringify(seen.title)}, want ${JSON.stringify(name)}`);
  Expect(seen.heading === name, `heading ${JSON.stringify(seen.heading)}, want ${JSON.stringify(name)}`);
  Expect(seen.modified && /^Modified: \d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d\s*$/.test(seen.modified.text),
    `no "Modified: <date>" after the script: ${JSON.stringify(seen.modified)}`);
  Expect(seen.modified && seen.modified.belowHeading && seen.modified.aboveRule,
    `"Modified: " is not between the heading and the rule: ${JSON.stringify(seen.modified)}`);
  Expect(seen.background === (item.background ?? null), `background ${JSON.stringify(seen.background)}, want ${JSON.stringify(item.background ?? null)}`);
  Expect(seen.bodyHandlers.length === 0, `BODY has handlers ${seen.bodyHandlers}`);
  Expect(seen.images === 0, `${seen.images} IMG elements`);
  Expect(seen.scripts === 1, `${seen.scripts} SCRIPT elements`);
  Expect(dialogs.length === 0, `script ran: dialogs ${JSON.stringify(dialogs)}`);
  Expect(pageErrors.length === 0, `page errors ${JSON.stringify(pageErrors)}`);

  const counts = (modern ? [...CODE_KINDS, 'annotation'] : CODE_KINDS).map((k) => `${k} ${seen.counts[k] || 0}`).join(', ');
  console.log(`${problems.length ? 'FAIL' : 'ok  '} ${item.label} (${expectedText.length} chars, ${seen.charset}; ${counts})`);
  for (const p of problems) console.log(`     ${p}`);
  if (problems.length) failures.push(item.label);
}

async function Main() {
  const args = ParseArgs(process.argv.slice(2), USAGE);
  const javapage = path.resolve(args.javapage);
  const shotSyntax = args['screenshot-syntax'] ?? 'classic';
  if (!SYNTAXES.includes(shotSyntax)) throw new Error(`--screenshot-syntax must be classic or modern; usage: ${USAGE}`);
  const shotEntry = args['screenshot-file'] ?? SCREENSHOT_FILE;
  const shotLine = args['screenshot-line'] ?? (shotEntry === SCREENSHOT_FILE ? SCREENSHOT_LINE : null);
  const browser = await FindChromium(HERE);

  const work = args.work ? path.resolve(args.work) : fs.mkdtempSync(path.join(os.tmpdir(), 'javapage-browser-'));
  fs.rmSync(work, { recursive: true, force: true });
  const dirs = Object.fromEntries(['sources', 'hostile', 'pages', 'profile'].map((d) => [d, path.join(work, d)]));
  for (const dir of Object.values(dirs)) fs.mkdirSync(dir, { recursive: true });

  const fixture = (name) => path.join(HERE, 'fixtures', name);
  const items = [
    { label: 'fixture Spans.java', source: fixture('Spans.java'), kinds: [...CODE_KINDS, 'hash'], background: 'paper.gif' },
    { label: 'fixture HighBytes.java', source: fixture('HighBytes.java'), kinds: CODE_KINDS, encoding: 'windows-1252' },
    { label: 'fixture Utf8.java', source: fixture('Utf8.java'), kinds: ['keyword', 'literal', 'comment', 'operator'] },
    { label: 'fixture LineEnds.java', source: fixture('LineEnds.java'), kinds: ['keyword', 'number', 'operator'] },
    { label: 'example Hello.java', source: path.join(REPO, 'examples', 'Hello.java'), kinds: CODE_KINDS },
  ];
  const hostile = path.join(dirs.hostile, HOSTILE_NAME);
  fs.copyFileSync(path.join(REPO, 'examples', 'Hello.java'), hostile);
  items.push({ label: 'hostile file name and background', source: hostile, kinds: CODE_KINDS, background: HOSTILE_BACKGROUND });

  const jdkMissing = [];
  let screenshotSource = null;
  for (const entry of new Set([...JDK_FILES, shotEntry])) {
    const file = fs.existsSync(JDK_SOURCES) ? ExtractJdkFile(entry, path.join(dirs.sources, path.basename(entry))) : null;
    if (!file) {
      jdkMissing.push(entry);
      continue;
    }
    items.push({ label: `JDK ${entry}`, source: file, kinds: CODE_KINDS });
    if (entry !== shotEntry) continue;
    screenshotSource = file;
    items.push({ label: `JDK ${entry} (modern)`, source: file, kinds: CODE_KINDS, syntax: 'modern' });
  }
  ReportJdkMissing(jdkMissing);
  if (args['screenshot-file'] && !screenshotSource) throw new Error(`screenshot: ${shotEntry} is not in ${JDK_SOURCES}`);

  items.forEach((item, i) => {
    item.html = path.join(dirs.pages, `page-${i}.html`);
    RunJavapage(javapage, item.source, item.background, item.syntax, item.html);
  });

  const context = await LaunchChromium(browser, dirs.profile);
  const failures = [];
  try {
    for (const item of items) await CheckPage(context, item, failures);
    const shotItem = items.find((item) => item.source === screenshotSource && (item.syntax ?? 'classic') === shotSyntax) ??
      items.find((item) => item.label.startsWith('example'));
    const shotFile = args.screenshot ? path.resolve(args.screenshot) : path.join(work, 'screenshot.png');
    const page = await context.newPage();
    await page.setViewportSize({ width: 800, height: 560 });
    await page.goto(pathToFileURL(shotItem.html).href);
    if (shotItem.source === screenshotSource && shotLine !== null && !(await page.evaluate(ScrollToLine, shotLine))) {
      throw new Error(`screenshot: no line of ${shotEntry} begins with ${JSON.stringify(shotLine)}`);
    }
    await page.screenshot({ path: shotFile });
    await page.close();
    console.log(`screenshot of ${path.basename(shotItem.source)} (${shotItem.syntax ?? 'classic'}): ${shotFile}`);
  } finally {
    await context.close();
  }
  if (failures.length) {
    console.log(`FAILED: ${failures.length} of ${items.length} pages`);
    process.exit(1);
  }
  console.log(`PASSED: ${items.length} pages`);
}

Main().catch((error) => {
  console.error(error);
  process.exit(1);
});
