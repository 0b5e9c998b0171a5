#!/usr/bin/env bash
# The man page renders without a warning and has the sections a reader looks for.
# Usage: man_test.sh PAGE
# Exit status: 0 passed, 1 failed, 77 skipped (man-db absent; JAVAPAGE_NO_SKIP=1 fails instead).
set -euo pipefail
page=$1
if ! command -v man >/dev/null; then
  echo "SKIPPED: man not found (Debian packages man-db, groff-base)"
  [[ ${JAVAPAGE_NO_SKIP:-} == 1 ]] && exit 1
  exit 77
fi
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
[[ -z $warnings ]] || { echo "FAILED: man warns:"; echo "$warnings"; exit 1; }
text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' DIAGNOSTICS EXAMPLES NOTES; do
  grep -qx "$section" <<<"$text" || { echo "FAILED: no $section section"; exit 1; }
done
grep -q 'javapage sourceFile \[background\]' <<<"$text" || { echo "FAILED: no synopsis line"; exit 1; }
echo PASSED
