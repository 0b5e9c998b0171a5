// The trees the site-format tests publish: a small fixture tree whose
// sources and names are hard to show (a BOM, Latin-1 bytes, control bytes,
// hostile file names, lines of 300,000 characters, a chain of single-entry
// folders) and the JDK's java.util as a real project lays it out.

import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { JDK_SOURCES, ReportJdkMissing } from './harness.mjs';

// A UTF-8 source that begins with a byte-order mark: two- three- and
// four-byte sequences, in code, strings and comments.
export const UTF8_SOURCE = 'enc/Utf8Bom.java';
const UTF8_TEXT = '\ufeffpackage enc;\n\n' +
  '/** Caf\u00e9 \u2014 \u00ab\u00a0guillemets\u00a0\u00bb, \u65e5\u672c\u8a9e, \ud83d\ude00. */\n' +
  'public class Utf8Bom {\n' +
  '\tString na\u00efve = "\u00fcber \u2192 \u03bb \ud834\udd1e";\n' +
  '\tchar euro = \'\u20ac\';\n' +
  '\t// A tab\tinside, & < > " \' and trailing blanks   \n' +
  '\tint \u00e7a = 1;\n' +
  '}\n';

// Latin-1 and windows-1252 bytes, which are not UTF-8: é, curly quotes, the
// euro sign, and 0x81, which windows-1252 leaves undefined.
const LATIN1_BYTES = Buffer.concat([
  Buffer.from('package enc;\n\n// Caf'), Buffer.from([0xe9]), Buffer.from(' cr'), Buffer.from([0xe8]), Buffer.from('me\n'),
  Buffer.from('class Latin1 {\n  String s = "'), Buffer.from([0x93, 0x80, 0x94, 0x81, 0x8d, 0x9d, 0xa0, 0xff]), Buffer.from('";\n'),
  Buffer.from('  class Caf'), Buffer.from([0xe9]), Buffer.from(' {}\n}\n'), // a type's name, for types.html
]);

// Every control byte HTML forbids in text (C0 but tab, LF, CR and form
// feed; DEL), in code, a string and a comment, and a UTF-8 C1 control.
function ControlBytes() {
  const c0 = [];
  for (let b = 0; b < 0x20; b++) if (![0x09, 0x0a, 0x0d, 0x0c, 0x1a].includes(b)) c0.push(b);
  return Buffer.concat([
    Buffer.from('package enc;\nclass Controls {\n  String s = "'), Buffer.from(c0), Buffer.from([0x7f]), Buffer.from('";\n'),
    Buffer.from('  // bell \x07, escape \x1b[31m, form feed \x0c, DEL \x7f\n'),
    Buffer.from('  int \x00x = 1;\x0b\n'),
    Buffer.from('  String c1 = "\u0085\u009f";\n}\n', 'utf8'),
  ]);
}

// A source with lines of 300,000 characters, with many tokens on each.
export const WIDE_SOURCE = 'wide/Wide.java';
export const WIDE_LINE = 3;
export const WIDE_LENGTH = 300000;
function WideText() {
  const piece = 'x = x + 1; /* c */ s = "str"; ';
  const tokens = piece.repeat(Math.ceil(WIDE_LENGTH / piece.length)).slice(0, WIDE_LENGTH - 2);
  const literal = `"${'w'.repeat(WIDE_LENGTH - 2)}"`;
  return `class Wide {\n  void f() { int x = 0; String s;\n${tokens}//\n${literal.slice(0, -1)};\n  }\n}\n`;
}

// A source of NUMBERED_LINES lines, each saying its number, with member types.
export const NUMBERED_SOURCE = 'main/java/org/example/app/Numbered.java';
export const NUMBERED_LINES = 300;
// A source whose type names link to lines of NUMBERED_SOURCE, and whose
// method call links to the method's line 4, and whose field and doc comment
// link to NUMBERED_SOURCE's field on its line 8.
export const USER_SOURCE = 'main/java/org/example/app/Shapes.java';
const USER_TEXT = 'package org.example.app;\n\nclass Shapes {\n  int count() { return 1; }\n' +
  '  Numbered.Shape unit = new Numbered.Circle(count());\n' +
  '  /** As {@link Numbered#line8} holds it. */\n  int eight = new Numbered().line8;\n}\n';
function NumberedText() {
  let text = 'package org.example.app;\n\npublic class Numbered {\n  interface Shape { double area(); }\n' +
    '  record Circle(double r) implements Shape { public double area() { return Math.PI * r * r; } }\n' +
    '  enum Colour { RED, GREEN }\n';
  // Every kind of token, on lines that say their number.
  const kinds = [
    (i) => `  int line${i} = ${i} + 0x1F; // line ${i}`,
    (i) => `  @Deprecated String s${i} = "line ${i}";`,
    (i) => `  /* line ${i} */ char c${i} = 'x';`,
    (i) => `  boolean b${i} = ${i} > 0 && true; // line ${i}`,
  ];
  for (let i = 7; i < NUMBERED_LINES; i++) text += `${kinds[i % kinds.length](i)}\n`;
  return text + '}\n';
}

// Hostile and non-ASCII names, each holding examples/Hello.java.
export const HOSTILE_NAMES = [
  'a b/Blank Name.java',
  'hash#/Q?uery.java',
  '100%/Per%25cent.java', // "%25" must not be decoded twice
  'quote"/Say"Hi".java',
  "apos'/It's.java",
  'lt</<img src=x onerror=alert(1)>.java',
  'amp&/A&amp;B.java', // "&amp;" must not be unescaped twice
  'utf8-\u00e9/\u00dcn\u00efc\u00f6de \u65e5\u672c.java',
  'ctl\u0001/Bell\u0007 Tab\t.java', // control bytes, which HTML text forbids
];

// Text as a site page shows it: forbidden control characters as their
// control pictures, C1 controls as U+FFFD.
// A source whose comment and string hold bidirectional controls: as the
// compiler reads it the check is in the comment, shown reordered it would
// look like code.
export const BIDI_SOURCE = 'enc/Bidi.java';
const BIDI_TEXT = 'class Bidi {\n  boolean isAdmin;\n' +
  '  void f() {\n    /*\u202e } \u2066if (isAdmin)\u2069 \u2066 begin admins only */\n' +
  '    String s = "user\u202a\u202b\u202c\u202d\u2067\u2068 \u2014 done";\n  }\n}\n';

export function ShownName(name) {
  return name.replace(/[\u0000-\u0008\u000b\u000e-\u001f\u007f]/g, (c) => String.fromCharCode(c === '\u007f' ? 0x2421 : 0x2400 + c.charCodeAt(0)))
    .replace(/[\u0080-\u009f]/g, '\ufffd')
    // Bidirectional controls, which would reorder the line, as their code points.
    .replace(/[\u202a-\u202e\u2066-\u2069]/g, (c) => `\u27e8U+${c.charCodeAt(0).toString(16).toUpperCase()}\u27e9`);
}

// Writes the fixture tree below `src`; returns what a test needs to know.
export function MakeFixtureTree(repo, src) {
  const Write = (name, bytes) => {
    const file = path.join(src, name);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, bytes);
  };
  const hello = fs.readFileSync(path.join(repo, 'examples', 'Hello.java'));
  Write('Hello.java', hello);
  Write(UTF8_SOURCE, UTF8_TEXT);
  Write('enc/Latin1.java', LATIN1_BYTES);
  Write('enc/Controls.java', ControlBytes());
  Write(BIDI_SOURCE, BIDI_TEXT);
  Write('enc/CrLf.java', 'class CrLf {\r\n  int a;\r\n}\r\n');
  Write('enc/Empty.java', '');
  Write(WIDE_SOURCE, WideText());
  Write(NUMBERED_SOURCE, NumberedText());
  Write(USER_SOURCE, USER_TEXT);
  for (const name of HOSTILE_NAMES) Write(name, hello);
  // A name that is not UTF-8 (a Latin-1 é).
  const latinName = Buffer.concat([Buffer.from(path.join(src, 'enc', 'Caf')), Buffer.from([0xe9]), Buffer.from('.java')]);
  fs.writeFileSync(latinName, hello);
  return { utf8Text: UTF8_TEXT };
}

// Unzips `patterns` of the JDK's src.zip below `dest`; false (said, and a
// failure under JAVAPAGE_NO_SKIP=1) when src.zip or unzip is missing.
export function ExtractJdk(patterns, dest) {
  fs.mkdirSync(dest, { recursive: true });
  const unzip = fs.existsSync(JDK_SOURCES) && spawnSync('unzip', ['-q', '-o', JDK_SOURCES, ...patterns, '-d', dest]);
  if (!unzip || unzip.error || unzip.status !== 0) {
    ReportJdkMissing(patterns);
    return false;
  }
  return true;
}

// Runs javapage with `args`; throws unless it succeeds silently.
export function Publish(javapage, args) {
  const run = spawnSync(javapage, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (run.error) throw run.error;
  console.log(`javapage ${args.join(' ')}: status ${run.status}`);
  if (run.status !== 0 || run.stderr) throw new Error(`javapage failed: status ${run.status}, stderr ${JSON.stringify(run.stderr)}`);
  return run.stdout;
}

// Every file below `dir`, as Buffers: names need not be UTF-8.
export function FilesBelow(dir) {
  const files = [];
  const Walk = (folder) => {
    for (const entry of fs.readdirSync(folder, { withFileTypes: true, encoding: 'buffer' })) {
      const file = Buffer.concat([folder, Buffer.from('/'), entry.name]);
      if (entry.isDirectory()) Walk(file);
      else if (entry.isFile()) files.push(file);
    }
  };
  Walk(Buffer.from(dir));
  return files.sort(Buffer.compare);
}
