#!/usr/bin/env bash
# The declarations pass over every source of the JDK's java.base module
# and the fixtures beside this script, against the types javac's parse declares in them: the lists of top-level
# and member types (path, line of the name, name, kind, qualified name) must
# be equal, line for line; with --all, also each file's package and imports
# and every type's nesting, type parameters and supertypes, local types
# included; and the members of each type that is not local (kind, name,
# position of the name, static and private, type and parameter types).
# Usage: declarations_test.sh SRC_ZIP WORK_DIR DECL_DUMP
# Exit status: 0 passed, 1 failed, 77 skipped (no JDK or no JDK sources;
# JAVAPAGE_NO_SKIP=1 fails instead).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
zip=$1 work=$2 dump=$3

source "$here/jdk17.sh"
RequireJdk17 "$zip"

rm -rf "$work"
mkdir -p "$work"
unzip -q "$zip" 'java.base/*' -d "$work/src"
# The fixtures beside this script (cases java.base lacks) are compared the same way.
cp -r "$here/fixtures" "$work/src/javapage.fixtures"
(cd "$work/src" && find java.base javapage.fixtures -name '*.java' | LC_ALL=C sort) >"$work/files"
count=$(wc -l <"$work/files")
((count > 0)) || { echo "FAILED: no java.base sources in $zip"; exit 1; }

# Both lists, then both full dumps, each from one JVM and one run of ours.
status=0
for mode in types all members; do
  option=()
  [[ $mode != types ]] && option=("--$mode")
  (cd "$work/src" && "$java" --add-exports=jdk.compiler/com.sun.tools.javac.tree=ALL-UNNAMED \
    --add-exports=jdk.compiler/com.sun.tools.javac.code=ALL-UNNAMED \
    "$here/DeclDump.java" "${option[@]}" "@$work/files") >"$work/javac.$mode" ||
    { echo "FAILED: DeclDump did not run"; exit 1; }
  if grep -E '^[^ ]+ ERROR ' "$work/javac.$mode"; then
    echo "FAILED: javac reports errors in the sources"
    exit 1
  fi
  (cd "$work/src" && "$dump" "${option[@]}" "$work/files") >"$work/ours.$mode" ||
    { echo "FAILED: decl_dump did not run"; exit 1; }
  if [[ $mode == types ]]; then
    echo "$count files; javac declares $(wc -l <"$work/javac.$mode") top-level and member types," \
      "the pass finds $(wc -l <"$work/ours.$mode")"
  elif [[ $mode == members ]]; then
    echo "members: javac declares $(wc -l <"$work/javac.$mode"), the pass finds $(wc -l <"$work/ours.$mode")"
  else
    echo "full dump: javac $(wc -l <"$work/javac.$mode") lines, the pass $(wc -l <"$work/ours.$mode")" \
      "($(grep -c ' import ' "$work/ours.$mode") imports, $(grep -c ' local ' "$work/ours.$mode") local types)"
  fi
  if ! diff "$work/javac.$mode" "$work/ours.$mode" >"$work/diff.$mode"; then
    echo "FAILED: the $mode lists differ (< javac, > the pass); the first differences:"
    head -40 "$work/diff.$mode"
    status=1
  fi
done
((status == 0)) || exit 1
rm -rf "$work"  # kept only for a failure, to look at
echo PASSED
