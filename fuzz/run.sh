#!/usr/bin/env bash
# Runs each fuzz target for a bounded time from the committed seeds; fails
# on the first finding, whose input is kept as BUILD/fuzz/<target>-crash-*
# (replay it: BUILD/fuzz/<target>_fuzzer FILE).
#
#   fuzz/run.sh [BUILD_DIR] [SECONDS_PER_TARGET]   (defaults: build-fuzz 60)
#
# The build: cmake -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DJAVAPAGE_FUZZ=ON
#   -DBUILD_TESTING=OFF && cmake --build build-fuzz -j
# The same without SSE2, to check the portable byte loops: configure with
#   CXXFLAGS=-U__SSE2__ and another folder (build-fuzz-nosse).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build-fuzz}"
seconds="${2:-60}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for target in scanner modern_scanner text_reader xref; do
  binary="$build/fuzz/${target}_fuzzer"
  log="$build/fuzz/${target}.log"
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  mkdir -p "$work/$target"
  if "$binary" -max_total_time="$seconds" -timeout=10 -max_len=8192 -print_final_stats=1 \
    -dict="$here/java.dict" -artifact_prefix="$build/fuzz/${target}-" "$work/$target" "$here/corpus/$target" \
    >"$log" 2>&1; then
    echo "${target}_fuzzer: no finding in ${seconds}s ($(grep -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') inputs)"
  else
    tail -n 60 "$log"
    echo "${target}_fuzzer: FINDING (log: $log)" >&2
    exit 1
  fi
done
