#!/usr/bin/env bash
# The search box and the list of types on the JDK's whole src.zip: the tree
# published (without links: the index and the list do not depend on them),
# then bench/search.mjs (the index's parts, the first use, the time a
# keystroke takes) and the list of types' size and its median time to the
# load event (bench/load_time.mjs) beside a large page's.
#
# Usage: bench/search.sh [WORK]
#   WORK  a folder for the sources and the tree (default: a temporary one,
#         removed at the end)
# Environment: JAVAPAGE (default build/javapage), RUNS_LOAD (default 5),
# CHROMIUM.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SRC_ZIP=/usr/lib/jvm/openjdk-17/lib/src.zip
JAVAPAGE=${JAVAPAGE:-$ROOT/build/javapage}
RUNS_LOAD=${RUNS_LOAD:-5}
[ -r "$SRC_ZIP" ] || { echo "search: no JDK sources at $SRC_ZIP: nothing measured"; exit 77; }
[ -x "$JAVAPAGE" ] || { echo "search: $JAVAPAGE not built: nothing measured"; exit 77; }
if [ $# -gt 0 ]; then
  WORK=$1
  mkdir -p "$WORK"
else
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/javapage-search.XXXXXX")
  trap 'rm -rf "$WORK"' EXIT
fi
jobs=$(nproc)
echo "nproc: $jobs"
if [ ! -d "$WORK/src/java.base" ]; then
  mkdir -p "$WORK/src"
  unzip -q -o "$SRC_ZIP" '*.java' -d "$WORK/src"
fi
echo "sources: $(find "$WORK/src" -name '*.java' | wc -l)"
rm -rf "$WORK/site"
"$JAVAPAGE" --out-dir="$WORK/site" --no-xref --jobs="$jobs" "$WORK/src"
node "$ROOT/bench/search.mjs" "$WORK/site" java.base/java/util/HashMap.java.html
echo "types.html: $(wc -c <"$WORK/site/types.html") bytes"
largest=$(find "$WORK/site/javapage-types" -name '*.html' -printf '%s %p\n' 2>/dev/null | sort -n | tail -1 | cut -d' ' -f2)
set -- types="$WORK/site/types.html" page="$WORK/site/java.base/java/util/HashMap.java.html"
if [ -n "$largest" ]; then
  echo "largest part of the list: $(wc -c <"$largest") bytes, $largest"
  set -- "$@" types-part="$largest"
fi
echo "load event, median of $RUNS_LOAD (name, runs, load ms, first paint ms, first contentful paint ms):"
node "$ROOT/bench/load_time.mjs" --runs "$RUNS_LOAD" "$@"
