#!/usr/bin/env bash
# types.html of java.base published as a site tree, against the types javac's
# parse declares: the list the page shows (path, line of the name, name,
# kind, qualified name, read back from its rows and links) must equal
# DeclDump.java's list of top-level and member types, line for line, and
# the page must keep its order (simple name, qualified name, path, line).
# Usage: types_test.sh SRC_ZIP WORK_DIR JAVAPAGE
# Exit status: 0 passed, 1 failed, 77 skipped (no JDK or no JDK sources;
# JAVAPAGE_NO_SKIP=1 fails instead).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$1 work=$2 javapage=$3

source "$here/jdk17.sh"
RequireJdk17 "$zip"

rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" 'java.base/*' -d "$work/src"
(cd "$work/src" && find java.base -name '*.java' | LC_ALL=C sort) >"$work/files"
(( $(wc -l <"$work/files") > 0 )) || { echo "FAILED: no java.base sources in $zip"; exit 1; }

(cd "$work/src" && "$java" --add-exports=jdk.compiler/com.sun.tools.javac.tree=ALL-UNNAMED \
  --add-exports=jdk.compiler/com.sun.tools.javac.code=ALL-UNNAMED \
  "$here/DeclDump.java" "@$work/files") >"$work/javac.types" ||
  { echo "FAILED: DeclDump did not run"; exit 1; }
if grep -E '^[^ ]+ ERROR ' "$work/javac.types"; then
  echo "FAILED: javac reports errors in the sources"
  exit 1
fi
# Without links: the rows' counts of uses are no part of what javac declares.
"$javapage" --out-dir="$work/site" --no-xref "$work/src/java.base" 2>"$work/javapage.err" ||
  { echo "FAILED: javapage did not publish java.base"; cat "$work/javapage.err"; exit 1; }

# Each row: <li><a href="PAGE#L<line>">NAME</a> KIND[ in ENCLOSING][, PACKAGE];
# a list in parts has them on the pages it links, a folder down, in its
# order: each row kept with its page's place in that order.
lists=$(grep -o 'href="javapage-types/[^"]*"' "$work/site/types.html" | sed -E 's/^href="(.*)"$/\1/') ||
  lists=types.html
n=0
for list in $lists; do
  n=$((n + 1))
  grep '^<li>' "$work/site/$list" | tr -d '\r' | sed "s|^<li><a href=\"\\.\\./|<li><a href=\"|; s|^|$(printf %05d $n)\t|"
done >"$work/numbered"
cut -f2- "$work/numbered" >"$work/rows"
cut -f1 "$work/numbered" >"$work/parts"
if grep -v -E '^<li><a href="[^"%]+\.html#L[0-9]+">[^<]+</a> [a-z]+( in [^,]+)?(, .+)?$' \
  "$work/rows" | head -5 | grep .; then
  echo "FAILED: rows of types.html not of the expected form (above)"
  exit 1
fi
sed -E 's|^<li><a href="([^"]+)\.html#L([0-9]+)">([^<]+)</a> ([a-z]+)( in ([^,]+))?(, (.+))?$|\1\t\2\t\3\t\4\t\6\t\8|' \
  "$work/rows" | paste "$work/parts" - |
  awk -F '\t' '{
    q = $7; if ($6 != "") q = (q == "" ? "" : q ".") $6; q = (q == "" ? "" : q ".") $4
    printf "%s\t%s\t%s\t%s\t%s\n", $1, $4, q, $2, $3 > "'"$work/order"'"
    printf "java.base/%s %s %s %s %s\n", $2, $3, $4, $5, q
  }' >"$work/ours.types"

echo "javac declares $(wc -l <"$work/javac.types") top-level and member types;" \
  "types.html lists $(wc -l <"$work/ours.types")"
status=0
if ! diff <(LC_ALL=C sort "$work/javac.types") <(LC_ALL=C sort "$work/ours.types") \
  >"$work/diff"; then
  echo "FAILED: the lists differ (< javac, > types.html); the first differences:"
  head -40 "$work/diff"
  status=1
fi
if ! LC_ALL=C sort -c -t $'\t' -k1,1 -k2,2 -k3,3 -k4,4 -k5,5n "$work/order"; then
  echo "FAILED: types.html (each of its parts) is not in order of simple name, qualified name, path, line"
  status=1
fi
((status == 0)) || exit 1
rm -rf "$work"  # kept only for a failure, to look at
echo PASSED
