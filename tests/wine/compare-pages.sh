#!/bin/sh
# Compares the pages (and exit statuses) of the Windows program under Wine
# with the Linux build's, byte for byte: the JDK's java.lang and java.util
# sources, java.util's also with CR LF line ends, a file of every byte
# value, and the EXAMPLE files; java.util's again with the page options;
# then the trees of them all, every page and index, with and without the
# page options and in the site format, the Windows program given its folders with `\` and eight
# workers.
# usage: compare-pages.sh LINUX_BINARY WINDOWS_EXE JDK_SRC_ZIP WORK_DIR EXAMPLE...
set -eu
linux=$1
exe=$2
zip=$3
work=$4
shift 4

if [ ! -r "$zip" ]; then
  echo "no JDK sources at $zip (Debian package openjdk-17-source)"
  exit 1
fi
rm -rf "$work"
mkdir -p "$work/src"
cp "$@" "$work/src/"
cd "$work/src"
unzip -q "$zip" 'java.base/java/lang/*' 'java.base/java/util/*'
for f in java.base/java/util/*.java; do
  sed 's/$/\r/' "$f" >"${f%.java}_CRLF.java"
done
# Every byte but 0x1A (which ends the input), 16 to a line, then the rest
# after a 0x1A that the page must leave out.
i=0
while [ $i -lt 256 ]; do
  if [ $i -ne 26 ]; then printf '%b' "\\0$(printf %o $i)"; fi
  i=$((i + 1))
  if [ $((i % 16)) -eq 0 ]; then printf '\n'; fi
done >Bytes.java
printf '\032 after the end\n' >>Bytes.java

pages=0
differ=0
# Both programs with the same arguments: output, messages and status.
compare() {
  linuxStatus=0
  windowsStatus=0
  "$linux" "$@" >../linux.html 2>&1 || linuxStatus=$?
  wine "$exe" "$@" >../windows.html 2>&1 || windowsStatus=$?
  pages=$((pages + 1))
  if [ $linuxStatus -ne $windowsStatus ] || ! cmp -s ../linux.html ../windows.html; then
    echo "differ: $* (status $linuxStatus on Linux, $windowsStatus on Windows)"
    differ=$((differ + 1))
  fi
}
for f in $(find . -name '*.java' | sort); do
  compare "$f" paper.gif
done
for f in java.base/java/util/*.java; do
  compare --line-numbers --syntax=modern --charset=utf-8 "$f"
done
echo "$pages pages compared, $differ differ"

trees=0
for options in "--format=classic" "--format=classic --line-numbers --syntax=modern --charset=utf-8" ""; do
  rm -rf ../linux ../windows
  mkdir ../linux ../windows
  linuxStatus=0
  windowsStatus=0
  # shellcheck disable=SC2086 # the options are words
  "$linux" --out-dir=../linux/site $options java.base/java Bytes.java >../linux.err 2>&1 || linuxStatus=$?
  # shellcheck disable=SC2086
  wine "$exe" --out-dir='..\windows\site' --jobs=8 $options 'java.base\java' Bytes.java \
    >../windows.err 2>&1 || windowsStatus=$?
  trees=$((trees + 1))
  if [ $linuxStatus -ne 0 ] || [ $windowsStatus -ne 0 ] || [ -s ../linux.err ] ||
    [ -s ../windows.err ] || ! diff -r ../linux/site ../windows/site >../trees.diff; then
    echo "trees differ (options: $options; status $linuxStatus on Linux, $windowsStatus on Windows):"
    cat ../linux.err ../windows.err
    head -20 ../trees.diff
    differ=$((differ + 1))
  fi
done
echo "$trees trees of $(find ../linux/site -type f | wc -l) files compared"
[ $pages -gt 0 ] && [ $differ -eq 0 ]
