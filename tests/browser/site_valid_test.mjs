// The Nu Html Checker on site-format output: every page, index and
// types.html of the fixture tree (a BOM, Latin-1 and control bytes,
// hostile and non-UTF-8 names, 300,000-character lines; read as each
// source's bytes tell and with --charset=iso-8859-1) and of the JDK's
// java.util and java.util.logging, the stylesheet, and standalone pages
// (`--format=site`, stylesheet and script inline) of the hard sources must
// show no error. Each page must also be valid UTF-8 on its own.
//
// Usage: node site_valid_test.mjs --javapage PATH [--work DIR]
// Exit status: 0 passed, 1 failed, 77 skipped (the reason is printed;
// JAVAPAGE_NO_SKIP=1 turns a skip into a failure).

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { ParseArgs, RunVnu, VnuJar } from './harness.mjs';
import { ExtractJdk, FilesBelow, MakeFixtureTree, Publish, UTF8_SOURCE, WIDE_SOURCE } from './site_fixture.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const REPO = path.resolve(HERE, '../..');
const USAGE = 'site_valid_test.mjs --javapage PATH [--work DIR]';
const SINGLE_SOURCES = [UTF8_SOURCE, 'enc/Latin1.java', 'enc/Controls.java', WIDE_SOURCE];
const JDK_PATTERNS = ['java.base/java/util/*', 'java.logging/java/util/logging/*'];

const utf8 = new TextDecoder('utf-8', { fatal: true });
function IsUtf8(bytes) {
  try {
    utf8.decode(bytes);
    return true;
  } catch {
    return false;
  }
}

async function Main() {
  const args = ParseArgs(process.argv.slice(2), USAGE);
  const javapage = path.resolve(args.javapage);
  VnuJar(HERE);  // a skip, before any work, when the checker is not installed
  const work = args.work ? path.resolve(args.work) : fs.mkdtempSync(path.join(os.tmpdir(), 'javapage-valid-'));
  fs.rmSync(work, { recursive: true, force: true });
  const problems = [];

  const fixtureSrc = path.join(work, 'fixture', 'src');
  MakeFixtureTree(REPO, fixtureSrc);
  const trees = [path.join(work, 'fixture', 'site'), path.join(work, 'fixture', 'latin1'),
    path.join(work, 'fixture', 'utf8')];
  Publish(javapage, [`--out-dir=${trees[0]}`, fixtureSrc]);
  // Every source read as one charset says, UTF-8 ones too.
  Publish(javapage, ['--charset=iso-8859-1', `--out-dir=${trees[1]}`, fixtureSrc]);
  // And as UTF-8, the Latin-1 sources too: their bytes of no character show as U+FFFD.
  Publish(javapage, ['--charset=utf-8', `--out-dir=${trees[2]}`, fixtureSrc]);
  const jdkSrc = path.join(work, 'jdk', 'src');
  if (ExtractJdk(JDK_PATTERNS, jdkSrc)) {
    trees.push(path.join(work, 'jdk', 'site'));
    Publish(javapage, [`--out-dir=${trees.at(-1)}`, jdkSrc]);
  }

  const files = [];
  for (const tree of trees) {
    for (const required of ['index.html', 'types.html', 'javapage.css', 'javapage.js']) {
      if (!fs.existsSync(path.join(tree, required))) problems.push(`${tree}: no ${required}`);
    }
    files.push(...FilesBelow(tree).filter((file) => /\.(html|css)$/.test(file.toString())));
  }
  const single = path.join(work, 'single');
  fs.mkdirSync(single);
  for (const source of SINGLE_SOURCES) {
    const file = path.join(single, `${path.basename(source)}.html`);
    fs.writeFileSync(file, Publish(javapage, ['--format=site', path.join(fixtureSrc, source)]));
    files.push(Buffer.from(file));
  }

  // The checker takes names as text: a page whose name is not UTF-8 is
  // checked under a name that is.
  const aliases = path.join(work, 'aliases');
  fs.mkdirSync(aliases);
  const checked = [];
  for (const file of files) {
    const bytes = fs.readFileSync(file);
    let name = file.toString();
    if (!IsUtf8(file)) {
      name = path.join(aliases, `${checked.length}.html`);
      fs.copyFileSync(file, name);
      console.log(`${name} is ${file.toString('latin1')}`);
    }
    if (!IsUtf8(bytes)) problems.push(`${file.toString('latin1')}: not valid UTF-8`);
    checked.push(name);
  }
  console.log(`checking ${checked.length} files with the Nu Html Checker`);
  for (const error of RunVnu(HERE, checked)) problems.push(error);

  for (const problem of problems) console.log(`FAIL ${problem}`);
  if (problems.length) {
    console.log(`FAILED: ${problems.length} problems`);
    process.exit(1);
  }
  console.log(`PASSED: ${checked.length} pages, indexes and stylesheets without an error`);
}

Main().catch((error) => {
  console.error(error);
  process.exit(1);
});
