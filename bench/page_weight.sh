#!/usr/bin/env bash
# The weight of one large page and how fast Chromium loads it: the JDK's
# java/lang/Character.java (11,390 lines) as the site tree's page (java.base
# published as a tree, so that its links are there), as the
# `--syntax=modern --line-numbers` page, as the classic page, and as the
# general highlighters' pages with numbered lines when they are installed.
# Sizes in bytes, each as a ratio to the modern page; then the median time to
# the load event and to the first paint over RUNS_LOAD loads from file://
# (bench/load_time.mjs, headless Chromium); then the targets.
#
# Usage: bench/page_weight.sh [--table FILE] [WORK]
#   WORK  a folder for the sources and pages (default: a temporary one,
#         removed at the end)
# Environment: JAVAPAGE (default build-bench/javapage, built when missing),
# RUNS_LOAD (default 10), CHROMIUM.
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
SRC_ZIP=/usr/lib/jvm/openjdk-17/lib/src.zip
ENTRY=java.base/java/lang/Character.java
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

if [ -z "${JAVAPAGE:-}" ]; then
  JAVAPAGE=$ROOT/build-bench/javapage
  if [ ! -x "$JAVAPAGE" ]; then
    say "building $JAVAPAGE"
    cmake -S "$ROOT" -B "$ROOT/build-bench" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$ROOT/build-bench" -j 8 --target javapage >/dev/null
  fi
fi
[ -f "$SRC_ZIP" ] || { say "$SRC_ZIP is missing (openjdk-17-source)"; exit 1; }
if [ -n "$WORK" ]; then
  mkdir -p "$WORK"
  WORK=$(cd "$WORK" && pwd)
else
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
fi
W=$WORK/page-weight
rm -rf "$W"
mkdir -p "$W/pages"
unzip -q "$SRC_ZIP" 'java.base/*.java' -d "$W/src"
IN=$W/src/$ENTRY
LINES=$(wc -l <"$IN")

# name, file: the pages weighed and loaded, the modern page first (the base).
NAMES=() FILES=() NOTES=() SKIPPED=()
add() { NAMES+=("$1") FILES+=("$2") NOTES+=("$3"); }

"$JAVAPAGE" --syntax=modern --line-numbers "$IN" >"$W/pages/modern.html"
add "javapage --syntax=modern --line-numbers" "$W/pages/modern.html" "one page"
say "site tree of java.base"
"$JAVAPAGE" --out-dir="$W/site" --quiet "$W/src/java.base" || true
SITE_PAGE=$W/site/${ENTRY#java.base/}.html
[ -f "$SITE_PAGE" ] || { say "the site tree has no $SITE_PAGE"; exit 1; }
SHARED=$(($(stat -c %s "$W/site/javapage.css") + $(stat -c %s "$W/site/javapage.js")))
add "javapage site (tree page)" "$SITE_PAGE" \
  "its tree's javapage.css and javapage.js ($SHARED bytes, once for the tree) beside it"
"$JAVAPAGE" "$IN" >"$W/pages/classic.html"
add "javapage classic" "$W/pages/classic.html" "no line numbers"

# The general highlighters, with numbered lines that can be linked to, as
# the site page's; run here only to be measured.
if command -v highlight >/dev/null; then
  (cd "$W/pages" && highlight -S java -O html -l -a --inline-css -i "$IN" -o highlight.html)
  add "highlight -l -a --inline-css" "$W/pages/highlight.html" ""
else
  SKIPPED+=("highlight (not installed: apt-get install highlight)")
fi
if command -v source-highlight >/dev/null; then
  source-highlight -s java -f html -n --line-number-ref -i "$IN" -o "$W/pages/source-highlight.html"
  add "source-highlight -n --line-number-ref" "$W/pages/source-highlight.html" ""
else
  SKIPPED+=("source-highlight (not installed: apt-get install source-highlight)")
fi
PYGMENTIZE=$(command -v /usr/bin/pygmentize pygmentize | head -n 1 || true)
if [ -n "$PYGMENTIZE" ]; then
  "$PYGMENTIZE" -l java -f html -O full,linenos=inline,anchorlinenos,lineanchors=L \
    -o "$W/pages/pygmentize.html" "$IN"
  add "pygmentize linenos=inline,anchorlinenos" "$W/pages/pygmentize.html" ""
else
  SKIPPED+=("pygmentize (not installed: apt-get install python3-pygments)")
fi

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

report() {
  local base i size load fp
  base=$(stat -c %s "${FILES[0]}")
  echo "Page: $ENTRY of $SRC_ZIP, $LINES lines; load: median of $RUNS_LOAD loads"
  echo "from file:// in headless Chromium ($("${CHROMIUM:-/usr/bin/chromium}" --version 2>/dev/null |
    head -n 1 || echo "version unknown")), a fresh context each, the pages in turn."
  echo
  echo "| page | bytes | x modern | load ms | x modern | first paint ms | notes |"
  echo "|---|---:|---:|---:|---:|---:|---|"
  for i in "${!NAMES[@]}"; do
    size=$(stat -c %s "${FILES[$i]}")
    if [ $LOADED = 1 ]; then load=$(load_of "$i" 3) fp=$(load_of "$i" 4); else load=- fp=-; fi
    printf '| %s | %s | %.2f | %s | %s | %s | %s |\n' "${NAMES[$i]}" "$size" \
      "$(value "$size / $base")" "$load" \
      "$([ "$load" = - ] && echo - || printf '%.2f' "$(value "$load / $(load_of 0 3)")")" "$fp" \
      "${NOTES[$i]}"
  done
  for s in "${SKIPPED[@]}"; do echo "Skipped: $s"; done
  echo
  size=$(stat -c %s "$SITE_PAGE")
  printf -- '- site page %s bytes, %.2f times the modern page (at most 1.00): %s\n' "$size" \
    "$(value "$size / $base")" \
    "$(awk "BEGIN { print ($size <= $base) ? \"reached\" : \"**not reached**\" }")"
  if [ $LOADED = 1 ]; then
    load=$(load_of 1 3) fp=$(load_of 1 4)
    printf -- '- site page load %s ms, %.2f times the modern page'"'"'s %s ms (at most 1.00): %s\n' \
      "$load" "$(value "$load / $(load_of 0 3)")" "$(load_of 0 3)" \
      "$(awk "BEGIN { print ($load <= $(load_of 0 3)) ? \"reached\" : \"**not reached**\" }")"
    printf -- '- site page first paint %s ms, %.2f times the modern page'"'"'s %s ms (at most 1.00): %s\n' \
      "$fp" "$(value "$fp / $(load_of 0 4)")" "$(load_of 0 4)" \
      "$(awk "BEGIN { print ($fp <= $(load_of 0 4)) ? \"reached\" : \"**not reached**\" }")"
  else
    echo "- load time: not measured (Chromium or playwright-core missing)"
  fi
}

if [ -n "$TABLE" ]; then report | tee "$TABLE"; else report; fi
