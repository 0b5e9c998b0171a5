#!/usr/bin/env bash
# The links against javac's attribution. First the fixture of resolution
# cases (tests/fixtures/xref: each case line ends in "//=" and the links
# it must have, Name:path:line, or "none"): the resolver and javac must both
# give exactly those. Then every source of the JDK's java.base (compiled as
# itself, --patch-module) and java.desktop (against the system's java.base):
# of the resolver's links, the share javac resolves to the same type
# (precision) must be at least 99.9%; of javac's names that refer to a type
# of the sources, the share the resolver links to the same type (recall)
# at least 99.5%. The names missed are counted by the kind of tree javac
# puts them in, with an example each.
# Usage: xref_test.sh SRC_ZIP WORK_DIR XREF_DUMP FIXTURE_DIR
# Exit status: 0 passed, 1 failed, 77 skipped (no JDK or no JDK sources;
# JAVAPAGE_NO_SKIP=1 fails instead).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$1 work=$2 dump=$3 fixture=$4

source "$here/jdk17.sh"
RequireJdk17 "$zip"

rm -rf "$work"
mkdir -p "$work"
status=0

oracle() { RunOracle XrefDump.java "$@"; }

# The fixture: expected, ours and javac's links on the case lines, as
# "path line Name:path:line", sorted.
(cd "$fixture" && find . -name '*.java' | sed 's|^\./||' | LC_ALL=C sort) >"$work/fixture.files"
(cd "$fixture" && while read -r path; do
  awk -v path="$path" '/\/\/=/ {
      sub(/.*\/\/= */, "")
      print path, FNR, "case"
      if ($0 != "none") for (k = 1; k <= NF; ++k) print path, FNR, $k
    }' "$path"
done <"$work/fixture.files") >"$work/fixture.cases"
grep -v ' case$' "$work/fixture.cases" | LC_ALL=C sort >"$work/fixture.expected" || true
on_case_lines() {
  awk 'FNR == NR { if ($3 == "case") lines[$1 " " $2] = 1; next }
       ($1 " " $2) in lines { print $1, $2, $4 ":" $5 ":" $6 }' "$work/fixture.cases" - |
    LC_ALL=C sort
}
(cd "$fixture" && "$dump" "$work/fixture.files" 2>/dev/null) | on_case_lines >"$work/fixture.ours"
oracle "$fixture" "$work/fixture.files" "$work/fixture.javac.raw"
on_case_lines <"$work/fixture.javac.raw" >"$work/fixture.javac"
echo "fixture: $(grep -c ' case$' "$work/fixture.cases") cases," \
  "$(wc -l <"$work/fixture.expected") links expected"
for side in ours javac; do
  if ! diff "$work/fixture.expected" "$work/fixture.$side" >"$work/fixture.$side.diff"; then
    echo "FAILED: the fixture's links differ from the expected ones (< expected, > $side):"
    cat "$work/fixture.$side.diff"
    status=1
  fi
done

# A module: precision, recall and the misses by kind.
module() {
  local name=$1
  shift
  unzip -q -o "$zip" "$name/*" -d "$work/src"
  (cd "$work/src/$name" && find . -name '*.java' ! -name module-info.java | sed 's|^\./||' |
    LC_ALL=C sort) >"$work/$name.files"
  oracle "$work/src/$name" "$work/$name.files" "$work/$name.javac" "$@"
  (cd "$work/src/$name" && "$dump" "$work/$name.files") >"$work/$name.ours" 2>"$work/$name.time" ||
    { echo "FAILED: xref_dump did not run"; exit 1; }
  echo "$name: $(wc -l <"$work/$name.files") files; xref_dump: $(cat "$work/$name.time")"
  awk -v module="$name" -v misses="$work/$name.misses" '
    FNR == NR { key = $1 " " $2 " " $3; javac[key] = $4 " " $5 " " $6; place[key] = $7; ++total; next }
    { key = $1 " " $2 " " $3; ++ours
      if (javac[key] == $4 " " $5 " " $6) { ++agreed; found[key] = 1 }
      else print "false link: " $0 (key in javac ? " (javac: " javac[key] ")" : "") >misses }
    END {
      for (key in javac) if (!(key in found)) {
        ++missed; ++count[place[key]]
        if (!(place[key] in example)) example[place[key]] = key " " javac[key]
        print "missed: " key " " javac[key] " " place[key] >misses
      }
      precision = ours ? 100 * agreed / ours : 100
      recall = total ? 100 * agreed / total : 100
      printf "%s: javac %d names, ours %d links, %d agree: precision %.3f%%, recall %.3f%%\n",
        module, total, ours, agreed, precision, recall
      if (missed) {
        print "| kind of place | missed | example |"
        print "|---|---|---|"
        for (p in count) printf "| %s | %d | %s |\n", p, count[p], example[p]
      }
      exit !(precision >= 99.9 && recall >= 99.5)
    }' "$work/$name.javac" "$work/$name.ours" ||
    { echo "FAILED: $name below precision 99.9% or recall 99.5%; the first differences:"
      head -40 "$work/$name.misses"; status=1; }
}
module java.base --patch-module "java.base=$work/src/java.base"
module java.desktop --patch-module "java.desktop=$work/src/java.desktop"

((status == 0)) || exit 1
rm -rf "$work"  # kept only for a failure, to look at
echo PASSED
