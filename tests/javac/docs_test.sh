#!/usr/bin/env bash
# The links of doc comments' references against javadoc's own resolution
# (DocDump.java: DocTrees.getElement of each reference of {@link},
# {@linkplain}, @see, @throws and @exception). First the fixture
# (tests/fixtures/doclinks): every link the resolver makes is the one
# javadoc makes, and on a line ending in "(all)" (or "(all) */") every
# reference javadoc resolves to a declaration of the sources links. Then
# every source of the JDK's java.base: per kind (type, field, enum
# constant, method, constructor), of the resolver's links the share
# javadoc resolves to the same declaration (precision, at least 99.9% for
# each kind), and of javadoc's the share the resolver links so (recall, at
# least RECALL_FLOOR% of all, so that what holds today keeps holding).
# Usage: docs_test.sh SRC_ZIP WORK_DIR XREF_DUMP FIXTURE_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no JDK or no JDK sources;
# JAVAPAGE_NO_SKIP=1 fails instead).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$1 work=$2 dump=$3 fixture=$4
readonly RECALL_FLOOR=95

source "$here/jdk17.sh"
RequireJdk17 "$zip"

rm -rf "$work"
mkdir -p "$work"
status=0

# Both sides of ROOT: WORK/NAME.javac and WORK/NAME.ours.
both() { BothSides DocDump.java --docs "$@"; }

# The fixture.
both "$fixture" fixture
(cd "$fixture" && while read -r path; do
  awk -v path="$path" '/\(all\)( \*\/)?$/ { print path, FNR }' "$path"
done <"$work/fixture.files") >"$work/fixture.cases"
awk -v cases="$work/fixture.cases" '
  FILENAME == cases { all[$1 " " $2] = 1; next }
  FILENAME ~ /javac$/ { javac[$1 " " $2 " " $3] = $0; next }
  { key = $1 " " $2 " " $3; ours[key] = 1
    if (javac[key] != $0) { print "wrong link: " $0 (key in javac ? " (javadoc: " javac[key] ")" : " (javadoc: none)"); bad = 1 } }
  END {
    for (key in javac) {
      split(key, k, " ")
      if ((k[1] " " k[2]) in all && !(key in ours)) { print "missed: " javac[key]; bad = 1 }
    }
    exit bad
  }' "$work/fixture.cases" "$work/fixture.javac" "$work/fixture.ours" ||
  { echo "FAILED: the fixture's doc links differ from javadoc's"; status=1; }
echo "fixture: $(wc -l <"$work/fixture.cases") lines of cases, javadoc $(wc -l <"$work/fixture.javac")" \
  "references, ours $(wc -l <"$work/fixture.ours") links"

# java.base: precision and recall by kind.
unzip -q -o "$zip" "java.base/*" -d "$work/src"
both "$work/src/java.base" java.base --patch-module "java.base=$work/src/java.base"
echo "java.base: $(wc -l <"$work/java.base.files") files; xref_dump: $(cat "$work/java.base.time")"
awk -v misses="$work/java.base.misses" -v floor="$RECALL_FLOOR" \
  -v kinds="type field enum_constant method constructor" -v oracle=javadoc -v noun=reference \
  -f "$here/kind_figures.awk" "$work/java.base.javac" "$work/java.base.ours" ||
  { echo "FAILED: java.base below precision 99.9% for a kind, or recall below $RECALL_FLOOR%; the first differences:"
    grep '^false' "$work/java.base.misses" | head -40; status=1; }

((status == 0)) || exit 1
rm -rf "$work"  # kept only for a failure, to look at
echo PASSED
