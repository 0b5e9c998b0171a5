#!/usr/bin/env bash
# The override notes of the pages and the overriders of the uses pages'
# sections against javac (OverrideDump.java: Elements.overrides along each
# method's supertypes): javapage publishes a tree; each note on a method's
# line (a link to the method it overrides) and each overrider a method's
# section lists is a pair, overrider and overridden, by file and line of
# their names. The notes and the sections give the same pairs. First the
# fixture (tests/fixtures/overrides): every pair is javac's, and the pairs
# named below are found. Then the JDK's java.base: at least 99.9% of the
# pairs are javac's; the share of javac's pairs found (recall) is printed.
# Usage: overrides_test.sh SRC_ZIP WORK_DIR JAVAPAGE FIXTURE_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no JDK or no JDK sources;
# JAVAPAGE_NO_SKIP=1 fails instead).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$1 work=$2 javapage=$3 fixture=$4

source "$here/jdk17.sh"
RequireJdk17 "$zip"

rm -rf "$work"
mkdir -p "$work"
status=0

# The notes of SITE's pages: "<path> <line> <overridden path> <line>".
notes() {
  local site=$1
  (cd "$site" && find . -name '*.java.html' | sed 's|^\./||') | while read -r page; do
    awk -v page="${page%.html}" '
      /class=ov / {
        match($0, /id=L[0-9]+/)
        line = substr($0, RSTART + 4, RLENGTH - 4)
        rest = $0
        while (match(rest, /<a class=ov href="[^"]*"/)) {
          href = substr(rest, RSTART + 18, RLENGTH - 19)
          rest = substr(rest, RSTART + RLENGTH)
          if (href ~ /^#/) href = page ".html" href
          gsub(/^(\.\.\/)+/, "", href)
          sub(/\.html#L/, " ", href)
          print page, line, href
        }
      }' "$site/$page"
  done | LC_ALL=C sort -u
}

# The overriders of SITE's uses pages' sections, the same way.
sections() {
  local site=$1
  for page in "$site"/uses/*.html; do
    awk '
      function target(href) {
        sub(/^(\.\.\/)+/, "", href)
        sub(/\.html#L/, " ", href)
        return href
      }
      /^<p>Declared on <a href="/ {
        declared = $0; sub(/^<p>Declared on <a href="/, "", declared); sub(/".*/, "", declared)
        declared = target(declared); next
      }
      /^<p class=ov-by>/ {
        rest = $0
        while (match(rest, /<a href="[^"]*"/)) {
          href = substr(rest, RSTART + 9, RLENGTH - 10)
          rest = substr(rest, RSTART + RLENGTH)
          print target(href), declared
        }
      }' "$page"
  done | LC_ALL=C sort -u
}

# Both sides over ROOT: WORK/NAME.javac (OverrideDump's), WORK/NAME.notes and WORK/NAME.listed.
both() {
  local root=$1 name=$2
  shift 2
  (cd "$root" && find . -name '*.java' ! -name module-info.java | sed 's|^\./||' |
    LC_ALL=C sort) >"$work/$name.files"
  RunOracle OverrideDump.java "$root" "$work/$name.files" "$work/$name.out" "$@"
  LC_ALL=C sort -u "$work/$name.out" >"$work/$name.javac"
  "$javapage" --out-dir="$work/$name.site" "$root" >/dev/null 2>"$work/$name.err" ||
    { cat "$work/$name.err"; echo "FAILED: javapage did not run over $root"; exit 1; }
  notes "$work/$name.site" >"$work/$name.notes"
  sections "$work/$name.site" >"$work/$name.listed"
  if ! diff "$work/$name.notes" "$work/$name.listed" >"$work/$name.diff"; then
    echo "FAILED: $name: the notes (<) and the sections' overriders (>) differ:"
    head -20 "$work/$name.diff"
    status=1
  fi
}

# Prints the figures; fails below `floor` percent of pairs that are javac's.
compare() {
  local name=$1 floor=$2
  local ours agreed oracle
  ours=$(wc -l <"$work/$name.notes")
  oracle=$(wc -l <"$work/$name.javac")
  agreed=$(LC_ALL=C comm -12 "$work/$name.notes" "$work/$name.javac" | wc -l)
  echo "$name: $ours overrides noted, $agreed of them javac's; javac: $oracle" \
    "(recall $(awk -v a="$agreed" -v o="$oracle" 'BEGIN { printf "%.1f%%", o ? 100 * a / o : 100 }'))"
  if awk -v a="$agreed" -v l="$ours" -v f="$floor" 'BEGIN { exit !(l == 0 || 100 * a / l < f) }'; then
    echo "FAILED: $name: overrides noted that javac does not see:"
    LC_ALL=C comm -23 "$work/$name.notes" "$work/$name.javac" | head -20
    status=1
  fi
}

both "$fixture" fixture
compare fixture 100
# An interface's method implemented, a default one overridden over two
# ways, a generic method, a package access method in its package and a
# protected one from another, a member class's method, a parameter's type
# with type arguments.
for pair in "p/Square.java 16 p/Shape.java 5" "q/Circle.java 15 p/Named.java 7" \
  "p/Square.java 35 p/Shape.java 11" "p/Square.java 10 p/Base.java 7" \
  "q/Circle.java 9 p/Base.java 9" "p/Square.java 48 p/Base.java 30" \
  "p/Square.java 27 p/Base.java 17"; do
  grep -qx "$pair" "$work/fixture.javac" || { echo "FAILED: javac has no override $pair"; status=1; }
  grep -qx "$pair" "$work/fixture.notes" || { echo "FAILED: no note of $pair"; status=1; }
done

unzip -q -o "$zip" "java.base/*" -d "$work/src"
both "$work/src/java.base" java.base --patch-module "java.base=$work/src/java.base"
compare java.base 99.9

((status == 0)) || exit 1
[[ -n ${KEEP_WORK:-} ]] || rm -rf "$work"  # kept only for a failure, to look at
echo PASSED
