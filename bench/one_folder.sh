#!/usr/bin/env bash
# One folder of many files against the same files in many folders: 20,000
# small sources in one folder, and the same sources in 200 folders of 100,
# each published in the site format (with links, and with --no-xref) and the classic one with one job and
# with one per core (median of RUNS runs, each into a fresh folder, removed
# outside the clock, the rows' runs taken in turn), with the mean system
# time of the runs; and the tree
# floor (javapage_tree_floor: the finished pages only created, written and
# renamed into place; and, to compare, the same with one thread at a time
# in a folder, and each made unnamed with O_TMPFILE and linked under its
# name) on each layout, which is what the file system itself
# asks. Then the ratio one folder / 200 folders and the target.
#
# Usage: bench/one_folder.sh [--table FILE] [WORK]
#   WORK  a folder for the sources and pages on the disk to measure
#         (default: a temporary one, removed at the end)
# Environment: BUILD (default build-bench, built when javapage or the floor
# is missing), FILES (20000), FOLDERS (200), RUNS (5).
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
FILES=${FILES:-20000}
FOLDERS=${FOLDERS:-200}
RUNS=${RUNS:-5}
TABLE=
WORK=
while [ $# -gt 0 ]; do
  case "$1" in
    --table) TABLE=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift ;;
    -*) echo "usage: $0 [--table FILE] [WORK]" >&2; exit 2 ;;
    *) WORK=$1 ;;
  esac
  shift
done
say() { echo "one_folder: $*" >&2; }
. "$ROOT/bench/common.sh"
[ -x /usr/bin/time ] || { say "GNU time is needed (apt-get install time)"; exit 1; }

JAVAPAGE=$BUILD/javapage
TREE_FLOOR=$BUILD/bench/javapage_tree_floor
[ -x "$JAVAPAGE" ] && [ -x "$TREE_FLOOR" ] || bench_build "$BUILD" javapage javapage_tree_floor
bench_work_dir
W=$WORK/one-folder
rm -rf "$W"
mkdir -p "$W/one" "$W/many"
CORES=$(nproc)

# The sources: a small class each (12 lines, about 400 bytes), the same
# bytes in both layouts.
say "making $FILES sources in one folder and in $FOLDERS folders"
awk -v files="$FILES" -v folders="$FOLDERS" -v w="$W" 'BEGIN {
  for (f = 0; f < folders; ++f) system("mkdir -p " w "/many/src/d" sprintf("%03d", f))
  system("mkdir -p " w "/one/src")
  for (n = 0; n < files; ++n) {
    name = sprintf("C%05d", n)
    text = sprintf("package p;\n\n/** A small source, number %d. */\npublic class %s {\n" \
      "    private final int value = %d;\n    // a comment\n" \
      "    public int value() { return value; }\n" \
      "    public String name() { return \"%s\"; }\n" \
      "    public static void main(String[] args) {\n" \
      "        for (int i = 0; i < 10; i++) System.out.println(i * %d);\n    }\n}\n",
      n, name, n, name, n)
    one = w "/one/src/" name ".java"
    many = w "/many/src/d" sprintf("%03d", n % folders) "/" name ".java"
    printf "%s", text > one; close(one)
    printf "%s", text > many; close(many)
  }
}'

RESULTS=$W/results.tsv  # layout, program, jobs, median s, system s of the median run
: >"$RESULTS"

# The runs of every row taken in turn (one warm-up round left out), both
# layouts and both formats in each round, so that all meet the same machine
# even when its load moves: wall time by the clock, system time by GNU time.
rows() {
  local round jobs layout format start end
  local -a args
  for ((round = 0; round <= RUNS; round++)); do
    say "round $round of $RUNS (0: warm-up)"
    for jobs in 1 "$CORES"; do
      for format in site "site, --no-xref" classic; do
        for layout in one many; do
          rm -rf "$W/$layout/out"
          args=(--out-dir="$W/$layout/out" --jobs="$jobs" --quiet)
          case $format in
            classic) args+=(--format=classic) ;;
            site,*) args+=(--no-xref) ;;
          esac
          start=$(date +%s%N)
          /usr/bin/time -f %S -o "$W/sys" "$JAVAPAGE" "${args[@]}" "$W/$layout/src" \
            >/dev/null 2>"$W/err" || { say "javapage ${args[*]} failed:"; cat "$W/err" >&2; exit 1; }
          end=$(date +%s%N)
          [ "$round" = 0 ] ||
            printf '%s\t%s\t%s\t%s\t%s\n' "$layout" "$format" "$jobs" \
              "$(awk -v ns=$((end - start)) 'BEGIN { printf "%.6f", ns / 1e9 }')" \
              "$(cat "$W/sys")" >>"$W/runs.tsv"
        done
      done
    done
  done
  # Each row's median time and mean system time.
  sort -t "$(printf '\t')" -k1,3 -k4,4g "$W/runs.tsv" | awk -F'\t' -v OFS='\t' '
    {
      key = $1 OFS $2 OFS $3
      t[key, ++n[key]] = $4
      sys[key] += $5
      if (!(key in seen)) { seen[key]; keys[++k] = key }
    }
    END {
      for (i = 1; i <= k; i++) {
        key = keys[i]
        c = n[key]
        m = c % 2 ? t[key, (c + 1) / 2] : (t[key, c / 2] + t[key, c / 2 + 1]) / 2
        printf "%s\t%.4f\t%.3f\n", key, m, sys[key] / c
      }
    }' >>"$RESULTS"
}

floor() {  # floor LAYOUT THREADS MODE: the median of RUNS runs after a warm-up
  local layout=$1 threads=$2 mode=$3
  say "$layout: floor ($mode), $threads threads ($RUNS runs)"
  rm -rf "$W/$layout/floor"
  "$TREE_FLOOR" --threads "$threads" --runs $((RUNS + 1)) --mode "$mode" "$W/$layout/classic" \
    "$W/$layout/floor" | tail -n +2 | sort -g |
    awk -v l="$layout" -v j="$threads" -v name="floor, $mode" '{ v[++n] = $1 } END {
      m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      printf "%s\t%s\t%s\t%.4f\t-\n", l, name, j, m }' >>"$RESULTS"
}

: >"$W/runs.tsv"
rows
for layout in one many; do
  # The finished classic pages: the floor's input.
  "$JAVAPAGE" --out-dir="$W/$layout/classic" --format=classic --quiet "$W/$layout/src"
  for jobs in 1 "$CORES"; do
    floor "$layout" "$jobs" rename
    floor "$layout" "$jobs" folder-lock
    floor "$layout" "$jobs" tmpfile
  done
done

value() { awk -F'\t' -v l="$1" -v n="$2" -v j="$3" -v c="$4" \
  '$1 == l && $2 == n && $3 == j { print $c }' "$RESULTS"; }

report() {
  local name jobs one many sys1 sysm ratio
  echo "Sources: $FILES small classes (12 lines, $(stat -c %s "$W/one/src/C00000.java") bytes each)"
  echo "in one folder, and the same in $FOLDERS folders of $((FILES / FOLDERS)); $CORES cores,"
  echo "$(df -T "$W" | awk 'NR == 2 { print $2 }'); median of $RUNS runs, each into a fresh folder, the rows"
  echo "taken in turn run by run;"
  echo "system: the mean system time of the runs (all threads). The floor: the finished"
  echo "pages created, written and renamed into place (rename: javapage's way; folder-lock:"
  echo "the same, one thread at a time in a folder), or made unnamed in their folder and"
  echo "linked under their names (tmpfile); its own clock."
  echo
  echo "| program | jobs | one folder s | system s | $FOLDERS folders s | system s | one / $FOLDERS |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for name in site "site, --no-xref" classic "floor, rename" "floor, folder-lock" "floor, tmpfile"; do
    for jobs in 1 "$CORES"; do
      one=$(value one "$name" "$jobs" 4) many=$(value many "$name" "$jobs" 4)
      sys1=$(value one "$name" "$jobs" 5) sysm=$(value many "$name" "$jobs" 5)
      printf '| %s | %s | %.3f | %s | %.3f | %s | %.2f |\n' "$name" "$jobs" "$one" "$sys1" \
        "$many" "$sysm" "$(awk "BEGIN { print $one / $many }")"
    done
  done
  echo
  for name in site "site, --no-xref" classic; do
    one=$(value one "$name" "$CORES" 4) many=$(value many "$name" "$CORES" 4)
    ratio=$(awk "BEGIN { print $one / $many }")
    printf -- '- %s, --jobs=%s: one folder %.2f times %s folders (at most 2.5): %s\n' "$name" \
      "$CORES" "$ratio" "$FOLDERS" \
      "$(awk "BEGIN { print ($ratio <= 2.5) ? \"reached\" : \"**not reached**\" }")"
  done
  for name in rename folder-lock tmpfile; do
    one=$(value one "floor, $name" "$CORES" 4) many=$(value many "floor, $name" "$CORES" 4)
    printf -- '- the floor (%s), %s threads: one folder %.2f times %s folders\n' "$name" \
      "$CORES" "$(awk "BEGIN { print $one / $many }")" "$FOLDERS"
  done
}

if [ -n "$TABLE" ]; then report | tee "$TABLE"; else report; fi
