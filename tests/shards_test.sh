#!/usr/bin/env bash
# A tree published in shards through GNU parallel is byte for byte the tree
# of one run over the same sources, its record included: a small fixture
# tree (both ways of splitting the first step) and the JDK's java.base in 4
# shards, compared by `diff -r`. Then the shard files' errors, a table of
# cases: each a clear message, status 2 and no page written. Skips (77)
# without GNU parallel or the JDK's sources; under JAVAPAGE_NO_SKIP=1 that
# fails instead.
#
#   shards_test.sh JAVAPAGE [SRC_ZIP]
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
zip="${2:-/usr/lib/jvm/openjdk-17/lib/src.zip}"
fixtures="$(cd "$(dirname "$0")" && pwd)/fixtures"

skip() {
  echo "SKIPPED: $1"
  [[ "${JAVAPAGE_NO_SKIP:-}" == 1 ]] && exit 1
  exit 77
}
command -v parallel >/dev/null || skip "GNU parallel not found (apt-get install parallel)"
[[ -r "$zip" ]] || skip "no JDK sources at $zip (apt-get install openjdk-17-source)"
command -v unzip >/dev/null || skip "unzip not found (apt-get install unzip)"

work="$(mktemp -d "${TMPDIR:-/tmp}/javapage-shards.XXXXXX")"
trap 'rm -rf "$work"' EXIT
# parallel's notice asks to be cited once per user: this HOME has said so.
export HOME="$work/home"
mkdir -p "$HOME/.parallel"
touch "$HOME/.parallel/will-cite"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# The fixture: the links' cases, a source in windows-1252, one whose 0x1A
# ends its lines, one with a space in its name, a chain of folders, one
# qualified name declared twice (the first by page path is the one linked),
# broken package declarations, the members' cases (the tables carry them),
# and imports of no type: a member its type
# does not declare, from a package named like a class of the unnamed
# package, and of no name.
mkdir -p "$work/fixture/src/deep/chain/of/folders" "$work/fixture/src/twin/a" \
  "$work/fixture/src/twin/z"
printf 'package twin;\npublic class Twin {}\n' >"$work/fixture/src/twin/z/Twin.java"
printf 'package twin;\n\npublic class Twin {}\n' >"$work/fixture/src/twin/a/Twin.java"
printf 'package twin;\nclass UsesTwin { Twin t; }\n' >"$work/fixture/src/twin/UsesTwin.java"
cp -r "$fixtures/xref/." "$work/fixture/src/"
mkdir -p "$work/fixture/src/zm" && cp -r "$fixtures/members/." "$work/fixture/src/zm/"
printf 'package p;\n/** caf\xe9 au lait. */ class Latin { class Inner {}\n  int caf\xe9;\n  void m() { caf\xe9 = 1; }\n}\n' >"$work/fixture/src/p/Latin.java"
printf 'class Ended {}\n\x1a class Gone {}\n' >"$work/fixture/src/Ended.java"
printf 'class Spaced {}\n' >"$work/fixture/src/p/With space.java"
mkdir -p "$work/fixture/src/a" "$work/fixture/src/missing"
printf 'class a {}\n' >"$work/fixture/src/a.java"
printf 'package a;\nimport static a.RefCycleClass.*;\npublic class RefCycleClass {}\n' \
  >"$work/fixture/src/a/RefCycleClass.java"
printf 'package missing.non-sealed interface;\nimport p.Base.Missing;\nimport ;\nclass U {}\nclass non-sealed static {}\n' \
  >"$work/fixture/src/missing/U.java"
# A package declaration javac refuses, taken as it stands: the tables hold it.
mkdir -p "$work/fixture/src/zz"
printf 'package zz..broken.;\nclass Broken {}\n' >"$work/fixture/src/zz/Broken.java"
printf 'package deep.chain.of.folders;\npublic interface Deep<T> extends p.Base {}\n' \
  >"$work/fixture/src/deep/chain/of/folders/Deep.java"
unzip -q "$zip" 'java.base/*' -d "$work/jdk"
mv "$work/jdk/java.base" "$work/jdk/src"

# Publishes `src` of the current folder in 4 shards into shards/site (over
# what stands there), every step spread by parallel: the first over standard
# input in pieces (--pipe -N), the second over lists of sources (-j4), then
# the third.
in_shards() {
  rm -rf decl uses lists && mkdir -p shards decl uses lists
  find src -type f -name '*.java' | LC_ALL=C sort >all
  local per=$((($(wc -l <all) + 3) / 4))
  parallel --pipe -N "$per" -j4 "$bin" --quiet --jobs=2 --declarations=decl/{#}.decl \
    --files-from=- --base=src <all
  split -n l/4 all lists/
  parallel -j4 "$bin" --quiet --jobs=2 --out-dir=shards/site --uses=uses/{/}.uses \
    "$(printf -- '--with-declarations=%s ' decl/*.decl)" --files-from={} --base=src ::: lists/*
  # shellcheck disable=SC2046  # one word a table
  "$bin" --quiet --out-dir=shards/site --indexes-only $(printf -- '--with-declarations=%s ' decl/*) \
    $(printf -- '--with-uses=%s ' uses/*)
}

# Fixture, every step in shards, against one run over the same list.
cd "$work/fixture"
in_shards || fail "the fixture's shards: status $?"
"$bin" --quiet --out-dir=one/site --files-from=all --base=src || fail "the fixture's run: status $?"
diff -r one/site shards/site || fail "the fixture in shards differs from one run"
[[ $(ls decl | wc -l) == 4 && $(ls uses | wc -l) == 4 ]] || fail "not 4 tables of each kind"
grep -q '/a/Twin.java.html#L3"' one/site/twin/UsesTwin.java.html ||
  fail "Twin is not linked to the first of its two declarations by page path"
# One run over the list in another order: the same tree.
tac all >reversed.list
"$bin" --quiet --out-dir=reversed/site --files-from=reversed.list --base=src ||
  fail "the reversed list's run: status $?"
diff -r one/site reversed/site || fail "one run over the reversed list differs"
grep -q '^tree' decl/* && fail "tables of listed sources name a tree"

# Again over both trees, one source changed, one new and one gone: the
# earlier page that still stands is kept and listed by both alike.
printf 'package p;\nclass Added {}\n' >src/p/Added.java
printf 'package p;\npublic class Item<T> { T it; }\n' >src/p/Item.java
mv src/p/Marker.java marker.keep
in_shards || fail "the changed fixture's shards: status $?"
"$bin" --quiet --out-dir=one/site --files-from=all --base=src || fail "the changed run: status $?"
diff -r one/site shards/site || fail "the changed fixture in shards differs from one run"
grep -q 'p/Marker.java.html' shards/site/.javapage/manifest || fail "the earlier page is not kept"
rm src/p/Added.java && mv marker.keep src/p/Marker.java
rm -rf one shards
in_shards && "$bin" --quiet --out-dir=one/site --files-from=all --base=src

# Tables of interleaved shards (round robin), named in reverse order, the
# pages in other shards: the same tree.
mkdir -p rr/decl rr/uses rr/lists
split -n r/4 all rr/lists/
parallel -j4 "$bin" --quiet --declarations=rr/decl/{/}.decl --files-from={} --base=src ::: rr/lists/*
tables=$(printf -- '--with-declarations=%s ' $(ls -r rr/decl/*))
# shellcheck disable=SC2086  # one word a table
parallel -j4 "$bin" --quiet --out-dir=rr/site $tables --uses=rr/uses/{/}.uses --files-from={} \
  --base=src ::: lists/* || fail "interleaved shards' pages: status $?"
# shellcheck disable=SC2046,SC2086
"$bin" --quiet --out-dir=rr/site --indexes-only $tables $(printf -- '--with-uses=%s ' rr/uses/*) ||
  fail "interleaved shards' indexes: status $?"
diff -r one/site rr/site || fail "the fixture in interleaved shards differs from one run"

# The first step over the walked folder at once (the tree is then named
# after it), the pages in shards: against one run over the folder.
rm -rf walked uses && mkdir -p uses
"$bin" --quiet --declarations=whole.decl src || fail "the walked table: status $?"
grep -qx $'tree\tsrc' whole.decl || fail "the walked table names no tree"
parallel -j4 "$bin" --quiet --out-dir=walked/site --with-declarations=whole.decl \
  --uses=uses/{/}.uses --files-from={} --base=src ::: lists/* || fail "walked pages: status $?"
# A table named through a link is read as well.
ln -s whole.decl linked.decl
# shellcheck disable=SC2046
"$bin" --quiet --out-dir=walked/site --indexes-only --with-declarations=linked.decl \
  $(printf -- '--with-uses=%s ' uses/*) || fail "walked indexes: status $?"
"$bin" --quiet --out-dir=one-walked/site src || fail "the walked run: status $?"
diff -r one-walked/site walked/site || fail "the walked fixture in shards differs from one run"
# Without links, every step told so: one run's tree without links.
rm -rf plain uses && mkdir -p uses
parallel -j4 "$bin" --quiet --no-xref --out-dir=plain/site --with-declarations=whole.decl \
  --uses=uses/{/}.uses --files-from={} --base=src ::: lists/* || fail "plain pages: status $?"
# shellcheck disable=SC2046
"$bin" --quiet --no-xref --out-dir=plain/site --indexes-only --with-declarations=whole.decl \
  $(printf -- '--with-uses=%s ' uses/*) || fail "plain indexes: status $?"
"$bin" --quiet --no-xref --out-dir=one-plain/site src || fail "the plain run: status $?"
diff -r one-plain/site plain/site || fail "the fixture in shards without links differs"
[[ ! -e plain/site/uses ]] || fail "uses pages without links"
[[ -d walked/site/uses ]] || fail "no uses pages with links"

# The same sources in the same order give the same table, whatever the jobs.
"$bin" --quiet --jobs=1 --declarations=again.decl src
cmp -s whole.decl again.decl || fail "the table differs from run to run"

# java.base, every step in shards, against one run over the same list.
cd "$work/jdk"
in_shards || fail "java.base's shards: status $?"
"$bin" --quiet --out-dir=one/site --files-from=all --base=src || fail "java.base's run: status $?"
pages=$(find shards/site -name '*.java.html' | wc -l)
((pages > 2000)) || fail "only $pages pages of java.base"
diff -r one/site shards/site >/dev/null || fail "java.base in shards differs from one run"
echo "java.base: $pages pages in 4 shards, the same tree as one run"

# The errors. Each row: what to set up | the step's arguments | what the
# message says. The step must end with 2 and write no page.
cd "$work/fixture"
head -n 6 all >a.list
tail -n +7 all >b.list
"$bin" --quiet --declarations=a.decl --files-from=a.list --base=src
"$bin" --quiet --declarations=b.decl --files-from=b.list --base=src
"$bin" --quiet --out-dir=ok --with-declarations=a.decl --with-declarations=b.decl \
  --uses=a.uses --files-from=a.list --base=src
"$bin" --quiet --out-dir=ok --with-declarations=a.decl --with-declarations=b.decl \
  --uses=b.uses --files-from=b.list --base=src
mkdir -p other && cp src/Ended.java other/Elsewhere.java
"$bin" --quiet --declarations=other.decl other
sed '1s/ 3$/ 4/' a.decl >v4.decl
sed '1s/ 3$/ 4/' a.uses >v4.uses
sed 's/^\(use\t[0-9]*\t\)[^\t]*/\1nowhere.java.html/' a.uses >elsewhere.uses
grep -q nowhere elsewhere.uses || fail "no links in a.uses"
sed 's/^\(use\t[0-9]*\t[^\t]*\t[0-9]*\t\)[0-9]*$/\199999/' a.uses >member.uses
grep -q '	99999$' member.uses || fail "no links in a.uses"
printf 'javapage-declarations 1\nsource\tbroken\n' >corrupt.decl
# Tables edited so that their names would lead out of the output folder:
# a package, a type's name, a page's path; a uses table's page path.
grep -q $'\tp$' a.decl || fail "no source of package p in a.decl"
sed 's#\tp$#\t../../../../tmp/x#' a.decl >package.decl
awk -F'\t' 'BEGIN { OFS = "\t" } $1 == "type" && !done { $7 = "../../other/index"; done = 1 } 1' \
  a.decl >type.decl
awk -F'\t' 'BEGIN { OFS = "\t" } $1 == "source" && !done { $2 = "../x.java.html"; done = 1 } 1' \
  a.decl >page.decl
awk -F'\t' 'BEGIN { OFS = "\t" } $1 == "page" && !done { $2 = "../x.java.html"; done = 1 } 1' \
  a.uses >page.uses
mkdir -p folder.decl
step2=(--out-dir=err --files-from=a.list --base=src)
step3=(--out-dir=err --indexes-only)
while IFS='|' read -r name args message; do
  rm -rf err
  touch "$work/before-row" && sleep 0.01
  # shellcheck disable=SC2086  # the arguments are words
  set +e
  err=$("$bin" $args 2>&1 >/dev/null)
  status=$?
  set -e
  [[ $status == 2 ]] || fail "$name: status $status, not 2"
  [[ $err == *"$message"* ]] || fail "$name: the message '$err' does not say '$message'"
  [[ -z $(find err -type f 2>/dev/null) ]] || fail "$name: something was written"
  [[ -z $(find "$work" -newer "$work/before-row" -type f -not -path "$work/home/*") ]] ||
    fail "$name: something was written outside the output folder"
done <<ROWS
table of another version|${step2[*]} --with-declarations=v4.decl --with-declarations=b.decl|a table of version 4, this javapage reads version 3
missing table|${step2[*]} --with-declarations=none.decl --with-declarations=b.decl|'none.decl': cannot read the declarations table
unreadable table|${step2[*]} --with-declarations=folder.decl|'folder.decl': cannot read the declarations table
corrupt table|${step2[*]} --with-declarations=corrupt.decl|line 2 does not parse
source in two shards|${step2[*]} --with-declarations=a.decl --with-declarations=a.decl|is in two shards: 'a.decl' and 'a.decl'
source in no table|${step2[*]} --with-declarations=b.decl|is in no declarations table given
tables of two trees|--out-dir=err --files-from=a.list --base=src --with-declarations=whole.decl --with-declarations=other.decl|'other.decl': declares the tree 'other', another table the tree 'src'
many sources in two shards|--out-dir=err src --with-declarations=whole.decl --with-declarations=whole.decl|and $(($(wc -l <all) - 10)) more pages in two shards
a package that is no Java name|${step2[*]} --with-declarations=package.decl --with-declarations=b.decl|'package.decl': not a declarations table of this javapage: line
a type name that is no Java name|${step2[*]} --with-declarations=type.decl --with-declarations=b.decl|'type.decl': not a declarations table of this javapage: line
a page path out of the output folder|${step2[*]} --with-declarations=page.decl --with-declarations=b.decl|'page.decl': not a declarations table of this javapage: line
step 3: a package that is no Java name|${step3[*]} --with-declarations=package.decl --with-declarations=b.decl --with-uses=a.uses --with-uses=b.uses|'package.decl': not a declarations table of this javapage: line
step 3: a type name that is no Java name|${step3[*]} --with-declarations=type.decl --with-declarations=b.decl --with-uses=a.uses --with-uses=b.uses|'type.decl': not a declarations table of this javapage: line
step 3: a page path out of the output folder|${step3[*]} --with-declarations=a.decl --with-declarations=b.decl --with-uses=page.uses --with-uses=b.uses|'page.uses': not a uses table of this javapage: line
step 3: table of another version|${step3[*]} --with-declarations=v4.decl --with-declarations=b.decl --with-uses=a.uses|a table of version 4
step 3: source in two shards|${step3[*]} --with-declarations=a.decl --with-declarations=b.decl --with-declarations=a.decl --with-uses=a.uses|is in two shards
step 3: uses of another version|${step3[*]} --with-declarations=a.decl --with-declarations=b.decl --with-uses=v4.uses|'v4.uses': not a uses table of this javapage: a table of version 4
step 3: missing uses table|${step3[*]} --with-declarations=a.decl --with-declarations=b.decl --with-uses=none.uses|'none.uses': cannot read the uses table
step 3: page in two uses tables|${step3[*]} --with-declarations=a.decl --with-declarations=b.decl --with-uses=a.uses --with-uses=a.uses|is in two shards: 'a.uses' and 'a.uses'
step 3: links to no member of the type|${step3[*]} --with-declarations=a.decl --with-declarations=b.decl --with-uses=member.uses --with-uses=b.uses|'member.uses': the links of
step 3: links to no table's type|${step3[*]} --with-declarations=a.decl --with-declarations=b.decl --with-uses=elsewhere.uses --with-uses=b.uses|'elsewhere.uses': the links of
step 3: page in no table|${step3[*]} --with-declarations=b.decl --with-uses=a.uses --with-uses=b.uses|is in no declarations table given
ROWS
# A page in two uses tables is said to be that alone.
set +e
err=$("$bin" "${step3[@]}" --with-declarations=a.decl --with-declarations=b.decl --with-uses=a.uses \
  --with-uses=a.uses 2>&1 >/dev/null)
set -e
[[ $err != *"the links of"* ]] || fail "a page in two uses tables is said to link elsewhere too: $err"

# A page gone between its pages step and the indexes' step is said to be
# (status 1) and left out of the indexes, the list of types and the record.
rm -rf gone && mkdir gone
"$bin" --quiet --out-dir=gone/site --with-declarations=whole.decl --uses=gone/all.uses \
  --files-from=all --base=src || fail "the pages before one is gone: status $?"
rm gone/site/p/Base.java.html
set +e
err=$("$bin" --quiet --out-dir=gone/site --indexes-only --with-declarations=whole.decl \
  --with-uses=gone/all.uses 2>&1)
status=$?
set -e
[[ $status == 1 && $err == "javapage: 'gone/site/p/Base.java.html': gone since the pages step wrote it: left out" ]] ||
  fail "a page gone before the indexes: status $status, '$err'"
for file in p/index.html types.html .javapage/manifest; do
  grep -qE $'["\t](p/)?Base\\.java\\.html' "gone/site/$file" && fail "the gone page is in $file"
done
grep -q 'Cases.java.html' gone/site/p/index.html || fail "the pages beside the gone one are left out"

# A table that cannot be written is reported (status 1); the pages of a
# shard whose uses table cannot be written stay, reported as well.
set +e
err=$("$bin" --quiet --declarations=no/such/folder.decl src 2>&1)
[[ $? == 1 && $err == *"'no/such/folder.decl': cannot write the declarations table"* ]] ||
  fail "an unwritable table: '$err'"
err=$("$bin" --quiet --out-dir=kept --with-declarations=whole.decl --uses=no/such/x.uses \
  --files-from=a.list --base=src 2>&1)
[[ $? == 1 && $err == *"'no/such/x.uses': cannot write the uses table"* ]] ||
  fail "an unwritable uses table: '$err'"
set -e
[[ $(find kept -name '*.java.html' | wc -l) == 6 ]] || fail "the pages of an unwritten uses table"
exit $failed
