#!/usr/bin/env bash
# Every page of a JDK tree is the single-file page of its source: the JDK's
# java.util packages published, without and with options, and each page
# compared with what `javapage [OPTION]... SOURCE [IMG]` writes for it.
# Skips (77) when the JDK's sources are not installed; under
# JAVAPAGE_NO_SKIP=1 that fails instead.
#
#   tree_jdk_test.sh JAVAPAGE [SRC_ZIP]
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
zip="${2:-/usr/lib/jvm/openjdk-17/lib/src.zip}"

skip() {
  echo "SKIPPED: $1"
  [[ "${JAVAPAGE_NO_SKIP:-}" == 1 ]] && exit 1
  exit 77
}
[[ -r "$zip" ]] || skip "no JDK sources at $zip (apt-get install openjdk-17-source)"
command -v unzip >/dev/null || skip "unzip not found (apt-get install unzip)"

work="$(mktemp -d "${TMPDIR:-/tmp}/javapage-jdk.XXXXXX")"
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" 'java.base/java/util/*' -d "$work"
cd "$work/java.base"
find java/util -type f -name '*.java' | sort >"$work/sources"
total=$(wc -l <"$work/sources")
((total > 100)) || { echo "FAILED: only $total sources in $zip"; exit 1; }

failed=0
# Each row: the tree's options | the single-file options | the background.
while IFS='|' read -r tree single background; do
  rm -rf site
  # shellcheck disable=SC2086  # the options are words
  "$bin" --out-dir=site --format=classic $tree java/util || { echo "FAILED: status $? with '$tree'"; failed=1; }
  pages=$(find site -type f -name '*.java.html' | wc -l)
  [[ "$pages" == "$total" ]] || { echo "FAILED: $pages pages of $total with '$tree'"; failed=1; }
  differ=0
  while read -r source; do
    # shellcheck disable=SC2086
    if ! "$bin" $single "$source" $background | cmp -s - "site/${source#java/util/}.html"; then
      ((differ < 5)) && echo "FAILED: the page of $source with '$tree'"
      differ=$((differ + 1))
    fi
  done <"$work/sources"
  ((differ == 0)) || failed=1
  echo "$pages pages with '$tree': $differ differ from the single-file page"
done <<'EOF'
||
--line-numbers --background=bg.gif --jobs=3|--line-numbers|bg.gif
EOF
exit $failed
