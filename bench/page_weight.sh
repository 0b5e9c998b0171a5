#!/usr/bin/env bash
# The weight of large pages and how fast Chromium loads them: the JDK's
# java/lang/Character.java and the largest source of java.base, each as the
# site tree's page (java.base published as a tree, so that its links are
# there), as the `--syntax=modern --line-numbers` page, as the classic page,
# as a plain `<pre>` of the same escaped text (the floor), and (Character.java
# only) as the general highlighters' pages with numbered lines when they are
# installed. Sizes in bytes, each as a ratio to the modern page; then the
# median time to the load event and to the first paint over RUNS_LOAD loads
# from file:// (bench/load_time.mjs, headless Chromium); then the targets:
# the site page at most 5 times the plain page's load and no slower than the
# classic page, at most 1.15 times the classic page's bytes.
#
# Usage: bench/page_weight.sh [--table FILE] [WORK]
#   WORK  a folder for the sources and pages (default: a temporary one,
#         removed at the end)
# Environment: JAVAPAGE (default build-bench/javapage, built when missing),
# RUNS_LOAD (default 10), CHROMIUM.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SRC_ZIP=/usr/lib/jvm/openjdk-17/lib/src.zip
FIRST_ENTRY=java.base/java/lang/Character.java
RUNS_LOAD=${RUNS_LOAD:-10}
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
say() { echo "page_weight: $*" >&2; }
. "$ROOT/bench/common.sh"

if [ -z "${JAVAPAGE:-}" ]; then
  JAVAPAGE=$ROOT/build-bench/javapage
  [ -x "$JAVAPAGE" ] || bench_build "$ROOT/build-bench" javapage
fi
[ -f "$SRC_ZIP" ] || { say "$SRC_ZIP is missing (openjdk-17-source)"; exit 1; }
bench_work_dir
W=$WORK/page-weight
rm -rf "$W"
mkdir -p "$W/pages"
unzip -q "$SRC_ZIP" 'java.base/*.java' -d "$W/src"
LARGEST=$(cd "$W/src" && find java.base -name '*.java' -printf '%s %p\n' | sort -n | tail -n 1 | cut -d' ' -f2-)
ENTRIES=("$FIRST_ENTRY")
[ "$LARGEST" != "$FIRST_ENTRY" ] && ENTRIES+=("$LARGEST")
say "site tree of java.base"
"$JAVAPAGE" --out-dir="$W/site" --quiet "$W/src/java.base" || true
SHARED=$(($(stat -c %s "$W/site/javapage.css") + $(stat -c %s "$W/site/javapage.js")))

# For each entry e: name, file of the pages weighed and loaded, the modern
# page first (the base); site, classic and plain name the three the targets
# compare.
NAMES=() FILES=() NOTES=() ENTRY_OF=() SKIPPED=()
declare -A SITE_AT CLASSIC_AT PLAIN_AT BASE_AT LINES_OF
add() { ENTRY_OF+=("$1") NAMES+=("$2") FILES+=("$3") NOTES+=("$4"); }
for e in "${!ENTRIES[@]}"; do
  ENTRY=${ENTRIES[$e]}
  IN=$W/src/$ENTRY
  LINES_OF[$e]=$(wc -l <"$IN")
  P=$W/pages/$e
  mkdir -p "$P"
  "$JAVAPAGE" --syntax=modern --line-numbers "$IN" >"$P/modern.html"
  BASE_AT[$e]=${#FILES[@]}
  add "$e" "javapage --syntax=modern --line-numbers" "$P/modern.html" "one page"
  SITE_PAGE=$W/site/${ENTRY#java.base/}.html
  [ -f "$SITE_PAGE" ] || { say "the site tree has no $SITE_PAGE"; exit 1; }
  SITE_AT[$e]=${#FILES[@]}
  add "$e" "javapage site (tree page)" "$SITE_PAGE" \
    "its tree's javapage.css and javapage.js ($SHARED bytes, once for the tree) beside it"
  "$JAVAPAGE" "$IN" >"$P/classic.html"
  CLASSIC_AT[$e]=${#FILES[@]}
  add "$e" "javapage classic" "$P/classic.html" "no line numbers"
  # The floor: the source's text escaped in one <pre>, nothing else.
  { printf '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>%s</title></head><body><pre>' "$ENTRY"
    sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' "$IN"
    printf '</pre></body></html>\n'; } >"$P/plain.html"
  PLAIN_AT[$e]=${#FILES[@]}
  add "$e" "plain <pre>" "$P/plain.html" "the escaped text alone"
  [ "$e" = 0 ] || continue

  # The general highlighters, with numbered lines that can be linked to, as
  # the site page's; run here only to be measured.
  if command -v highlight >/dev/null; then
    (cd "$P" && highlight -S java -O html -l -a --inline-css -i "$IN" -o highlight.html)
    add "$e" "highlight -l -a --inline-css" "$P/highlight.html" ""
  else
    SKIPPED+=("highlight (not installed: apt-get install highlight)")
  fi
  if command -v source-highlight >/dev/null; then
    source-highlight -s java -f html -n --line-number-ref -i "$IN" -o "$P/source-highlight.html"
    add "$e" "source-highlight -n --line-number-ref" "$P/source-highlight.html" ""
  else
    SKIPPED+=("source-highlight (not installed: apt-get install source-highlight)")
  fi
  PYGMENTIZE=$(command -v /usr/bin/pygmentize pygmentize | head -n 1 || true)
  if [ -n "$PYGMENTIZE" ]; then
    "$PYGMENTIZE" -l java -f html -O full,linenos=inline,anchorlinenos,lineanchors=L \
      -o "$P/pygmentize.html" "$IN"
    add "$e" "pygmentize linenos=inline,anchorlinenos" "$P/pygmentize.html" ""
  else
    SKIPPED+=("pygmentize (not installed: apt-get install python3-pygments)")
  fi
done

say "loading each page $RUNS_LOAD times in Chromium"
LOAD_ARGS=()
for i in "${!NAMES[@]}"; do LOAD_ARGS+=("p$i=${FILES[$i]}"); done
LOADED=1
node "$ROOT/bench/load_time.mjs" --runs "$RUNS_LOAD" "${LOAD_ARGS[@]}" >"$W/load.tsv" ||
  { LOADED=0; say "load times not measured (see above)"; }

value() { awk "BEGIN { print $1 }"; }
load_of() {  # load_of INDEX COLUMN (3 load, 4 first paint)
  awk -F'\t' -v name="p$1" -v col="$2" '$1 == name { print $col }' "$W/load.tsv"
}
# target WHAT VALUE LIMIT: one line, the ratio and whether it is reached.
target() {
  printf -- '- %s: %.2f (at most %s): %s\n' "$1" "$2" "$3" \
    "$(awk "BEGIN { print ($2 <= $3) ? \"reached\" : \"**not reached**\" }")"
}

report() {
  local e base i size load fp site classic plain
  echo "Load: median of $RUNS_LOAD loads from file:// in headless Chromium"
  echo "($("${CHROMIUM:-/usr/bin/chromium}" --version 2>/dev/null | head -n 1 || echo "version unknown")),"
  echo "a fresh context each, all pages in turn in one run; $(nproc) cores."
  for e in "${!ENTRIES[@]}"; do
    base=$(stat -c %s "${FILES[${BASE_AT[$e]}]}")
    echo
    echo "Page: ${ENTRIES[$e]} of $SRC_ZIP, ${LINES_OF[$e]} lines, $(stat -c %s "$W/src/${ENTRIES[$e]}") bytes"
    echo
    echo "| page | bytes | x modern | load ms | x modern | first paint ms | notes |"
    echo "|---|---:|---:|---:|---:|---:|---|"
    for i in "${!NAMES[@]}"; do
      [ "${ENTRY_OF[$i]}" = "$e" ] || continue
      size=$(stat -c %s "${FILES[$i]}")
      if [ $LOADED = 1 ]; then load=$(load_of "$i" 3) fp=$(load_of "$i" 4); else load=- fp=-; fi
      printf '| %s | %s | %.2f | %s | %s | %s | %s |\n' "${NAMES[$i]}" "$size" \
        "$(value "$size / $base")" "$load" \
        "$([ "$load" = - ] && echo - || printf '%.2f' "$(value "$load / $(load_of "${BASE_AT[$e]}" 3)")")" "$fp" \
        "${NOTES[$i]}"
    done
    echo
    site=${SITE_AT[$e]} classic=${CLASSIC_AT[$e]} plain=${PLAIN_AT[$e]}
    target "site page's bytes / classic page's" \
      "$(value "$(stat -c %s "${FILES[$site]}") / $(stat -c %s "${FILES[$classic]}")")" 1.15
    if [ $LOADED = 1 ]; then
      target "site page's load / plain <pre> page's" \
        "$(value "$(load_of "$site" 3) / $(load_of "$plain" 3)")" 5
      target "site page's load / classic page's" \
        "$(value "$(load_of "$site" 3) / $(load_of "$classic" 3)")" 1
    else
      echo "- load time: not measured (Chromium or playwright-core missing)"
    fi
  done
  for s in "${SKIPPED[@]}"; do echo "Skipped: $s"; done
}

if [ -n "$TABLE" ]; then report | tee "$TABLE"; else report; fi
