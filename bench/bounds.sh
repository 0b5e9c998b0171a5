#!/usr/bin/env bash
# Output, memory and time against the shape of the input: one 11-byte
# source at the bottom of a chain of folders (DEPTHS deep), and one source
# of N nested member classes (NESTS), each published into a fresh folder
# with one job a core. For each size it prints the output's bytes, the
# bytes of what the pages show (for the deep tree: the folder paths that
# the indexes and the page name in their titles and headings), peak RSS
# (GNU time %M) and wall time, then each row's ratio to the row before:
# the sizes double, so linear growth is a ratio of 2 and quadratic of 4.
#
# A chain of D folders has D indexes, each of which names its own path
# (D folders long) and links up to the top (3 bytes a folder): what the
# indexes show grows with the square of D, and so must their bytes; the
# measure of "linear in what it shows" is the bytes over the bytes shown,
# which must stay flat.
#
# Usage: bench/bounds.sh [WORK]
#   WORK  a folder for the sources and pages (default: a temporary one)
# Environment: BUILD (default build-bench, built when javapage is missing),
# DEPTHS ("225 450 900 1800"), NESTS ("1000 2000 4000 8000").
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
DEPTHS=${DEPTHS:-225 450 900 1800}
NESTS=${NESTS:-1000 2000 4000 8000}
WORK=${1:-}
say() { echo "bounds: $*" >&2; }
. "$ROOT/bench/common.sh"
[ -x /usr/bin/time ] || { say "GNU time is needed (apt-get install time)"; exit 1; }

JAVAPAGE=$BUILD/javapage
[ -x "$JAVAPAGE" ] || bench_build "$BUILD" javapage
bench_work_dir
CORES=$(nproc)
say "$CORES cores: --jobs=$CORES"

# Runs javapage over $1 into $2; prints "BYTES RSS_KB SECONDS STATUS".
measure() {
  local src=$1 out=$2 status=0
  rm -rf "$out"
  /usr/bin/time -f '%M %e' -o "$WORK/time.txt" \
    "$JAVAPAGE" --out-dir="$out" --jobs="$CORES" --quiet "$src" >/dev/null 2>"$WORK/err.txt" ||
    status=$?
  local bytes
  bytes=$(du -sb --apparent-size "$out" | cut -f1)
  # GNU time puts "Command exited with non-zero status N" first then.
  read -r rss seconds < <(tail -n 1 "$WORK/time.txt")
  echo "$bytes $rss $seconds $status"
}

# Prints one table: rows "SIZE BYTES SHOWN RSS SECONDS STATUS" on stdin.
table() {
  awk -v what="$1" '
    BEGIN {
      printf "%-7s %8s %14s %12s %10s %9s %8s %7s %7s %7s %7s\n", what, "size", "output B",
        "shown B", "out/shown", "RSS MB", "time s", "x out", "x RSS", "x time", "status"
    }
    {
      ratio = $3 > 0 ? $2 / $3 : 0
      if (NR > 1) {
        xo = sprintf("%.2f", $2 / po); xr = sprintf("%.2f", $4 / pr)
        xt = pt > 0 ? sprintf("%.2f", $5 / pt) : "-"
      } else {
        xo = xr = xt = "-"
      }
      printf "%-7s %8d %14d %12d %10.2f %9.1f %8.2f %7s %7s %7s %7d\n", what, $1, $2, $3, ratio,
        $4 / 1024, $5, xo, xr, xt, $6
      po = $2; pr = $4; pt = $5
    }'
}

# The deep chain: src/a/a/.../a/A.java, made folder by folder (a path this
# long is past what one mkdir -p call takes on some systems).
: >"$WORK/deep.txt"
for depth in $DEPTHS; do
  src=$WORK/deep$depth
  rm -rf "$src"
  mkdir -p "$src"
  (cd "$src" && for ((i = 0; i < depth; ++i)); do mkdir a && cd a; done && echo 'class A {}' >A.java)
  # Shown: each index's folder path (D indexes, the k-th k folders of "a/")
  # and the page's own path, once in the title and once in the heading.
  shown=$(awk -v d="$depth" 'BEGIN { s = 0; for (k = 0; k <= d; ++k) s += 2 * 2 * k; print s + 4 * d }')
  read -r bytes rss seconds status < <(measure "$src" "$WORK/deep-out")
  echo "$depth $bytes $shown $rss $seconds $status" >>"$WORK/deep.txt"
  rm -rf "$src" "$WORK/deep-out"
done
table deep <"$WORK/deep.txt"

# The nested classes: class C0 { class C1 { ... } } in one source.
: >"$WORK/nest.txt"
for n in $NESTS; do
  src=$WORK/nest$n
  rm -rf "$src"
  mkdir -p "$src/p"
  awk -v n="$n" 'BEGIN {
    printf "package p;\n"
    for (i = 0; i < n; ++i) printf "class C%d {\n", i
    for (i = 0; i < n; ++i) printf "}\n"
  }' >"$src/p/C0.java"
  shown=$(stat -c %s "$src/p/C0.java")
  read -r bytes rss seconds status < <(measure "$src" "$WORK/nest-out")
  echo "$n $bytes $shown $rss $seconds $status" >>"$WORK/nest.txt"
  rm -rf "$src" "$WORK/nest-out"
done
table nested <"$WORK/nest.txt"
echo
echo "deep: shown B is the bytes of the folder paths the indexes and the page name (title and"
echo "heading); nested: shown B is the source's bytes. A status of 1 is a run that reported files"
echo "it could not write (with WORK given, WORK/err.txt keeps the last run's messages)."
echo "Not measured: the kernel's share of the time (GNU time's %S) and the disk's; the page"
echo "cache holds every file written."
