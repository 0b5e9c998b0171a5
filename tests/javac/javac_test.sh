#!/usr/bin/env bash
# The Java-rules pages of every source of the JDK's java.base module, checked
# byte for byte against the tokens javac's own scanner reads in them.
# Usage: javac_test.sh SRC_ZIP WORK_DIR JAVAC_COMPARE PAGE_COMMAND...
#   (PAGE_COMMAND FILE writes the page of FILE to standard output)
# Exit status: 0 passed, 1 failed, 77 skipped (no JDK or no JDK sources;
# JAVAPAGE_NO_SKIP=1 fails instead).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$1 work=$2 compare=$3
shift 3

source "$here/jdk17.sh"
RequireJdk17 "$zip"

rm -rf "$work"
mkdir -p "$work/pages"
unzip -q "$zip" 'java.base/*' -d "$work/src"
# The fixtures beside this script (cases java.base lacks) are compared the same way.
cp -r "$here/fixtures" "$work/src/javapage.fixtures"
(cd "$work/src" && find java.base javapage.fixtures -name '*.java' | LC_ALL=C sort) >"$work/files"
count=$(wc -l <"$work/files")
((count > 0)) || { echo "FAILED: no java.base sources in $zip"; exit 1; }

# javac's tokens of every file, and the contextual words its parse reads
# as keywords, from one JVM.
exports=()
for package in parser util file tree code; do
  exports+=("--add-exports=jdk.compiler/com.sun.tools.javac.$package=ALL-UNNAMED")
done
(cd "$work/src" && "$java" "${exports[@]}" "$here/TokenDump.java" "@$work/files") >"$work/tokens" ||
  { echo "FAILED: TokenDump did not run"; exit 1; }

# The pages, a few files at a time.
(cd "$work/src" && find java.base javapage.fixtures -type d) | (cd "$work/pages" && xargs mkdir -p)
jobs=$(nproc)
((jobs > 8)) && jobs=8
(cd "$work/src" && xargs -d '\n' -P "$jobs" -n 64 bash -c '
  pages=$1 words=$2
  shift 2
  command=("${@:1:words}")
  shift "$words"
  for file; do
    "${command[@]}" "$file" >"$pages/$file.html" || { echo "FAILED: $file: status $?"; exit 255; }
  done' _ "$work/pages" $# "$@") <"$work/files" || { echo "FAILED: a page was not written"; exit 1; }

"$compare" "$work/tokens" "$work/src" "$work/pages" || exit 1
rm -rf "$work"  # kept only for a failure, to look at
echo PASSED
