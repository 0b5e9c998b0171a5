#!/usr/bin/env bash
# The links to members, parameters and locals against javac's attribution
# (MemberDump.java). First the fixture (tests/fixtures/members): every link
# the resolver makes is the one javac makes, on a line ending in "//= all"
# every name javac resolves to a declaration of the sources links, and on
# one ending in "//= not NAME..." none of those names does. Then every source of the JDK's
# java.base, compiled as itself: per kind (field, enum constant, parameter,
# local, method, constructor), of the resolver's links the share javac
# resolves to the same declaration (precision, at least 99.9% for each
# kind), and of javac's names the share the resolver links so (recall, for
# each kind at least its floor in RECALL_FLOORS and of all names at least
# RECALL_FLOOR%, so that what holds today keeps holding); the names missed
# are counted by kind, with an example each.
# Usage: members_test.sh SRC_ZIP WORK_DIR XREF_DUMP FIXTURE_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no JDK or no JDK sources;
# JAVAPAGE_NO_SKIP=1 fails instead).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$1 work=$2 dump=$3 fixture=$4
readonly RECALL_FLOOR=98
readonly RECALL_FLOORS="field=98.5 enum_constant=97 parameter=99.5 local=99 method=95 constructor=96.5"

source "$here/jdk17.sh"
RequireJdk17 "$zip"

rm -rf "$work"
mkdir -p "$work"
status=0

# Both sides of ROOT: WORK/NAME.javac and WORK/NAME.ours.
both() { BothSides MemberDump.java --members "$@"; }

# The fixture.
both "$fixture" fixture
(cd "$fixture" && while read -r path; do
  awk -v path="$path" '/\/\/= all$/ { print path, FNR, "all" }
    /\/\/= not / { sub(/.*\/\/= not /, ""); for (k = 1; k <= NF; ++k) print path, FNR, "not", $k }' "$path"
done <"$work/fixture.files") >"$work/fixture.cases"
awk -v cases="$work/fixture.cases" '
  FILENAME == cases { if ($3 == "all") mark[$1 " " $2] = "all"; else not[$1 " " $2 " " $4] = 1; next }
  FILENAME ~ /javac$/ { javac[$1 " " $2 " " $3] = $0; next }
  { key = $1 " " $2 " " $3; ours[key] = 1
    if (javac[key] != $0) { print "wrong link: " $0 (key in javac ? " (javac: " javac[key] ")" : " (javac: none)"); bad = 1 }
    if (($1 " " $2 " " $4) in not) { print "a link the case forbids: " $0; bad = 1 } }
  END {
    for (key in javac) {
      split(key, k, " ")
      if (mark[k[1] " " k[2]] == "all" && !(key in ours)) { print "missed: " javac[key]; bad = 1 }
    }
    exit bad
  }' "$work/fixture.cases" "$work/fixture.javac" "$work/fixture.ours" ||
  { echo "FAILED: the fixture's member links differ from javac's"; status=1; }
echo "fixture: $(wc -l <"$work/fixture.cases") cases, javac $(wc -l <"$work/fixture.javac") names," \
  "ours $(wc -l <"$work/fixture.ours") links"

# java.base: precision and recall by kind.
unzip -q -o "$zip" "java.base/*" -d "$work/src"
both "$work/src/java.base" java.base --patch-module "java.base=$work/src/java.base"
echo "java.base: $(wc -l <"$work/java.base.files") files; xref_dump: $(cat "$work/java.base.time")"
awk -v misses="$work/java.base.misses" -v floor="$RECALL_FLOOR" -v floors="$RECALL_FLOORS" \
  -v kinds="field enum_constant parameter local method constructor" -v oracle=javac -v noun=name \
  -f "$here/kind_figures.awk" "$work/java.base.javac" "$work/java.base.ours" ||
  { echo "FAILED: java.base below precision 99.9% for a kind, or recall below a floor; the first differences:"
    grep '^false' "$work/java.base.misses" | head -40; status=1; }

((status == 0)) || exit 1
rm -rf "$work"  # kept only for a failure, to look at
echo PASSED
