#!/usr/bin/env bash
# The JDK's linked tree with links to members, parameters and locals
# against the same tree with type links only (--no-member-links), at one
# job per core (nproc): the median wall time of RUNS runs of each, the
# runs taken in turn, each into a fresh folder removed outside the clock;
# the ratio of the two, and the bytes the member links add to the pages.
#
# Usage: bench/member_links.sh [MODULE]   (default java.base)
# Environment: BUILD (default build), SRC_ZIP
# (/usr/lib/jvm/openjdk-17/lib/src.zip), RUNS (5). What it could not
# measure it says, and exits 77.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build}
SRC_ZIP=${SRC_ZIP:-/usr/lib/jvm/openjdk-17/lib/src.zip}
RUNS=${RUNS:-5}
MODULE=${1:-java.base}
BIN=$BUILD/javapage
[ -x "$BIN" ] || { echo "no $BIN: build first (cmake --build $BUILD)"; exit 77; }
[ -r "$SRC_ZIP" ] || { echo "cannot measure: no $SRC_ZIP (openjdk-17-source)"; exit 77; }
JOBS=$(nproc)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/javapage-member-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
unzip -q "$SRC_ZIP" "$MODULE/*" -d "$WORK/src"

# Runs one tree into WORK/site; prints its wall time in seconds.
run() {
  rm -rf "$WORK/site"
  local start end
  start=$(date +%s.%N)
  "$BIN" --out-dir="$WORK/site" --jobs="$JOBS" --quiet "$@" "$WORK/src/$MODULE" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$WORK/with" && : >"$WORK/without"
for ((k = 0; k < RUNS; ++k)); do
  run >>"$WORK/with"
  run --no-member-links >>"$WORK/without"
done
pages() { find "$WORK/site" -name '*.java.html' -print0 | du -cb --files0-from=- | tail -1 | cut -f1; }
run >/dev/null && with_bytes=$(pages)
run --no-member-links >/dev/null && without_bytes=$(pages)
with=$(median <"$WORK/with")
without=$(median <"$WORK/without")
echo "$MODULE, $JOBS jobs, median of $RUNS:"
echo "  type links only (--no-member-links): ${without} s, pages ${without_bytes} bytes"
echo "  with member links:                   ${with} s, pages ${with_bytes} bytes"
awk -v a="$with" -v b="$without" -v x="$with_bytes" -v y="$without_bytes" 'BEGIN {
  printf "  time ratio %.2f (target 1.5 at most); the member links add %d bytes (%.1f%%)\n",
    a / b, x - y, 100 * (x - y) / y }'
