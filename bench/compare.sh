#!/usr/bin/env bash
# Times javapage beside the floor (the finished page written one line per
# write call), cat and three general highlighters, in one run on the same
# input: the JDK's own Java sources at about 1 MB, 10 MB and all of them.
# Every program writes to a file. Prints a Markdown table: best and median
# time, input MB/s, each time as a ratio to javapage's, and peak RSS; then
# javapage against the floor, its time per MB across sizes, a streaming
# check with a FIFO as the source, and the micro-benchmarks.
#
# Usage: bench/compare.sh [--quick] [--keep DIR] [--table FILE]
#   --quick       1 MB and 10 MB only (skips the whole corpus)
#   --keep DIR    keep the corpus and the outputs in DIR instead of a
#                 temporary folder that is removed at the end
#   --table FILE  also write the report to FILE
# Environment: RUNS_FAST (default 10), RUNS_PEER (5), RUNS_WHOLE (5) and
# RUNS_WHOLE_PEER (1) set how many timed runs each program gets.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
SRC_ZIP=/usr/lib/jvm/openjdk-17/lib/src.zip
RUNS_FAST=${RUNS_FAST:-10}
RUNS_PEER=${RUNS_PEER:-5}
RUNS_WHOLE=${RUNS_WHOLE:-5}
RUNS_WHOLE_PEER=${RUNS_WHOLE_PEER:-1}
QUICK=0
KEEP=
TABLE=

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) QUICK=1 ;;
    --keep) KEEP=$(mkdir -p "$2" && cd "$2" && pwd); shift ;;
    --table) TABLE=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift ;;
    *) echo "usage: $0 [--quick] [--keep DIR] [--table FILE]" >&2; exit 2 ;;
  esac
  shift
done

say() { echo "compare: $*" >&2; }

# --- What the comparison needs, installed with apt-get when missing ------
APT_UPDATED=0
install_pkg() {  # install_pkg PACKAGE: true when it is (now) installed
  dpkg -s "$1" >/dev/null 2>&1 && return 0
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then return 1; fi
  export DEBIAN_FRONTEND=noninteractive
  if [ $APT_UPDATED = 0 ]; then
    apt-get update -qq -o DPkg::Lock::Timeout=300 >/dev/null 2>&1 || true
    APT_UPDATED=1
  fi
  say "installing $1"
  apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "$1" >/dev/null 2>&1
}

for pkg in cmake g++ make libbenchmark-dev unzip time hyperfine openjdk-17-source; do
  install_pkg "$pkg" || { say "cannot install $pkg, which the comparison needs"; exit 1; }
done
[ -f "$SRC_ZIP" ] || { say "$SRC_ZIP is missing"; exit 1; }

# Peers: name, package, command line (@IN@ stands for the source file).
PEERS=()
add_peer() {
  if install_pkg "$2"; then
    PEERS+=("$1|$3")
  else
    say "skipping $1: package $2 is not installed and cannot be"
    SKIPPED+=("$1 (package $2 not available)")
  fi
}
SKIPPED=()
add_peer highlight highlight "highlight -S java -O html @IN@"
add_peer source-highlight source-highlight "source-highlight -s java -f html -i @IN@ -o STDOUT"
add_peer pygmentize python3-pygments "/usr/bin/pygmentize -l java -f html @IN@"

# --- Work folder: corpus, pages, outputs ----------------------------------
if [ -n "$KEEP" ]; then
  WORK=$KEEP
  mkdir -p "$WORK"
else
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
fi

# --- Build (release) ----------------------------------------------------
say "building in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DJAVAPAGE_BENCH=ON \
  -DBUILD_TESTING=OFF >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log" >&2; exit 1; }
cmake --build "$BUILD" -j --target javapage javapage_floor javapage_perftest \
  >>"$WORK/build.log" 2>&1 || { cat "$WORK/build.log" >&2; exit 1; }
JAVAPAGE=$BUILD/javapage
FLOOR=$BUILD/bench/javapage_floor
PERFTEST=$BUILD/bench/javapage_perftest

# --- Corpus -------------------------------------------------------------
say "extracting the corpus into $WORK"
rm -rf "$WORK/src"
mkdir -p "$WORK/src"
unzip -q "$SRC_ZIP" '*.java' -d "$WORK/src"
# A fixed shuffle (the same on every run), so that each size holds the same
# mix of code, comments and tables as the whole.
(cd "$WORK/src" && find . -name '*.java' -print0 | LC_ALL=C sort -z |
  LC_ALL=C sort -z -R --random-source="$SRC_ZIP") >"$WORK/files"
(cd "$WORK/src" && xargs -0 cat) <"$WORK/files" >"$WORK/whole.java"

# The first whole files, in the same order, up to at least `bytes`.
prefix() {  # prefix BYTES OUT
  local want=$1 out=$2 have=0 f size
  : >"$out"
  while IFS= read -r -d '' f; do
    cat "$WORK/src/$f" >>"$out"
    size=$(stat -c %s "$WORK/src/$f")
    have=$((have + size))
    if [ $have -ge "$want" ]; then break; fi
  done <"$WORK/files"
  return 0
}
prefix 1000000 "$WORK/1MB.java"
prefix 10000000 "$WORK/10MB.java"

SIZES=(1MB 10MB)
[ $QUICK = 1 ] || SIZES+=(whole)

# --- Timing -------------------------------------------------------------
bytes_of() { stat -c %s "$1"; }
RESULTS=$WORK/results.tsv  # size, program, runs, best, median, rss KB
: >"$RESULTS"
: >"$WORK/loop.txt"

# measure SIZE NAME RUNS COMMAND...: one run for the peak RSS (it also warms
# the caches), then RUNS timed runs; the output goes to a file each time.
measure() {
  local size=$1 name=$2 runs=$3
  shift 3
  say "$size: $name ($runs runs)"
  /usr/bin/time -f %M -o "$WORK/rss" "$@" >"$WORK/out.html" 2>"$WORK/err" ||
    { say "$name failed:"; cat "$WORK/err" >&2; exit 1; }
  hyperfine -N --runs "$runs" --output="$WORK/out.html" -n "$name" \
    --export-csv "$WORK/h.csv" "$*" >"$WORK/hyperfine.log" 2>&1 ||
    { cat "$WORK/hyperfine.log" >&2; exit 1; }
  # CSV columns: command,mean,stddev,median,user,system,min,max
  awk -F, -v size="$size" -v name="$name" -v runs="$runs" -v rss="$(cat "$WORK/rss")" \
    'NR == 2 { printf "%s\t%s\t%s\t%s\t%s\t%s\n", size, name, runs, $7, $4, rss }' \
    "$WORK/h.csv" >>"$RESULTS"
}

# Peers may write side files (highlight writes its style sheet): keep them here.
cd "$WORK"
for size in "${SIZES[@]}"; do
  in=$WORK/$size.java
  page=$WORK/$size.html
  "$JAVAPAGE" "$in" >"$page"
  fast=$RUNS_FAST peer=$RUNS_PEER
  if [ "$size" = whole ]; then fast=$RUNS_WHOLE peer=$RUNS_WHOLE_PEER; fi
  measure "$size" javapage "$fast" "$JAVAPAGE" "$in"
  measure "$size" floor "$fast" "$FLOOR" "$page"
  measure "$size" cat "$fast" cat "$in"
  for entry in "${PEERS[@]}"; do
    name=${entry%%|*}
    cmd=${entry#*|}
    if [ "$name" = pygmentize ] && [ "$size" = whole ]; then
      printf '%s\t%s\t-\t-\t-\t-\n' "$size" "$name" >>"$RESULTS"
      continue
    fi
    runs=$peer
    [ "$name" = pygmentize ] && [ "$size" = 10MB ] && runs=1
    # shellcheck disable=SC2086  # the command line is split on purpose
    measure "$size" "$name" "$runs" ${cmd//@IN@/$in}
  done
done

# --- Streaming: the first lines are out before the source has ended -----
mkfifo "$WORK/fifo.java"
"$JAVAPAGE" "$WORK/fifo.java" >"$WORK/stream.html" &
STREAM_PID=$!
exec 3<>"$WORK/fifo.java"
printf 'int first = 1;\n' >&3
sleep 1
LINES_EARLY=$(wc -l <"$WORK/stream.html")
printf 'int second = 2;\n' >&3
exec 3>&-
wait "$STREAM_PID"
LINES_LATE=$(wc -l <"$WORK/stream.html")

# --- Micro-benchmarks on the 10 MB corpus ---------------------------------
JAVAPAGE_CORPUS=$WORK/10MB.java "$PERFTEST" --benchmark_min_time=1 \
  >"$WORK/perftest.txt" 2>/dev/null
# The line loop alone (reader, scanner, writer; no system calls) at each
# size: the program's own cost per MB.
for size in "${SIZES[@]}"; do
  JAVAPAGE_CORPUS=$WORK/$size.java "$PERFTEST" --benchmark_filter=BM_LineLoop \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null |
    awk -v size="$size" '$1 == "BM_LineLoop_median" { print size, $2, $3 }' >>"$WORK/loop.txt"
done

# --- Report ---------------------------------------------------------------
report() {
  echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
  echo "Corpus: the .java files of $SRC_ZIP, concatenated in a fixed shuffled order;"
  echo "1MB and 10MB are its first whole files up to that many bytes (1 MB = 10^6 bytes)."
  for size in "${SIZES[@]}"; do
    printf '%s = %s bytes, ' "$size" "$(bytes_of "$WORK/$size.java")"
  done
  echo "every output to a file."
  echo
  echo "| input | program | runs | best s | median s | MB/s | x javapage | peak RSS MB |"
  echo "|---|---|---:|---:|---:|---:|---:|---:|"
  for size in "${SIZES[@]}"; do
    awk -F'\t' -v size="$size" -v bytes="$(bytes_of "$WORK/$size.java")" '
      $1 == size && $2 == "javapage" { base = $5 }
      $1 == size { row[++n] = $0 }
      END {
        for (i = 1; i <= n; i++) {
          split(row[i], f, "\t")
          if (f[3] == "-") {
            printf "| %s | %s | - | not run (about 1 s per MB) | | | | |\n", size, f[2]
            continue
          }
          printf "| %s | %s | %d | %.3f | %.3f | %.0f | %.2f | %.1f |\n", size, f[2], f[3],
                 f[4], f[5], bytes / 1e6 / f[5], f[5] / base, f[6] / 1024
        }
      }' "$RESULTS"
  done
  for s in "${SKIPPED[@]}"; do echo "Skipped: $s"; done
  echo
  echo "javapage against the floor (median over median), and its time per MB:"
  for size in "${SIZES[@]}"; do
    awk -F'\t' -v size="$size" -v bytes="$(bytes_of "$WORK/$size.java")" '
      $1 == size && $2 == "javapage" { jp = $5 }
      $1 == size && $2 == "floor" { fl = $5 }
      END { printf "- %s: %.3f x floor, %.2f ms per MB\n", size, jp / fl, jp * 1e3 / (bytes / 1e6) }
    ' "$RESULTS"
  done
  echo
  echo "The line loop alone (reader, scanner and writer in memory, no system calls), per MB:"
  while read -r size time unit; do
    awk -v size="$size" -v t="$time" -v unit="$unit" -v bytes="$(bytes_of "$WORK/$size.java")" '
      BEGIN { ms = unit == "s" ? t * 1e3 : unit == "us" ? t / 1e3 : t
              printf "- %s: %.2f ms per MB\n", size, ms / (bytes / 1e6) }'
  done <"$WORK/loop.txt"
  echo
  echo "Streaming (FIFO source): after its first line, with the source still open,"
  echo "the page held $LINES_EARLY lines (13 of the frame + 1); at the end, $LINES_LATE."
  echo
  echo "Micro-benchmarks, 10MB corpus in memory, one core:"
  echo '```'
  grep -E '^(BM_|Benchmark)' "$WORK/perftest.txt"
  echo '```'
}

if [ -n "$TABLE" ]; then
  report | tee "$TABLE"
else
  report
fi
