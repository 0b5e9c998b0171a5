// What the browser tests share: their skips, their arguments, Chromium,
// the JDK's sources and the decoding of bytes as the browser does it.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

export const JDK_SOURCES = '/usr/lib/jvm/openjdk-17/lib/src.zip';
export const SKIP = 77;

// Exit status 77 tells CTest the test was skipped; JAVAPAGE_NO_SKIP=1 (CI,
// where it must run) turns a skip into a failure.
export function Skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  if (process.env.JAVAPAGE_NO_SKIP === '1') {
    console.log('JAVAPAGE_NO_SKIP=1: a skip is a failure here');
    process.exit(1);
  }
  process.exit(SKIP);
}

// "--name value" pairs; --javapage is required.
export function ParseArgs(argv, usage) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || i + 1 >= argv.length) throw new Error(`bad argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  if (!args.javapage) throw new Error(`usage: ${usage}`);
  return args;
}

function FindOnPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir || '.', name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        if (fs.statSync(candidate).isFile()) return candidate;
      } catch {}
    }
  }
  return null;
}

// Chromium (CHROMIUM, else from PATH) and playwright-core, or a skip.
export async function FindChromium(here) {
  const executablePath = process.env.CHROMIUM || FindOnPath(['chromium', 'chromium-browser', 'google-chrome', 'google-chrome-stable']);
  if (!executablePath) Skip('Chromium not found on PATH (Debian package chromium) and CHROMIUM is not set');
  try {
    const { chromium } = await import('playwright-core');
    return { chromium, executablePath };
  } catch (error) {
    Skip(`playwright-core is not installed: run "npm ci" in ${here} (${error.code || error.message})`);
  }
}

function ChromiumFlags(executablePath) {
  const flags = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-quic'];
  if (process.getuid?.() === 0) flags.push('--no-sandbox');
  console.log(`chromium: ${executablePath} ${flags.join(' ')}`);
  return flags;
}

// Headless Chromium with its own profile folder, no network of its own.
export async function LaunchChromium({ chromium, executablePath }, profile) {
  const flags = ChromiumFlags(executablePath);
  return chromium.launchPersistentContext(profile, {
    executablePath,
    headless: true,
    args: flags,
    viewport: { width: 960, height: 720 },
  });
}

// Headless Chromium without a profile, for contexts of their own
// (browser.newContext: script off, a colour scheme, permissions).
export async function LaunchBrowser({ chromium, executablePath }) {
  return chromium.launch({ executablePath, headless: true, args: ChromiumFlags(executablePath) });
}

// Writes the JDK source `entry` of src.zip to `file`; null when it is not there.
export function ExtractJdkFile(entry, file) {
  const unzip = spawnSync('unzip', ['-p', JDK_SOURCES, entry], { maxBuffer: 64 << 20 });
  if (unzip.error || unzip.status !== 0 || !unzip.stdout.length) return null;
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, unzip.stdout);
  return file;
}

// Says which JDK sources were missing; under JAVAPAGE_NO_SKIP=1 that fails.
export function ReportJdkMissing(missing) {
  if (!missing.length) return;
  console.log(`note: ${missing.length} JDK sources not found in ${JDK_SOURCES} (Debian package openjdk-17-source, and unzip)`);
  if (process.env.JAVAPAGE_NO_SKIP === '1') {
    console.log('JAVAPAGE_NO_SKIP=1: the JDK sources must be there');
    process.exit(1);
  }
}

// windows-1252 as browsers decode it (WHATWG): 0x80 to 0x9F below, every
// other byte is its own code point. Node 20's TextDecoder gets this range
// wrong (it decodes as ISO-8859-1), so the table is spelt out here.
const WINDOWS_1252_80_9F = [
  0x20ac, 0x81, 0x201a, 0x192, 0x201e, 0x2026, 0x2020, 0x2021, 0x2c6, 0x2030, 0x160, 0x2039, 0x152, 0x8d, 0x17d, 0x8f,
  0x90, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014, 0x2dc, 0x2122, 0x161, 0x203a, 0x153, 0x9d, 0x17e, 0x178,
];

export function Decode(bytes, encoding) {
  if (encoding !== 'windows-1252') return new TextDecoder(encoding).decode(bytes);
  let text = '';
  for (const b of bytes) text += String.fromCharCode(b >= 0x80 && b <= 0x9f ? WINDOWS_1252_80_9F[b - 0x80] : b);
  return text;
}

// The lines a text-mode reader gives: LF or CR LF ends a line, the first
// 0x1A ends the input, a last line without a line end still counts.
export function SourceLines(bytes, encoding) {
  const end = bytes.indexOf(0x1a);
  const text = Decode(end < 0 ? bytes : bytes.subarray(0, end), encoding);
  if (text === '') return [];
  const lines = text.split(/\r?\n/);
  if (text.endsWith('\n')) lines.pop();
  return lines;
}

// The Nu Html Checker's jar (npm vnu-jar), or a skip.
export function VnuJar(here) {
  const jar = path.join(here, 'node_modules', 'vnu-jar', 'build', 'dist', 'vnu.jar');
  if (!fs.existsSync(jar)) Skip(`the Nu Html Checker is not installed: run "npm ci" in ${here}`);
  return jar;
}

// The Nu Html Checker on the JDK's java: the error lines it reports for
// `files` (HTML pages, and stylesheets named *.css), none for valid ones; a
// skip when java or the checker is missing.
export function RunVnu(here, files) {
  const jar = VnuJar(here);
  const errors = [];
  // In batches: one JVM start for many pages, argument lists kept short.
  for (let i = 0; i < files.length; i += 500) {
    const run = spawnSync('java', ['-jar', jar, '--errors-only', '--also-check-css', '--no-langdetect', '--format', 'gnu',
      ...files.slice(i, i + 500)], { maxBuffer: 256 << 20, encoding: 'utf8' });
    if (run.error) Skip(`java not found (Debian package openjdk-17-jre-headless): ${run.error.message}`);
    for (const line of `${run.stdout}${run.stderr}`.split('\n')) if (line.trim()) errors.push(line);
    if (run.status !== 0 && !errors.length) errors.push(`vnu ended with status ${run.status}`);
  }
  return errors;
}

// axe-core's rules run in `page` (loaded already), on the whole document or
// on the element `selector` finds: the violations, each as
// "rule: target (summary)", and the text whose contrast axe could not tell
// (it then passes nothing), as "color-contrast undecided: ...".
export async function RunAxe(here, page, selector = null) {
  const source = fs.readFileSync(path.join(here, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
  await page.evaluate(source);
  const result = await page.evaluate(async (within) => await window.axe.run(within ? document.querySelector(within) : document, { resultTypes: ['violations', 'incomplete'] }), selector);
  const found = [];
  for (const violation of result.violations) {
    for (const node of violation.nodes) found.push(`${violation.id}: ${node.target.join(' ')} (${node.failureSummary?.split('\n')[1]?.trim() ?? violation.help})`);
  }
  for (const undecided of result.incomplete.filter((rule) => rule.id === 'color-contrast')) {
    for (const node of undecided.nodes) found.push(`color-contrast undecided: ${node.target.join(' ')} (${node.any[0]?.message ?? undecided.help})`);
  }
  return found;
}

// The bytes a URL's path names ('%XX' a byte, anything else its UTF-8).
export function PathBytes(pathname) {
  const bytes = [];
  for (let i = 0; i < pathname.length; i++) {
    if (pathname[i] === '%' && /^[0-9A-Fa-f]{2}$/.test(pathname.slice(i + 1, i + 3))) {
      bytes.push(parseInt(pathname.slice(i + 1, i + 3), 16));
      i += 2;
    } else {
      bytes.push(...Buffer.from(pathname[i], 'utf8'));
    }
  }
  return Buffer.from(bytes);
}

// A web server for `root` on 127.0.0.1, which the pages do not know about:
// no character set in its headers, so the pages' own must hold.
export async function Serve(root) {
  const types = { '.html': 'text/html', '.css': 'text/css', '.js': 'text/javascript' };
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, 'http://host').pathname;
    let file = Buffer.concat([Buffer.from(root), PathBytes(pathname)]);
    if (pathname.endsWith('/')) file = Buffer.concat([file, Buffer.from('index.html')]);
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': types[path.extname(file.toString('latin1'))] ?? 'application/octet-stream' });
      response.end(data);
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// Ends a test: each problem on a FAIL line and status 1, else the PASSED
// line saying what held.
export function Report(problems, passed) {
  for (const problem of problems) console.log(`FAIL ${problem}`);
  if (problems.length) {
    console.log(`FAILED: ${problems.length} problems`);
    process.exit(1);
  }
  console.log(`PASSED: ${passed}`);
}
