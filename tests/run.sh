#!/usr/bin/env bash
# Runs every test of a build folder with ctest, then names each test that
# skipped with the reason it gave, then ctest's own summary line, and ends
# with one line that counts the tests passed, skipped and failed.
# Usage: tests/run.sh BUILD_DIR [CTEST_OPTION]...
# Exit status: ctest's.
set -uo pipefail

build=${1:?usage: tests/run.sh BUILD_DIR [CTEST_OPTION]...}
shift
out=$(mktemp)
trap 'rm -f "$out"' EXIT

ctest --test-dir "$build" --output-on-failure "$@" | tee "$out"
status=${PIPESTATUS[0]}

# ctest lists them as "  12 - browser_test (Skipped)"; the reason is the
# "SKIPPED: ..." line each one prints, kept in ctest's log.
mapfile -t skipped < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$out")
if ((${#skipped[@]})); then
  echo
  echo "Skipped, and why:"
  for name in "${skipped[@]}"; do
    reason=$(awk -v name="$name" '
      / Test: / { current = $NF }
      current == name && /^SKIPPED: / { sub(/^SKIPPED: /, ""); print; exit }
    ' "$build/Testing/Temporary/LastTest.log" 2>/dev/null)
    echo "  $name: ${reason:-no reason given}"
  done
fi
summary=$(grep -E '^[0-9]+% tests passed' "$out" | tail -n 1)
if [[ -n $summary ]]; then
  echo
  echo "$summary"
fi
# ctest's result lines: "  1/27 Test  #3: name ......   Passed    0.1 sec".
passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +' "$out")
failed=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$out" | grep -vE ' Passed +|Skipped' | grep -c .)
echo "$passed passed, ${#skipped[@]} skipped, $failed failed"
exit "$status"
