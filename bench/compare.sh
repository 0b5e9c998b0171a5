#!/usr/bin/env bash
# Times javapage beside its floors and the general highlighters, in one run
# on the same input: the JDK's own Java sources.
#
# The single-file table: javapage beside the floor (the finished page
# written one line per write call), cat and three highlighters, at about
# 1 MB, 10 MB and the whole corpus concatenated, every output to a file:
# best and median time, input MB/s, each time as a ratio to javapage's,
# and peak RSS; then javapage against the floor, its time per MB across
# sizes, a streaming check with a FIFO as the source, and the
# micro-benchmarks.
#
# The tree table: the JDK's sources unpacked in their folders, published
# by `javapage --out-dir --format=classic` with 1, 2, 4, ... jobs up to the
# cores; the site tree (the tree's default format, its declarations pass
# and list of types included) at all cores right after the classic one,
# with the ratio of the two and the peak RSS of both; the linked site tree
# beside the --no-xref one at all cores and at one job, and the linked
# tree against its own write floor (the tree floor rewriting the linked
# run's files); the tree
# floor (javapage_tree_floor: javapage's finished tree written file by
# file with as many threads); the shell loop a user writes without the
# tree mode; the highlighters' batch modes; the corpus as one file in tree
# mode; and the tree with --syntax=modern. Every program writes into a
# fresh folder on the same disk. Then the weight and Chromium's load time
# of one large page (bench/page_weight.sh) and one folder of many files
# against many folders (bench/one_folder.sh); then the targets, each
# reached or not, and a plot of the tree's time against the jobs.
#
# Usage: bench/compare.sh [--quick] [--tree-only] [--site-only] [--links-only]
#                         [--keep DIR] [--table FILE] [--plot FILE]
#   --quick       1 MB and 10 MB only in the single-file table (skips the
#                 whole corpus there)
#   --tree-only   the tree table only (and the page weight, one folder)
#   --site-only   about fifteen minutes: the site tree beside the classic
#                 tree at all cores (ratio, peak RSS), the links rows (as
#                 under --links-only), the page weight and load time, and
#                 one folder against many; no single-file table, no other
#                 row of the tree table, no plot
#   --links-only  about ten minutes, the links rows alone: the linked site
#                 tree (the default) and the --no-xref one at all cores,
#                 runs taken in turn with the tree floor rewriting the
#                 linked tree's files, the --no-xref tree's and the uses
#                 folder's (ratios, peak RSS, how long the pages and the
#                 uses pages take), then both at one job (time, peak RSS);
#                 no page weight, no one folder
#   --keep DIR    keep the corpus and the outputs in DIR instead of a
#                 temporary folder that is removed at the end
#   --table FILE  also write the report to FILE
#   --plot FILE   write the tree's plot (PNG) to FILE
# Environment: RUNS_FAST (default 10), RUNS_PEER (5), RUNS_WHOLE (5) and
# RUNS_WHOLE_PEER (1) set how many timed runs each program gets in the
# single-file table; RUNS_TREE (10) and RUNS_TREE_PEER (1) in the tree table;
# RUNS_LOAD (10) loads of each page; RUNS_FOLDER (5) runs of each one-folder
# row; RUNS_ONE_JOB (3) runs of each links row at one job.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-bench}
SRC_ZIP=/usr/lib/jvm/openjdk-17/lib/src.zip
RUNS_FAST=${RUNS_FAST:-10}
RUNS_PEER=${RUNS_PEER:-5}
RUNS_WHOLE=${RUNS_WHOLE:-5}
RUNS_WHOLE_PEER=${RUNS_WHOLE_PEER:-1}
RUNS_TREE=${RUNS_TREE:-10}
RUNS_TREE_PEER=${RUNS_TREE_PEER:-1}
RUNS_ONE_JOB=${RUNS_ONE_JOB:-3}
QUICK=0
TREE_ONLY=0
SITE_ONLY=0
LINKS_ONLY=0
KEEP=
TABLE=
PLOT=

while [ $# -gt 0 ]; do
  case "$1" in
    --quick) QUICK=1 ;;
    --tree-only) TREE_ONLY=1 ;;
    --site-only) SITE_ONLY=1 TREE_ONLY=1 ;;
    --links-only) LINKS_ONLY=1 SITE_ONLY=1 TREE_ONLY=1 ;;
    --keep) KEEP=$(mkdir -p "$2" && cd "$2" && pwd); shift ;;
    --table) TABLE=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift ;;
    --plot) PLOT=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift ;;
    *)
      echo "usage: $0 [--quick] [--tree-only] [--site-only] [--links-only] [--keep DIR]" \
        "[--table FILE] [--plot FILE]" >&2
      exit 2
      ;;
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

for pkg in cmake g++ make libbenchmark-dev unzip time hyperfine gnuplot-nox openjdk-17-source \
  python3; do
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

# The tree rows hold some trees of the JDK's pages at once (about 1.2 GB
# each for the linked site tree).
if [ "$(df -Pk "$WORK" | awk 'NR == 2 { print $4 }')" -lt 8000000 ]; then
  say "warning: less than 8 GB free in $WORK; the tree rows may fill the disk"
fi

# --- Build (release) ----------------------------------------------------
say "building in $BUILD"
cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DJAVAPAGE_BENCH=ON \
  -DBUILD_TESTING=OFF >"$WORK/build.log" 2>&1 || { cat "$WORK/build.log" >&2; exit 1; }
cmake --build "$BUILD" -j 8 --target javapage javapage_floor javapage_tree_floor javapage_perftest \
  >>"$WORK/build.log" 2>&1 || { cat "$WORK/build.log" >&2; exit 1; }
JAVAPAGE=$BUILD/javapage
FLOOR=$BUILD/bench/javapage_floor
TREE_FLOOR=$BUILD/bench/javapage_tree_floor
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

# --- The tree table ---------------------------------------------------------
CORES=$(nproc)
JOBS_LIST=()
for ((jobs = 1; jobs < CORES; jobs *= 2)); do JOBS_LIST+=("$jobs"); done
JOBS_LIST+=("$CORES")
TREE=$WORK/tree                   # every output of the tree table, one disk
TREE_RESULTS=$WORK/tree.tsv       # program, jobs, runs, best, median, rss KB, note
TREE_BYTES=$(bytes_of "$WORK/whole.java")  # the same bytes as the tree's sources

# Makes `out` fresh before each run: removed, and made empty for a program
# that wants it to exist; it runs outside the clock.
cat >"$WORK/fresh.sh" <<'SCRIPT'
#!/bin/sh
rm -rf "$1"
if [ "$2" = make ]; then mkdir -p "$1"; fi
SCRIPT
# What a user does without the tree mode: a process and a shell per file.
# The folders of the mirror are made first, then one run and redirect each.
cat >"$WORK/loop.sh" <<'SCRIPT'
#!/bin/sh
# loop.sh JAVAPAGE SRC OUT JOBS
set -e
cd "$2"
mkdir -p "$3"
find . -type d -print0 | (cd "$3" && xargs -0 mkdir -p)
find . -name '*.java' -print0 |
  xargs -0 -P "$4" -n 1 sh -c '"$1" "$3" >"$2/$3.html"' sh "$1" "$3"
SCRIPT
# The highlighters' batch modes, run from the top of the sources.
cat >"$WORK/highlight-tree.sh" <<'SCRIPT'
#!/bin/sh
# highlight-tree.sh SRC OUT (OUT exists)
cd "$1" && exec highlight -O html -B '*.java' -d "$2" -q
SCRIPT
cat >"$WORK/source-highlight-tree.sh" <<'SCRIPT'
#!/bin/sh
# source-highlight-tree.sh SRC OUT (OUT exists)
cd "$1" && find . -name '*.java' -print0 |
  xargs -0 source-highlight -s java -f html -q --output-dir="$2"
SCRIPT

median_of() {  # median_of FILE: best and median of the numbers in FILE, one a line
  sort -g "$1" | awk '{ v[++n] = $1 } END {
    m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
    printf "%s\t%s\n", v[1], m }'
}

# measure_tree NAME JOBS RUNS OUT MAKE NOTE COMMAND...: one run under GNU
# time for the peak RSS (it also warms the caches), then RUNS timed runs,
# each into a fresh OUT (MAKE "make": OUT made empty first). With RUNS 1
# the run under GNU time is the timed one.
measure_tree() {
  local name=$1 jobs=$2 runs=$3 out=$4 make=$5 note=$6 best median
  shift 6
  say "tree: $name, --jobs=$jobs ($runs runs)"
  sh "$WORK/fresh.sh" "$out" "$make"
  /usr/bin/time -f '%e %M' -o "$WORK/rss" "$@" >"$WORK/out.txt" 2>"$WORK/err" ||
    { say "$name failed:"; cat "$WORK/err" >&2; exit 1; }
  [ -n "$(find "$out" -name '*.html' -print -quit)" ] || { say "$name wrote no page"; exit 1; }
  if [ "$runs" = 1 ]; then
    best=$(awk '{ print $1 }' "$WORK/rss") median=$best
  else
    hyperfine -N --runs "$runs" --prepare "sh $WORK/fresh.sh $out $make" -n "$name" \
      --export-csv "$WORK/h.csv" "$*" >"$WORK/hyperfine.log" 2>&1 ||
      { cat "$WORK/hyperfine.log" >&2; exit 1; }
    # CSV columns: command,mean,stddev,median,user,system,min,max (counted
    # from the end: a name may hold a comma)
    best=$(awk -F, 'NR == 2 { print $(NF - 1) }' "$WORK/h.csv")
    median=$(awk -F, 'NR == 2 { print $(NF - 4) }' "$WORK/h.csv")
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$jobs" "$runs" "$best" "$median" \
    "$(awk '{ print $2 }' "$WORK/rss")" "$note" >>"$TREE_RESULTS"
}

# last_note NOTE: sets the note of the tree table's last row.
last_note() {
  awk -F'\t' -v OFS='\t' -v note="$1" -v last="$(wc -l <"$TREE_RESULTS")" \
    'NR == last { $7 = note } { print }' "$TREE_RESULTS" >"$TREE_RESULTS.new"
  mv "$TREE_RESULTS.new" "$TREE_RESULTS"
}

# The tree floor at JOBS threads: its own clock, the first run (a warm-up)
# left out.
measure_tree_floor() {
  local jobs=$1 out=$TREE/floor
  say "tree: floor, $jobs threads ($RUNS_TREE runs)"
  rm -rf "$out"
  "$TREE_FLOOR" --threads "$jobs" --runs $((RUNS_TREE + 1)) "$TREE/pages" "$out" |
    tail -n +2 >"$WORK/floor-times"
  printf 'floor\t%s\t%s\t%s\t-\tholds the tree in memory\n' "$jobs" "$RUNS_TREE" \
    "$(median_of "$WORK/floor-times")" >>"$TREE_RESULTS"
}

# Whether the option is there, and whether it changes any page.
MODERN=0
MODERN_NOTE=
if "$JAVAPAGE" --syntax=modern "$WORK/src/java.base/java/lang/Object.java" \
  >"$WORK/modern.html" 2>/dev/null; then
  MODERN=1
  "$JAVAPAGE" "$WORK/src/java.base/java/lang/Object.java" >"$WORK/classic.html"
  cmp -s "$WORK/modern.html" "$WORK/classic.html" &&
    MODERN_NOTE="its pages equal the classic ones"
fi

# turn_run NAME OUT WARM OPTION...: one run of javapage on the sources into
# a fresh OUT (removed outside the clock); its wall time goes to
# $WORK/turn-NAME and its peak RSS (GNU time) to $WORK/turn-rss-NAME,
# unless WARM is 1 (a warm-up, left out).
turn_run() {
  local name=$1 out=$2 warm=$3 start end
  shift 3
  rm -rf "$out"
  start=$(date +%s%N)
  /usr/bin/time -f %M -o "$WORK/rss" "$JAVAPAGE" --out-dir="$out" "$@" "$WORK/src" \
    >"$WORK/out.txt" 2>"$WORK/err" ||
    { say "javapage --out-dir=$out $* failed:"; cat "$WORK/err" >&2; exit 1; }
  end=$(date +%s%N)
  [ "$warm" = 1 ] && return 0
  awk -v ns=$((end - start)) 'BEGIN { printf "%.6f\n", ns / 1e9 }' >>"$WORK/turn-$name"
  cat "$WORK/rss" >>"$WORK/turn-rss-$name"
}

# turn_floor NAME MODE TREE WARM: the tree floor rewriting TREE with as many
# threads as cores (--mode MODE) into a fresh folder; two runs in the one
# process, the first a warm-up: the second's time (its own clock) goes to
# $WORK/turn-NAME unless WARM is 1. The copy is removed after the warm-up
# round's check that it equals TREE (FLOOR_SAME is 0 when one does not).
turn_floor() {
  local name=$1 mode=$2 tree=$3 warm=$4 out=$TREE/floor-$1
  rm -rf "$out"
  "$TREE_FLOOR" --threads "$CORES" --runs 2 --mode "$mode" "$tree" "$out" >"$WORK/floor-out" ||
    { say "javapage_tree_floor --mode $mode $tree failed"; exit 1; }
  if [ "$warm" = 1 ]; then
    diff -rq "$tree" "$out" >/dev/null || FLOOR_SAME=0
  else
    tail -n 1 "$WORK/floor-out" >>"$WORK/turn-$name"
  fi
  rm -rf "$out"
}

# turn_reset NAME...: empties the times and peak RSS of the rows named.
turn_reset() {
  local name
  for name in "$@"; do : >"$WORK/turn-$name" && : >"$WORK/turn-rss-$name"; done
}

# The site tree and the classic tree at all cores, taken in turn run by run
# (one warm-up each, left out), so that both meet the same machine even when
# its load moves: the wall time of each run and the peak RSS over the runs
# (GNU time).
site_rows() {
  local r
  say "tree: classic and site in turn, --jobs=$CORES ($RUNS_TREE runs each)"
  turn_reset classic site
  for ((r = 0; r <= RUNS_TREE; r++)); do
    turn_run classic "$TREE/turn-classic" $((r == 0)) --jobs="$CORES" --format=classic
    turn_run site "$TREE/turn-site" $((r == 0)) --jobs="$CORES"
  done
  SITE_FILES=$(find "$TREE/turn-site" -type f | wc -l)
  SITE_BYTES=$(du -sb "$TREE/turn-site" | cut -f1)
  if [ -f "$TREE/turn-site/types.html" ]; then
    SITE_TYPES="its declarations pass and types.html included"
  else
    SITE_TYPES="**no types.html: this build has no declarations pass to include**"
  fi
  printf 'javapage, in turn\t%s\t%s\t%s\t%s\tthe classic tree, runs taken in turn with the site tree'"'"'s\n' \
    "$CORES" "$RUNS_TREE" "$(median_of "$WORK/turn-classic")" \
    "$(sort -n "$WORK/turn-rss-classic" | tail -n 1)" >>"$TREE_RESULTS"
  printf 'javapage site, in turn\t%s\t%s\t%s\t%s\tthe default format: %s files, %s bytes; %s\n' \
    "$CORES" "$RUNS_TREE" "$(median_of "$WORK/turn-site")" \
    "$(sort -n "$WORK/turn-rss-site" | tail -n 1)" "$SITE_FILES" "$SITE_BYTES" "$SITE_TYPES" \
    >>"$TREE_RESULTS"
}

# links_row NAME JOBS RUNS TURN NOTE: a row of the links rows from the
# times (and peak RSS, "-" when none) of $WORK/turn-TURN.
links_row() {
  local rss=-
  [ ! -s "$WORK/turn-rss-$4" ] || rss=$(sort -n "$WORK/turn-rss-$4" | tail -n 1)
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$(median_of "$WORK/turn-$4")" "$rss" "$5" \
    >>"$TREE_RESULTS"
}

# phase_spans DIR: appends to $WORK/span-pages and $WORK/span-uses the
# seconds from the first to the last source page written in DIR and from
# the first to the last uses page, by the files' modification times (the
# kernel's coarse clock: some milliseconds).
phase_spans() {
  find "$1" -path "$1/uses" -prune -o -type f -name '*.java.html' -printf '%T@\n' |
    sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.3f\n", b - a }' \
    >>"$WORK/span-pages"
  find "$1/uses" -type f -printf '%T@\n' 2>/dev/null |
    sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.3f\n", b - a }' \
    >>"$WORK/span-uses"
}

# tree_size DIR: "N files (U uses pages), B bytes" (the files' bytes, no
# folder's).
tree_size() {
  local uses=0
  [ ! -d "$1/uses" ] || uses=$(find "$1/uses" -type f | wc -l)
  find "$1" -type f -printf '%s\n' |
    awk -v uses="$uses" '{ bytes += $1 } END { printf "%d files (%d uses pages), %d bytes", NR, uses, bytes }'
}

# The linked site tree (the default) and the --no-xref one at all cores,
# with the tree floor rewriting the linked tree's own files (the output of
# a first linked run, kept) in both its modes and the --no-xref tree's
# (what the links add to the writes alone), all taken in turn run by run
# (one warm-up round, left out); then both trees at one job, in turn, for
# their peak RSS.
links_rows() {
  local r floor_same one
  say "tree: linked, --no-xref and the linked tree's floor in turn, --jobs=$CORES" \
    "($RUNS_TREE runs each)"
  turn_reset linked noxref floor-rename floor-tmpfile floor-noxref floor-uses linked-1 noxref-1
  : >"$WORK/span-pages"
  : >"$WORK/span-uses"
  FLOOR_SAME=1
  turn_run linked "$TREE/linked-pages" 1 --jobs="$CORES"
  turn_run noxref "$TREE/noxref-pages" 1 --jobs="$CORES" --no-xref
  for ((r = 0; r <= RUNS_TREE; r++)); do
    turn_run linked "$TREE/turn-linked" $((r == 0)) --jobs="$CORES"
    [ "$r" = 0 ] || phase_spans "$TREE/turn-linked"
    turn_run noxref "$TREE/turn-noxref" $((r == 0)) --jobs="$CORES" --no-xref
    turn_floor floor-rename rename "$TREE/linked-pages" $((r == 0))
    turn_floor floor-tmpfile tmpfile "$TREE/linked-pages" $((r == 0))
    turn_floor floor-noxref rename "$TREE/noxref-pages" $((r == 0))
    turn_floor floor-uses rename "$TREE/linked-pages/uses" $((r == 0))
  done
  LINKED_SIZE=$(tree_size "$TREE/turn-linked")
  if [ $FLOOR_SAME = 1 ] && diff -rq "$TREE/linked-pages" "$TREE/turn-linked" >/dev/null; then
    floor_same="the same files and bytes as the timed linked runs"
  else
    floor_same="**its files differ from the timed linked runs'**"
  fi
  rm -rf "$TREE/linked-pages" "$TREE/noxref-pages"
  say "tree: linked and --no-xref in turn, --jobs=1 ($RUNS_ONE_JOB runs each)"
  for ((r = 0; r < RUNS_ONE_JOB; r++)); do
    turn_run linked-1 "$TREE/turn-linked-1" 0 --jobs=1
    turn_run noxref-1 "$TREE/turn-noxref-1" 0 --jobs=1 --no-xref
  done
  links_row "site linked, in turn" "$CORES" "$RUNS_TREE" linked \
    "the default (links and uses pages): $LINKED_SIZE"
  links_row "site --no-xref, in turn" "$CORES" "$RUNS_TREE" noxref \
    "$(tree_size "$TREE/turn-noxref")"
  links_row "floor of linked, rename, in turn" "$CORES" "$RUNS_TREE" floor-rename \
    "the linked tree rewritten, each file under a temporary name renamed into place; $floor_same"
  links_row "floor of linked, tmpfile, in turn" "$CORES" "$RUNS_TREE" floor-tmpfile \
    "the same, each file unnamed (O_TMPFILE) and linked under its name"
  links_row "floor of --no-xref, rename, in turn" "$CORES" "$RUNS_TREE" floor-noxref \
    "the --no-xref tree rewritten as the rename floor does"
  links_row "floor of linked uses/ alone, rename, in turn" "$CORES" "$RUNS_TREE" floor-uses \
    "the linked tree's uses pages alone, one folder, rewritten as the rename floor does"
  one=$(tree_size "$TREE/turn-linked-1")
  [ "$one" = "$LINKED_SIZE" ] || one="**$one, not as at $CORES jobs**"
  links_row "site linked, in turn" 1 "$RUNS_ONE_JOB" linked-1 "$one"
  links_row "site --no-xref, in turn" 1 "$RUNS_ONE_JOB" noxref-1 \
    "$(tree_size "$TREE/turn-noxref-1")"
  rm -rf "$TREE/turn-linked-1" "$TREE/turn-noxref-1"
  # What the linked tree holds beyond the --no-xref one, as the tables the
  # sharded steps write: the declarations of every source, and the uses.
  if ! "$JAVAPAGE" --declarations="$WORK/declarations" "$WORK/src" 2>"$WORK/err" ||
    ! "$JAVAPAGE" --out-dir="$TREE/shard" --with-declarations="$WORK/declarations" \
      --uses="$WORK/uses" "$WORK/src" 2>"$WORK/err"; then
    say "the declarations or uses table failed:"
    cat "$WORK/err" >&2
    exit 1
  fi
  rm -rf "$TREE/shard"
  DECLARATIONS_BYTES=$(bytes_of "$WORK/declarations")
  USES_BYTES=$(bytes_of "$WORK/uses")
}

# The targets of the links rows.
links_targets() {
  local linked noxref floor tmpfile noxref_floor uses_floor jobs rss bound
  linked=$(tree_value "site linked, in turn" "$CORES" 5)
  noxref=$(tree_value "site --no-xref, in turn" "$CORES" 5)
  floor=$(tree_value "floor of linked, rename, in turn" "$CORES" 5)
  tmpfile=$(tree_value "floor of linked, tmpfile, in turn" "$CORES" 5)
  noxref_floor=$(tree_value "floor of --no-xref, rename, in turn" "$CORES" 5)
  uses_floor=$(tree_value "floor of linked uses/ alone, rename, in turn" "$CORES" 5)
  printf -- '- tree, --jobs=%s: the linked site tree %.3f times the --no-xref one (at most 1.3): %s\n' \
    "$CORES" "$(check_value "$linked / $noxref")" "$(mark "$(check "$linked / $noxref <= 1.3")")"
  printf -- '- tree, --jobs=%s: the linked site tree %.3f times its own write floor (%s rewritten by %s threads; at most 2): %s\n' \
    "$CORES" "$(check_value "$linked / $floor")" "$LINKED_SIZE" "$CORES" \
    "$(mark "$(check "$linked / $floor <= 2")")"
  printf -- '- tree, --jobs=%s: against the floor with each file unnamed (O_TMPFILE) and linked, %.3f times (no target)\n' \
    "$CORES" "$(check_value "$linked / $tmpfile")"
  printf -- '- tree, --jobs=%s: the floor of the linked tree %.3f times the floor of the --no-xref one (the writes alone; no target)\n' \
    "$CORES" "$(check_value "$floor / $noxref_floor")"
  printf -- '- where the linked run'"'"'s time goes, --jobs=%s (medians, by the files'"'"' times): its source pages written over %.3f s, its uses pages over %.3f s, of %.3f s; the uses pages alone %.2f times their own floor (no target)\n' \
    "$CORES" "$(median_of "$WORK/span-pages" | cut -f2)" "$(median_of "$WORK/span-uses" | cut -f2)" \
    "$linked" "$(check_value "$(median_of "$WORK/span-uses" | cut -f2) / $uses_floor")"
  for jobs in "$CORES" 1; do
    bound=$((4 + 2 * jobs))
    for name in "site linked, in turn" "site --no-xref, in turn"; do
      rss=$(tree_value "$name" "$jobs" 6)
      printf -- '- peak RSS, %s tree, --jobs=%s: %.1f MB (at most 4 + 2 x jobs = %d MB, the bound doc/performance.md states for the tree): %s\n' \
        "$([ "$name" = "site linked, in turn" ] && echo linked || echo --no-xref)" "$jobs" \
        "$(check_value "$rss / 1024")" "$bound" "$(mark "$(check "$rss / 1024 <= $bound")")"
    done
  done
  printf -- '- beside the peak RSS: the declarations table of the sources %.1f MB, their uses table %.1f MB (as the sharded steps write them)\n' \
    "$(check_value "$DECLARATIONS_BYTES / 1e6")" "$(check_value "$USES_BYTES / 1e6")"
}

tree_table() {
  local jobs pages
  : >"$TREE_RESULTS"
  rm -rf "$TREE"
  mkdir -p "$TREE"
  TREE_FILES=$(find "$WORK/src" -name '*.java' | wc -l)
  TREE_FOLDERS=$(find "$WORK/src" -mindepth 1 -type d | wc -l)

  if [ $LINKS_ONLY = 1 ]; then
    links_rows
    return
  fi
  # javapage's own tree: the floor's input, and the pages the others match.
  say "tree: javapage's tree for the floor"
  "$JAVAPAGE" --out-dir="$TREE/pages" --format=classic "$WORK/src" 2>"$WORK/err" ||
    { say "javapage --out-dir failed:"; cat "$WORK/err" >&2; exit 1; }
  TREE_OUT_FILES=$(find "$TREE/pages" -type f | wc -l)
  TREE_OUT_BYTES=$(du -sb "$TREE/pages" | cut -f1)

  if [ $SITE_ONLY = 1 ]; then
    site_rows
    links_rows
    return
  fi
  for jobs in "${JOBS_LIST[@]}"; do
    measure_tree javapage "$jobs" "$RUNS_TREE" "$TREE/out" - "" \
      "$JAVAPAGE" --out-dir="$TREE/out" --format=classic --jobs="$jobs" "$WORK/src"
    measure_tree_floor "$jobs"
  done
  site_rows
  # Right after classic at all cores, so that both meet the same machine.
  if [ $MODERN = 1 ]; then
    measure_tree "javapage modern" "$CORES" "$RUNS_TREE" "$TREE/out" - "$MODERN_NOTE" \
      "$JAVAPAGE" --out-dir="$TREE/out" --format=classic --syntax=modern --jobs="$CORES" \
      "$WORK/src"
  else
    printf 'javapage modern\t%s\t-\t-\t-\t-\tnot available (--syntax=modern fails)\n' \
      "$CORES" >>"$TREE_RESULTS"
  fi
  links_rows

  measure_tree "xargs loop" "$CORES" "$RUNS_TREE" "$TREE/loop" - \
    "a process and a shell per file; RSS of the largest" \
    sh "$WORK/loop.sh" "$JAVAPAGE" "$WORK/src" "$TREE/loop" "$CORES"
  if diff -r -x index.html "$TREE/pages" "$TREE/loop" >/dev/null; then
    LOOP_SAME="every page of the tree equals the loop's (single mode)"
  else
    LOOP_SAME="**some page of the tree differs from the loop's (single mode)**"
  fi

  if install_pkg highlight; then
    measure_tree "highlight -B" 1 "$RUNS_TREE_PEER" "$TREE/highlight" make "" \
      sh "$WORK/highlight-tree.sh" "$WORK/src" "$TREE/highlight"
    pages=$(find "$TREE/highlight" -name '*.html' | wc -l)
    last_note "no layout: one flat folder, a clashing name joined with its path by _ ($pages pages)"
  fi
  if install_pkg source-highlight; then
    measure_tree "source-highlight" 1 "$RUNS_TREE_PEER" "$TREE/source-highlight" make "" \
      sh "$WORK/source-highlight-tree.sh" "$WORK/src" "$TREE/source-highlight"
    pages=$(find "$TREE/source-highlight" -name '*.html' | wc -l)
    last_note "no layout: one flat folder, a clashing name overwrites the earlier page ($pages of $TREE_FILES pages kept)"
  fi

  measure_tree "javapage, one file" 1 "$RUNS_TREE" "$TREE/one" - "the corpus concatenated" \
    "$JAVAPAGE" --out-dir="$TREE/one" --format=classic --jobs=1 "$WORK/whole.java"
}

# tree_value NAME JOBS COLUMN: a figure of the tree table (4 best, 5 median,
# 6 RSS KB), empty when not measured.
tree_value() {
  awk -F'\t' -v name="$1" -v jobs="$2" -v col="$3" \
    '$1 == name && $2 == jobs && $col != "-" { print $col }' "$TREE_RESULTS"
}

tree_report() {
  local base base_name="javapage"
  echo "Tree: the .java files of $SRC_ZIP unpacked in their module folders,"
  if [ $LINKS_ONLY = 1 ]; then
    echo "$TREE_FILES files in $TREE_FOLDERS folders, $TREE_BYTES bytes. Each program"
    base_name="--no-xref"
  else
    echo "$TREE_FILES files in $TREE_FOLDERS folders, $TREE_BYTES bytes; javapage's classic tree:"
    echo "$TREE_OUT_FILES files (pages and index pages), $TREE_OUT_BYTES bytes. Each program"
  fi
  echo "writes into a fresh folder on the same disk (removed before each run,"
  echo "outside the clock); warm caches. MB/s: of input. The floor's time is its"
  echo "own clock, loading left out. Rows \"in turn\": their runs taken in turn, round"
  echo "by round, one warm-up round left out."
  echo
  echo "| program | jobs | runs | best s | median s | MB/s | x $base_name at $CORES jobs | peak RSS MB | notes |"
  echo "|---|---:|---:|---:|---:|---:|---:|---:|---|"
  base=$(tree_value javapage "$CORES" 5)
  [ -n "$base" ] || base=$(tree_value "javapage, in turn" "$CORES" 5)
  [ -n "$base" ] || base=$(tree_value "site --no-xref, in turn" "$CORES" 5)
  awk -F'\t' -v bytes="$TREE_BYTES" -v base="$base" '
    {
      if ($3 == "-") { printf "| %s | %s | - | - | - | - | - | - | %s |\n", $1, $2, $7; next }
      rss = $6 == "-" ? "-" : sprintf("%.1f", $6 / 1024)
      printf "| %s | %s | %d | %.3f | %.3f | %.0f | %.2f | %s | %s |\n", $1, $2, $3, $4, $5,
             bytes / 1e6 / $5, $5 / base, rss, $7
    }' "$TREE_RESULTS"
  for s in "${SKIPPED[@]}"; do echo "Skipped: $s"; done
  [ $SITE_ONLY = 1 ] || { echo; echo "Pages: $LOOP_SAME."; }
}

# mark OK: "reached" or "**not reached**".
mark() { if [ "$1" = 1 ]; then echo reached; else echo "**not reached**"; fi; }
# check EXPR: 1 when the awk expression holds.
check() { awk "BEGIN { print ($1) ? 1 : 0 }"; }

targets_report() {
  local jp jobs t t1 n bound fl rss hl xl one classic modern size site
  jp=$(tree_value "javapage, in turn" "$CORES" 5)
  echo "Targets (ratios of medians from this run):"
  echo
  links_targets
  if [ $LINKS_ONLY = 1 ]; then
    echo "- the other targets: not measured in this run (--links-only)"
    return
  fi
  site=$(tree_value "javapage site, in turn" "$CORES" 5)
  printf -- '- tree, --jobs=%s: the site tree %.3f times the classic tree (at most 1.2; %s): %s\n' \
    "$CORES" "$(check_value "$site / $jp")" "${SITE_TYPES//\*/}" \
    "$(mark "$(check "$site / $jp <= 1.2")")"
  for name in "javapage, in turn" "javapage site, in turn"; do
    rss=$(tree_value "$name" "$CORES" 6)
    printf -- '- peak RSS, %s tree, --jobs=%s: %.1f MB (at most %d MB): %s\n' \
      "$([ "$name" = "javapage, in turn" ] && echo classic || echo site)" "$CORES" \
      "$(check_value "$rss / 1024")" $((4 + 2 * CORES)) \
      "$(mark "$(check "$rss / 1024 <= 4 + 2 * $CORES")")"
  done
  sed -n 's/^- /- page weight: /p' "$WORK/page-weight.txt"
  sed -n 's/^- /- one folder: /p' "$WORK/one-folder.txt"
  if [ $SITE_ONLY = 1 ]; then
    echo "- the other targets: not measured in this run (--site-only)"
    return
  fi
  jp=$(tree_value javapage "$CORES" 5)
  hl=$(tree_value "highlight -B" 1 5)
  if [ -n "$hl" ]; then
    t=$(check "$hl / $jp >= 100")
    printf -- '- --jobs=%s: %.1f times faster than highlight -B (at least 100): %s\n' \
      "$CORES" "$(check_value "$hl / $jp")" "$(mark "$t")"
  else
    echo "- highlight -B: not measured (not installed)"
  fi
  xl=$(tree_value "xargs loop" "$CORES" 5)
  t=$(check "$xl / $jp >= 10")
  printf -- '- --jobs=%s: %.1f times faster than the xargs loop (at least 10): %s\n' \
    "$CORES" "$(check_value "$xl / $jp")" "$(mark "$t")"
  for jobs in "${JOBS_LIST[@]}"; do
    t=$(tree_value javapage "$jobs" 5)
    fl=$(tree_value floor "$jobs" 5)
    printf -- '- --jobs=%s: %.2f times the tree floor (at most 1.5): %s\n' \
      "$jobs" "$(check_value "$t / $fl")" "$(mark "$(check "$t / $fl <= 1.5")")"
  done
  n=$((CORES < 8 ? CORES : 8))
  t1=$(tree_value javapage 1 5)
  for jobs in "${JOBS_LIST[@]}"; do
    if [ "$jobs" -lt 2 ] || [ "$jobs" -gt "$n" ]; then continue; fi
    t=$(tree_value javapage "$jobs" 5)
    bound=$(check_value "1.3 * $t1 / $jobs")
    printf -- '- scaling, --jobs=%s: %.3f s, %.2f times 1 job (at most %.3f s): %s\n' "$jobs" "$t" \
      "$(check_value "$t1 / $t")" "$bound" "$(mark "$(check "$t <= $bound")")"
  done
  if [ "$n" -lt 2 ]; then echo "- scaling: not measured (1 core)"; fi
  for jobs in "${JOBS_LIST[@]}"; do
    rss=$(tree_value javapage "$jobs" 6)
    printf -- '- peak RSS, --jobs=%s: %.1f MB (at most %d MB): %s\n' "$jobs" \
      "$(check_value "$rss / 1024")" $((4 + 2 * jobs)) \
      "$(mark "$(check "$rss / 1024 <= 4 + 2 * $jobs")")"
  done
  one=$(tree_value "javapage, one file" 1 5)
  printf -- '- one file in tree mode: %.0f MB/s (at least 600): %s\n' \
    "$(check_value "$TREE_BYTES / 1e6 / $one")" \
    "$(mark "$(check "$TREE_BYTES / 1e6 / $one >= 600")")"
  modern=$(tree_value "javapage modern" "$CORES" 5)
  if [ -n "$modern" ]; then
    printf -- '- tree, --jobs=%s: --syntax=modern %.3f times classic (at most 1.10): %s\n' \
      "$CORES" "$(check_value "$modern / $jp")" "$(mark "$(check "$modern / $jp <= 1.10")")"
  else
    echo "- --syntax=modern: not available"
  fi
  if [ $TREE_ONLY = 1 ]; then
    echo "- single-file mode and scanner: not measured in this run (--tree-only)"
    return
  fi
  for size in "${SIZES[@]}"; do
    t=$(awk -F'\t' -v size="$size" '$1 == size && $2 == "javapage" { print $5 }' "$RESULTS")
    fl=$(awk -F'\t' -v size="$size" '$1 == size && $2 == "floor" { print $5 }' "$RESULTS")
    printf -- '- single file, %s: %.3f times its per-line floor (at most 1.10): %s\n' "$size" \
      "$(check_value "$t / $fl")" "$(mark "$(check "$t / $fl <= 1.10")")"
    classic=$t
    modern=$(awk -F'\t' -v size="$size" '$1 == size && $2 == "javapage modern" { print $5 }' "$RESULTS")
    if [ -n "$modern" ]; then
      printf -- '- single file, %s: --syntax=modern %.3f times classic (at most 1.10): %s\n' \
        "$size" "$(check_value "$modern / $classic")" \
        "$(mark "$(check "$modern / $classic <= 1.10")")"
    fi
  done
  t=$(scanner_mbps)
  printf -- '- scanner, 10MB in memory, one core: %.0f MB/s (at least 1000): %s\n' "$t" \
    "$(mark "$(check "$t >= 1000")")"
}

check_value() { awk "BEGIN { print $1 }"; }

# The scanner's bytes per second in the micro-benchmarks, in MB/s.
scanner_mbps() {
  awk '$1 == "BM_ScanLine" {
    for (i = 1; i <= NF; i++) if ($i ~ /^bytes_per_second=/) {
      v = substr($i, 18); unit = substr(v, length(v) - 2, 1); v += 0
      f = unit == "G" ? 1024 : unit == "M" ? 1 : unit == "k" ? 1 / 1024 : 1 / 1048576
      print v * f * 1048576 / 1e6
    } }' "$WORK/perftest.txt"
}

# The tree's time against the jobs, javapage and the floor, with the loop
# and the peers as lines across.
tree_plot() {
  local png=$1 data=$WORK/plot.tsv jobs lines xl hl sh
  : >"$data"
  for jobs in "${JOBS_LIST[@]}"; do
    printf '%s\t%s\t%s\n' "$jobs" "$(tree_value javapage "$jobs" 5)" \
      "$(tree_value floor "$jobs" 5)" >>"$data"
  done
  xl=$(tree_value "xargs loop" "$CORES" 5)
  hl=$(tree_value "highlight -B" 1 5)
  sh=$(tree_value "source-highlight" 1 5)
  lines="'$data' using 1:2 with linespoints lw 2 pt 7 lc rgb '#1f4e9c' title 'javapage --out-dir', "
  lines+="'$data' using 1:3 with linespoints lw 2 pt 5 lc rgb '#2a9d3a' title 'tree floor, same threads', "
  lines+="$xl with lines lw 2 dt 2 lc rgb '#c0392b' title 'xargs loop, $CORES jobs'"
  [ -z "$hl" ] || lines+=", $hl with lines lw 2 dt 3 lc rgb '#8e44ad' title 'highlight -B, 1 core'"
  [ -z "$sh" ] || lines+=", $sh with lines lw 2 dt 4 lc rgb '#7f6000' title 'source-highlight, 1 core'"
  gnuplot <<PLOT
set terminal pngcairo size 1000,560 font ",11"
set output '$png'
set title "Publishing the JDK's sources ($TREE_FILES files, $((TREE_BYTES / 1000000)) MB), median of $RUNS_TREE runs, $CORES cores"
set xlabel 'jobs (threads)'
set ylabel 'seconds (log scale)'
set logscale y
set logscale x 2
set xtics ($(IFS=,; echo "${JOBS_LIST[*]}"))
set xrange [0.8:$((CORES + CORES / 4 + 1))]
set key outside right top
set grid
plot $lines
PLOT
}

# --- The single-file table ----------------------------------------------------
single_table() {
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
    if [ $MODERN = 1 ]; then
      measure "$size" "javapage modern" "$fast" "$JAVAPAGE" --syntax=modern "$in"
    fi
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
  rm -f "$WORK/fifo.java"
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
}

single_report() {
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

# --- Run, report, plot ----------------------------------------------------------
cd "$WORK"
[ $TREE_ONLY = 1 ] || single_table
tree_table
if [ $LINKS_ONLY = 0 ]; then
  say "page weight and load time"
  JAVAPAGE=$JAVAPAGE RUNS_LOAD=${RUNS_LOAD:-10} "$ROOT/bench/page_weight.sh" \
    --table "$WORK/page-weight.txt" "$WORK" >/dev/null
  say "one folder of many files"
  BUILD=$BUILD RUNS=${RUNS_FOLDER:-5} "$ROOT/bench/one_folder.sh" \
    --table "$WORK/one-folder.txt" "$WORK" >/dev/null
fi

report() {
  if [ $TREE_ONLY = 0 ]; then
    single_report
    echo
  else
    echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //')"
    echo
  fi
  tree_report
  echo
  [ $LINKS_ONLY = 0 ] || { targets_report; return; }
  echo "One large page:"
  echo
  grep -v '^- ' "$WORK/page-weight.txt"
  echo "One folder of many files:"
  echo
  grep -v '^- ' "$WORK/one-folder.txt"
  targets_report
}

if [ -n "$TABLE" ]; then
  report | tee "$TABLE"
else
  report
fi
if [ $SITE_ONLY = 1 ]; then
  say "no plot under --site-only or --links-only"
elif command -v gnuplot >/dev/null; then
  tree_plot "${PLOT:-$WORK/tree-plot.png}"
  say "plot: ${PLOT:-$WORK/tree-plot.png}"
else
  say "no plot: gnuplot is not installed"
fi
