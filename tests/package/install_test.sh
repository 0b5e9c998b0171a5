#!/usr/bin/env bash
# `cmake --install BUILD --prefix P` puts the binary and the man page where a
# Unix tool's go, and the installed binary writes the same page as the built one.
# Usage: install_test.sh CMAKE BUILD_DIR BUILT_BINARY EXAMPLE_JAVA
set -euo pipefail
cmake=$1 buildDir=$2
builtBinary=$(realpath "$3") example=$(realpath "$4")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$buildDir" --prefix "$prefix"
for file in bin/javapage share/man/man1/javapage.1; do
  [[ -f $prefix/$file ]] || { echo "FAILED: no $prefix/$file"; exit 1; }
done
[[ -x $prefix/bin/javapage ]] || { echo "FAILED: $prefix/bin/javapage is not executable"; exit 1; }
cd "$(dirname "$example")"
# One after the other: a run holds its source, so a second one at the same
# moment is refused.
"$prefix/bin/javapage" "$(basename "$example")" >"$prefix/installed.html"
"$builtBinary" "$(basename "$example")" >"$prefix/built.html"
cmp "$prefix/installed.html" "$prefix/built.html" ||
  { echo "FAILED: the installed javapage writes another page than the built one"; exit 1; }
echo PASSED
