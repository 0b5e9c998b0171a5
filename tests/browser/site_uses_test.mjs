// A linked tree's uses pages in headless Chromium, from file://, as a reader
// meets them.
//
// `javapage --out-dir=DIR SRC` over a type used on a few lines (its page
// shows them) and one used on more lines than a page shows (its page lists
// the files with their counts, the lines come on parts). At 400 and 960 px
// wide every file heading stays within the page's margins; the used name is
// marked (mark.use) and the line coloured. A reader opens a file's lines
// from the list and follows a use to its line, with the mouse and with
// Enter: each lands on the part's heading of that file, then on the line of
// the source's page. The Nu Html Checker finds no error in the uses pages
// and the indexes (with their summaries and the top's packages), and
// axe-core no violation, in light and dark. A member's declaration leads to
// its section of its type's uses page (an overload to its own), and the
// section's use to its line, with the mouse and with Enter. A method that
// implements an interface's method has a note on its line that leads to
// that method's line; the interface method's section lists it and leads
// back; the note adds nothing to the code's text.
//
// Usage: node site_uses_test.mjs --javapage PATH [--work DIR]
// Exit status and skips as browser_test.mjs.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { FindChromium, LaunchBrowser, ParseArgs, Report, RunAxe, RunVnu, VnuJar } from './harness.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const USAGE = 'site_uses_test.mjs --javapage PATH [--work DIR]';

function MakeFixture(src) {
  const files = {
    'p/Few.java': 'package p;\n/** Used on a few lines. */\npublic class Few {}\n',
    'p/Many.java': 'package p;\npublic class Many {}\n',
    'p/package-info.java': '/** The package of the uses. */\npackage p;\n',
    // Members: overloads of a constructor and of a method, each with uses.
    'p/Counter.java': [
      'package p;',
      'public class Counter {',
      '  int count;',
      '  Counter() { this(0); }',
      '  Counter(int start) { count = start; }',
      '  void add() { count++; }',
      '  void add(int n) { count += n; }',
      '  void twice() {',
      '    add();',
      '    add(2);',
      '  }',
      '}',
      '',
    ].join('\n'),
    // An interface's method, implemented and its implementation overridden.
    'p/Shape.java': 'package p;\npublic interface Shape {\n  double area();\n}\n',
    'p/Square.java': 'package p;\npublic class Square implements Shape {\n  public double area() { return 1; }\n}\n',
    'p/Cube.java': 'package p;\nclass Cube extends Square {\n  @Override\n  public double area() { return 6; }\n}\n',
    // A long path: its heading must wrap, not run off a narrow page.
    'p/a/very/long/folder/name/that/goes/on/and/on/WithAVeryLongNameIndeed.java':
      'package p;\nclass WithAVeryLongNameIndeed {\n  Few few; // a Few\n  String s = "Few";\n}\n',
  };
  for (const [name, count] of [['Big', 1500], ['Small', 30]]) {
    let text = `package p;\nclass ${name} {\n  Few few;\n`;
    for (let i = 0; i < count; i++) text += `  Many m${i} = (Many) null;\n`;
    files[`p/${name}.java`] = text + '}\n';
  }
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(src, name)), { recursive: true });
    fs.writeFileSync(path.join(src, name), text);
  }
}

// Runs in a page: the file headings that reach out of the page's content
// box, or sit on its edge.
function HeadingsOutside() {
  const width = document.documentElement.clientWidth;
  return [...document.querySelectorAll('main h2')]
    .map((h) => ({ text: h.textContent, rect: h.getBoundingClientRect() }))
    .filter(({ rect }) => rect.left < 8 || rect.right > width - 8)
    .map(({ text, rect }) => `${text}: ${rect.left.toFixed(0)}..${rect.right.toFixed(0)} of ${width}`);
}

async function Main() {
  const args = ParseArgs(process.argv.slice(2), USAGE);
  const javapage = path.resolve(args.javapage);
  const found = await FindChromium(HERE);
  VnuJar(HERE);
  const work = args.work ? path.resolve(args.work) : fs.mkdtempSync(path.join(os.tmpdir(), 'javapage-uses-'));
  fs.rmSync(work, { recursive: true, force: true });
  const src = path.join(work, 'src');
  const dir = path.join(work, 'site');
  MakeFixture(src);
  const run = spawnSync(javapage, [`--out-dir=${dir}`, src], { encoding: 'utf8' });
  if (run.error) throw run.error;
  if (run.status !== 0 || run.stderr) {
    console.log(`FAILED: status ${run.status}, stderr ${JSON.stringify(run.stderr)}`);
    process.exit(1);
  }
  const Url = (file) => pathToFileURL(path.join(dir, file)).href;
  const problems = [];
  const browser = await LaunchBrowser(found);
  try {
    const targets = ['uses/p.Few.html', 'uses/p.Many.html', 'uses/p.Many.1.html', 'uses/p.Many.2.html', 'uses/p.Counter.html', 'uses/p.Shape.html', 'uses/p.Square.html', 'p/Square.java.html', 'p/Cube.java.html'];
    for (const target of targets) {
      if (!fs.existsSync(path.join(dir, target))) problems.push(`no ${target}`);
    }
    for (const width of [400, 960]) {
      const context = await browser.newContext({ viewport: { width, height: 720 } });
      const page = await context.newPage();
      for (const target of targets) {
        await page.goto(Url(target));
        for (const outside of await page.evaluate(HeadingsOutside)) problems.push(`${target} at ${width} px: ${outside}`);
      }
      await context.close();
    }

    const context = await browser.newContext({ viewport: { width: 960, height: 720 } });
    const page = await context.newPage();
    await page.goto(Url('uses/p.Few.html'));
    // The name marked in its line, the rest coloured; not the word in a comment or string.
    const marks = await page.evaluate(() => [...document.querySelectorAll('ul.uses mark.use')].map((m) => m.textContent));
    if (marks.length !== 3 || marks.some((m) => m !== 'Few')) problems.push(`p.Few's marks: ${JSON.stringify(marks)}`);
    const background = await page.evaluate(() => getComputedStyle(document.querySelector('mark.use')).backgroundColor);
    if (background === 'rgba(0, 0, 0, 0)') problems.push('the used name has no background of its own');
    const coloured = await page.evaluate(() => [...document.querySelectorAll('ul.uses .c')].map((c) => c.textContent));
    if (JSON.stringify(coloured) !== '["// a Few"]') problems.push(`comments coloured in p.Few's lines: ${JSON.stringify(coloured)}`);

    // From the list of files to a file's lines, then to a use's line: with
    // the mouse and with Enter.
    for (const how of ['mouse', 'Enter']) {
      await page.goto(Url('uses/p.Many.html'));
      const follow = async (locator) => {
        if (how === 'mouse') {
          await Promise.all([page.waitForNavigation(), locator.click()]);
        } else {
          await locator.focus();
          await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
        }
      };
      const rows = await page.evaluate(() => [...document.querySelectorAll('ul.files > li')].map((li) => li.textContent.trim()));
      if (JSON.stringify(rows) !== JSON.stringify(['p/Big.java 3,000 uses', 'p/Small.java 60 uses'])) problems.push(`p.Many lists ${JSON.stringify(rows)}`);
      await follow(page.locator('ul.files a', { hasText: 'p/Small.java' }));
      const heading = await page.evaluate(() => ({ file: location.pathname.replace(/^.*\//, ''), target: document.querySelector(':target')?.textContent }));
      if (heading.file !== 'p.Many.2.html' || heading.target !== 'p/Small.java 60 uses') problems.push(`${how}: p/Small.java's row lands on ${JSON.stringify(heading)}`);
      const use = page.locator('h2:target + ul.uses > li').nth(4).locator('a').first();
      const number = await use.textContent();
      await follow(use);
      // The line aimed at is the marked one, and the one its number names in the code.
      const landed = await page.evaluate((n) => ({
        file: location.pathname.replace(/^.*\//, ''),
        line: document.querySelector(':target')?.id,
        text: document.querySelector('pre.code').textContent.split('\n')[n - 1],
      }), Number(number));
      if (landed.file !== 'Small.java.html' || landed.line !== `L${number}` || !landed.text.includes('Many m4 ')) problems.push(`${how}: use ${number} lands on ${JSON.stringify(landed)}`);
    }

    // From a member's declaration to its section, then to its use's line.
    for (const how of ['mouse', 'Enter']) {
      const follow = async (locator) => {
        if (how === 'mouse') {
          await Promise.all([page.waitForNavigation(), locator.click()]);
        } else {
          await locator.focus();
          await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
        }
      };
      for (const [line, anchor, heading, useLine] of [
        [7, 'm-add-2', 'method add 1 use on 1 line', 10],
        [6, 'm-add', 'method add 1 use on 1 line', 9],
        [5, 'm-Counter-2', 'constructor Counter 1 use on 1 line', 4],
        [3, 'm-count', 'field count 3 uses on 3 lines', 5],
      ]) {
        await page.goto(Url('p/Counter.java.html'));
        // The declaration's link, on its line.
        const declaration = page.locator(`pre.code a[href="../uses/p.Counter.html#${anchor}"]`);
        const onLine = await declaration.evaluateAll((links, n) => links.map((a) =>
          Math.abs(a.getBoundingClientRect().top - document.getElementById(`L${n}`).getBoundingClientRect().top) < 2), line);
        if (JSON.stringify(onLine) !== '[true]') {
          problems.push(`line ${line}'s declaration links to ${anchor}: ${JSON.stringify(onLine)}`);
          continue;
        }
        await follow(declaration);
        const landed = await page.evaluate(() => ({
          file: location.pathname.replace(/^.*\//, ''),
          id: document.querySelector(':target')?.id,
          heading: document.querySelector(':target')?.textContent,
        }));
        if (landed.file !== 'p.Counter.html' || landed.id !== anchor || landed.heading !== heading) {
          problems.push(`${how}: the declaration on line ${line} lands on ${JSON.stringify(landed)}`);
          continue;
        }
        const use = page.locator(`section:has(> h2:target) ul.uses > li`).first().locator('a').first();
        await follow(use);
        const there = await page.evaluate(() => ({ file: location.pathname.replace(/^.*\//, ''), line: document.querySelector(':target')?.id }));
        if (there.file !== 'Counter.java.html' || there.line !== `L${useLine}`) problems.push(`${how}: ${anchor}'s first use lands on ${JSON.stringify(there)}`);
      }
    }

    // From an overrider's note to the method it overrides, and from that
    // method's section to its overriders.
    for (const how of ['mouse', 'Enter']) {
      const follow = async (locator) => {
        if (how === 'mouse') {
          await Promise.all([page.waitForNavigation(), locator.click()]);
        } else {
          await locator.focus();
          await Promise.all([page.waitForNavigation(), page.keyboard.press('Enter')]);
        }
      };
      for (const [file, line, name, target, targetLine] of [
        ['Square.java.html', 3, 'overrides Shape.area', 'Shape.java.html', 3],
        ['Cube.java.html', 4, 'overrides Square.area', 'Square.java.html', 3],
      ]) {
        await page.goto(Url(`p/${file}`));
        const note = page.locator(`pre.code a.ov[aria-label="${name}"]`);
        const seen = await note.evaluateAll((notes, n) => notes.map((a) => ({
          onLine: Math.abs(a.getBoundingClientRect().top - document.getElementById(`L${n}`).getBoundingClientRect().top) < 2,
          drawn: getComputedStyle(a, '::after').content.includes('overrides'),
          text: a.textContent,
        })), line);
        if (JSON.stringify(seen) !== '[{"onLine":true,"drawn":true,"text":""}]') {
          problems.push(`${file}: the note ${name} on line ${line}: ${JSON.stringify(seen)}`);
          continue;
        }
        const code = await page.evaluate(() => document.querySelector('pre.code').textContent);
        if (code.includes('overrides')) problems.push(`${file}: the note is in the code's text`);
        await follow(note);
        const landed = await page.evaluate(() => ({ file: location.pathname.replace(/^.*\//, ''), line: document.querySelector(':target')?.id }));
        if (landed.file !== target || landed.line !== `L${targetLine}`) problems.push(`${how}: ${file}'s note lands on ${JSON.stringify(landed)}`);
      }
      for (const [uses, overriders, back, backLine] of [
        ['p.Shape.html', ['p.Square.area'], 'Square.java.html', 3],
        ['p.Square.html', ['p.Cube.area'], 'Cube.java.html', 4],
      ]) {
        await page.goto(`${Url(`uses/${uses}`)}#m-area`);
        const links = page.locator('section:has(> h2#m-area) p.ov-by a');
        const names = await links.allTextContents();
        if (JSON.stringify(names) !== JSON.stringify(overriders)) problems.push(`${uses}: area's overriders ${JSON.stringify(names)}`);
        if (names.length === 0) continue;
        await follow(links.first());
        const there = await page.evaluate(() => ({ file: location.pathname.replace(/^.*\//, ''), line: document.querySelector(':target')?.id }));
        if (there.file !== back || there.line !== `L${backLine}`) problems.push(`${how}: ${uses}'s overrider lands on ${JSON.stringify(there)}`);
      }
    }
    await context.close();

    for (const colorScheme of ['light', 'dark']) {
      const schemed = await browser.newContext({ colorScheme });
      const checked = await schemed.newPage();
      for (const target of [...targets, 'index.html', 'p/index.html']) {
        await checked.goto(Url(target));
        for (const violation of await RunAxe(HERE, checked)) problems.push(`axe, ${colorScheme}, ${target}: ${violation}`);
      }
      await schemed.close();
    }
    // The indexes with their summaries and the top's packages.
    const top = fs.readFileSync(path.join(dir, 'index.html'), 'utf8');
    if (!top.includes('<td class=about>The package of the uses.</td>')) problems.push('the top index shows no summary of p');
    for (const error of RunVnu(HERE, [...targets, 'index.html', 'p/index.html'].map((target) => path.join(dir, target)))) problems.push(error);
  } finally {
    await browser.close();
  }
  Report(problems, 'uses headings within the margins at 400 px, names marked, files, uses and members\' declarations and override notes followed by mouse and Enter, vnu and axe clean');
}

Main().catch((error) => {
  console.log(`FAILED: ${error.stack || error}`);
  process.exit(1);
});
