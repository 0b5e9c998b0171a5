#!/bin/sh
# A tree in shards over two systems: the tables and pages of one half made
# by the Windows program under Wine, of the other by the Linux build, the
# indexes under Wine; the tree is byte for byte the Linux build's one run.
# usage: shards-wine.sh LINUX_BINARY WINDOWS_EXE FIXTURE_DIR WORK_DIR
set -eu
linux=$1
exe=$2
fixture=$3
work=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$fixture" "$work/src"
cd "$work"
find src -name '*.java' | LC_ALL=C sort >all
split -n l/2 all half.
"$linux" --quiet --declarations=a.decl --files-from=half.aa --base=src
wine "$exe" --quiet --declarations=b.decl --files-from=half.ab --base=src
wine "$exe" --quiet --out-dir=site --with-declarations=a.decl --with-declarations=b.decl \
  --uses=a.uses --files-from=half.aa --base=src
"$linux" --quiet --out-dir=site --with-declarations=a.decl --with-declarations=b.decl \
  --uses=b.uses --files-from=half.ab --base=src
wine "$exe" --quiet --out-dir=site --indexes-only --with-declarations=a.decl \
  --with-declarations=b.decl --with-uses=a.uses --with-uses=b.uses
mkdir one
"$linux" --quiet --out-dir=one/site --files-from=all --base=src
diff -r one/site site
echo "$(wc -l <all) sources in shards over Windows and Linux: the Linux build's tree"
