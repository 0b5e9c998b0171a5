#!/bin/sh
# start EXE: makes the fresh Wine prefix WINEPREFIX, keeps its server
# running and checks that EXE (a 32-bit program) starts in it.
# stop: stops that prefix's server and removes the prefix (over a GB).
#
# A prefix made before the 32-bit Wine was installed cannot start 32-bit
# programs ("could not load kernel32.dll"), so every test run makes its own.
set -eu
: "${WINEPREFIX:?names the prefix}"

case "${1:-}" in
  start)
    wineserver -k >/dev/null 2>&1 || true  # left over from an earlier run
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    # A server that stays up: programs then start quickly, and none starts
    # a server of its own that would keep the test's pipes open.
    wineserver -p </dev/null >/dev/null 2>&1
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i </dev/null >/dev/null 2>&1
    usage=$(wine "$2" </dev/null 2>&1 || true)
    case "$usage" in
      Usage:*) echo "Wine prefix ready: $WINEPREFIX" ;;
      *) echo "the 32-bit program does not start under Wine: $usage"; exit 1 ;;
    esac
    ;;
  stop)
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
    ;;
  *)
    echo "usage: $0 start EXE | stop" >&2
    exit 2
    ;;
esac
