#!/usr/bin/env bash
# The members' sections of the uses pages against javac's attribution
# (MemberDump.java, and DocDump.java for doc comments' references):
# javapage publishes a tree, and each section (a field,
# enum constant, record component, method or constructor) lists lines of
# the tree; each of those must be a line where javac resolves a name to
# that member (the declaration's file and line, and its kind). First the
# fixture (tests/fixtures/members): every line listed is javac's, and the
# members named below list exactly javac's lines. Then the JDK's java.base:
# at least 99.9% of the lines listed are javac's; the share of javac's
# lines listed (recall) is printed.
# Usage: member_uses_test.sh SRC_ZIP WORK_DIR JAVAPAGE FIXTURE_DIR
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

# The lines each member's section lists, one a line:
#   <declaration path> <declaration line> <kind> <path> <line>
# kind as MemberDump words it (a record component is a field); a section
# whose lines are on parts read from them.
sections() {
  local site=$1
  for page in "$site"/uses/*.html; do
    [[ $page =~ \.[0-9]+\.html$ ]] && continue
    awk -v folder="$site/uses/" '
      function row(line,   href) {
        href = substr(line, 14, index(substr(line, 14), "\"") - 1)
        sub(/^\.\.\//, "", href)
        sub(/\.html#L/, " ", href)
        print declared, kind, href
      }
      /^<h2 id="m-/ {
        kind = $0; sub(/^<h2 id="[^"]*">/, "", kind); sub(/ <code>.*/, "", kind)
        if (kind == "record component") kind = "field"
        if (kind == "enum constant") kind = "enum_constant"
        inSection = 1; delete parts; next
      }
      inSection && /^<p>Declared on <a href="/ {
        declared = $0; sub(/^<p>Declared on <a href="\.\.\//, "", declared)
        sub(/".*/, "", declared); sub(/\.html#L/, " ", declared); next
      }
      inSection && /^<li><a href="\.\.\// { row($0); next }
      inSection && /^<li><a href="/ {
        part = substr($0, 14); sub(/#.*/, "", part)
        if (part in parts) next
        parts[part] = 1
        while ((getline line < (folder part)) > 0) if (line ~ /^<li><a href="\.\.\//) row(line)
        close(folder part); next
      }
      /^<\/section>/ { inSection = 0 }
    ' "$page"
  done | LC_ALL=C sort -u
}

# javac's lines of each member: the same fields, from MemberDump's names
# and DocDump's references of doc comments (javadoc's).
javacLines() {
  awk '$7 == "field" || $7 == "enum_constant" || $7 == "method" || $7 == "constructor" {
    print $5, $6, $7, $1, $2 }' "$@" | LC_ALL=C sort -u
}

# Both sides over ROOT: WORK/NAME.javac (MemberDump's) and WORK/NAME.listed,
# WORK/NAME.oracle (its lines of members).
both() {
  local root=$1 name=$2
  shift 2
  (cd "$root" && find . -name '*.java' ! -name module-info.java | sed 's|^\./||' |
    LC_ALL=C sort) >"$work/$name.files"
  RunOracle MemberDump.java "$root" "$work/$name.files" "$work/$name.javac" "$@"
  RunOracle DocDump.java "$root" "$work/$name.files" "$work/$name.docs" "$@"
  "$javapage" --out-dir="$work/$name.site" "$root" >/dev/null 2>"$work/$name.err" ||
    { cat "$work/$name.err"; echo "FAILED: javapage did not run over $root"; exit 1; }
  sections "$work/$name.site" >"$work/$name.listed"
  javacLines "$work/$name.javac" "$work/$name.docs" >"$work/$name.oracle"
}

# Prints the figures; fails below `floor` percent of lines listed that are javac's.
compare() {
  local name=$1 floor=$2
  local listed agreed oracle
  listed=$(wc -l <"$work/$name.listed")
  oracle=$(wc -l <"$work/$name.oracle")
  agreed=$(LC_ALL=C comm -12 "$work/$name.listed" "$work/$name.oracle" | wc -l)
  echo "$name: $listed lines listed in members' sections, $agreed of them javac's;" \
    "javac: $oracle lines of members (recall $(awk -v a="$agreed" -v o="$oracle" \
      'BEGIN { printf "%.1f%%", o ? 100 * a / o : 100 }'))"
  if awk -v a="$agreed" -v l="$listed" -v f="$floor" 'BEGIN { exit !(l == 0 || 100 * a / l < f) }'; then
    echo "FAILED: $name: lines listed that javac does not resolve to the member:"
    LC_ALL=C comm -23 "$work/$name.listed" "$work/$name.oracle" | head -20
    status=1
  fi
}

both "$fixture" fixture
compare fixture 100
# Members whose every use the resolver links: their sections, line for line.
for member in "m/Cases.java 14 field" "m/Cases.java 122 enum_constant" "m/Cases.java 188 constructor" \
  "m/Cases.java 78 method"; do
  grep -q "^$member " "$work/fixture.oracle" || { echo "FAILED: javac lists no use of $member"; status=1; }
  if ! diff <(grep "^$member " "$work/fixture.listed") <(grep "^$member " "$work/fixture.oracle") \
    >"$work/member.diff"; then
    echo "FAILED: the section of $member differs from javac's lines (<: listed, >: javac):"
    head -20 "$work/member.diff"
    status=1
  fi
done

unzip -q -o "$zip" "java.base/*" -d "$work/src"
both "$work/src/java.base" java.base --patch-module "java.base=$work/src/java.base"
compare java.base 99.9

((status == 0)) || exit 1
rm -rf "$work"  # kept only for a failure, to look at
echo PASSED
