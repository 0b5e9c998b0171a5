#!/usr/bin/env bash
# How fast Chromium opens the uses page of a type used everywhere: the JDK's
# src.zip published as one linked tree, then uses/java.lang.String.html (the
# files that use it, with their counts) and its largest part (the lines of
# some of those files), beside the tree's page of java/lang/Character.java
# as the measure of a large page. Sizes in bytes; the median time to the load
# event over RUNS_LOAD loads from file:// (bench/load_time.mjs, headless
# Chromium, a fresh context each, the pages in turn); each as a ratio to the
# Character.java page, all in one run.
#
# Usage: bench/uses_load.sh [WORK]
#   WORK  a folder for the sources and the tree (default: a temporary one,
#         removed at the end)
# Environment: JAVAPAGE (default build-bench/javapage, built when missing),
# RUNS_LOAD (default 5), CHROMIUM.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SRC_ZIP=/usr/lib/jvm/openjdk-17/lib/src.zip
RUNS_LOAD=${RUNS_LOAD:-5}
WORK=${1:-}
say() { echo "uses_load: $*" >&2; }
. "$ROOT/bench/common.sh"

if [ -z "${JAVAPAGE:-}" ]; then
  JAVAPAGE=$ROOT/build-bench/javapage
  [ -x "$JAVAPAGE" ] || bench_build "$ROOT/build-bench" javapage
fi
[ -f "$SRC_ZIP" ] || { say "$SRC_ZIP is missing (openjdk-17-source): nothing measured"; exit 1; }
bench_work_dir
W=$WORK/uses-load
rm -rf "$W"
mkdir -p "$W"
unzip -q "$SRC_ZIP" '*.java' -d "$W/src"
SOURCES=$(find "$W/src" -name '*.java' | wc -l)
say "publishing $SOURCES sources with --jobs=$(nproc)"
"$JAVAPAGE" --out-dir="$W/site" --quiet --jobs="$(nproc)" "$W/src" || true
USES=$W/site/uses/java.lang.String.html
PAGE=$W/site/java.base/java/lang/Character.java.html
[ -f "$USES" ] && [ -f "$PAGE" ] || { say "the tree has no $USES or $PAGE"; exit 1; }
PART=$(ls -S "$W/site/uses/"java.lang.String.[0-9]*.html 2>/dev/null | head -n 1 || true)
PARTS=$(ls "$W/site/uses/"java.lang.String.[0-9]*.html 2>/dev/null | wc -l)

LOAD_ARGS=(page="$PAGE" uses="$USES")
[ -n "$PART" ] && LOAD_ARGS+=(part="$PART")
node "$ROOT/bench/load_time.mjs" --runs "$RUNS_LOAD" "${LOAD_ARGS[@]}" >"$W/load.tsv" ||
  { say "load times not measured (playwright-core or Chromium missing)"; exit 77; }
load_of() { awk -F'\t' -v name="$1" '$1 == name { print $3 }' "$W/load.tsv"; }

echo "Tree: the $SOURCES sources of $SRC_ZIP, one linked run on $(nproc) cores."
echo "Load: median of $RUNS_LOAD loads from file:// in headless Chromium"
echo "($("${CHROMIUM:-/usr/bin/chromium}" --version 2>/dev/null | head -n 1 || echo "version unknown"))."
echo "$(grep -o 'id=use-count>[^<]*' "$USES" | sed 's/id=use-count>//'), on the page and $PARTS parts."
echo
echo "| page | bytes | load ms | x Character.java page |"
echo "|---|---:|---:|---:|"
base=$(load_of page)
for row in "page:Character.java's page:$PAGE" "uses:uses/java.lang.String.html:$USES" \
  "part:its largest part, $(basename "${PART:-none}"):${PART:-}"; do
  IFS=: read -r name label file <<<"$row"
  [ -n "$file" ] || continue
  load=$(load_of "$name")
  printf '| %s | %s | %s | %.2f |\n' "$label" "$(stat -c %s "$file")" "$load" \
    "$(awk "BEGIN { print $load / $base }")"
done
