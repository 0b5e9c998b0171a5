#!/usr/bin/env bash
# Load and scale: a 1 GiB source of ordinary lines and a source that is one
# 256 MiB line. Each run must complete, its page must equal the one built
# from the pages of its small pieces, and its peak memory must stay flat
# (the 1 GiB source) or within a small multiple of the longest output line
# (the 256 MiB line). Prints the figures. Not a default test: it takes a
# minute or two and about 1.5 GB of disk in the scratch folder.
#
#   tests/load/load.sh [BUILD_DIR] [SCRATCH_DIR]   (defaults: build, $TMPDIR)
set -euo pipefail
build="${1:-build}"
bin="$(cd "$build" && pwd)/javapage"
[[ -x "$bin" ]] || { echo "no $bin: build first" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs GNU time: apt-get install time" >&2; exit 2; }
work="$(mktemp -d "${2:-${TMPDIR:-/tmp}}/javapage-load.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/piece" "$work/big"

MIB=$((1024 * 1024))
failed=0
check() {  # check CONDITION-STATUS MESSAGE
  if [[ "$1" == 0 ]]; then echo "  ok: $2"; else echo "  FAILED: $2"; failed=1; fi
}
# Runs javapage on $1, page to $2 (a file or /dev/stdout), measures into $work/time.
measure() {
  /usr/bin/time -v -o "$work/time" "$bin" "$1" >"$2"
}
peak_kib() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time"; }
wall() { sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time"; }
# Repeats file $1 $2 times to standard output, in doubling blocks.
repeat() {
  local block="$work/block.$$" n="$2" unit=1
  cp "$1" "$block"
  while ((unit * 2 <= n && $(stat -c %s "$block") < 8 * MIB)); do
    cat "$block" "$block" >"$block.2" && mv "$block.2" "$block"
    unit=$((unit * 2))
  done
  for ((i = 0; i < n / unit; i++)); do cat "$block"; done
  head -c $((n % unit * $(stat -c %s "$1"))) "$block"  # the block starts with the rest
  rm -f "$block"
}
# The page of the pieces: head and foot of $1, its body $2 times over.
page_of_pieces() {
  local lines
  lines=$(wc -l <"$1")
  head -n 13 "$1" >"$work/head"
  sed -n "14,$((lines - 3))p" "$1" >"$work/body"
  tail -n 3 "$1" >"$work/foot"
  { cat "$work/head"; repeat "$work/body" "$2"; cat "$work/foot"; }
}

echo "== 1 GiB of ordinary lines (scratch: $work)"
# A piece of ordinary lines that leaves no comment, literal or number open.
for i in $(seq 1 400); do
  cat <<JAVA
/* Piece line group $i: a block comment
   over two lines, with <markup> & "quotes". */
public class Load$i extends Base implements Runnable {
  private static final int[] TABLE_$i = {1, 2, 0x3F, 077, 10L};
  String name$i = "value <$i> & \"quoted\""; // a line comment
	char c$i = '\\'';  double d$i = 2.5e3f * a$i;
  if (a$i <= b && c$i != 'x') { total += a$i; } #pragma
}
JAVA
done | sed 's/$/\r/' >"$work/piece/Load.java"
piece_size=$(stat -c %s "$work/piece/Load.java")
copies=$(((1024 * MIB + piece_size - 1) / piece_size))
repeat "$work/piece/Load.java" "$copies" >"$work/big/Load.java"
big_size=$(stat -c %s "$work/big/Load.java")

measure "$work/piece/Load.java" "$work/piece.html"
piece_rss=$(peak_kib)
measure "$work/big/Load.java" /dev/stdout | b2sum >"$work/big.sum"
big_rss=$(peak_kib)
measure "$work/big/Load.java" /dev/null
big_wall=$(wall)
expected=$(page_of_pieces "$work/piece.html" "$copies" | b2sum)
page_size=$(($(stat -c %s "$work/head") + copies * $(stat -c %s "$work/body") + $(stat -c %s "$work/foot")))
echo "  source $((big_size / MIB)) MiB ($copies pieces of $piece_size bytes), page $((page_size / MIB)) MiB, $big_wall wall into /dev/null"
echo "  peak RSS: piece $piece_rss KiB, 1 GiB source $big_rss KiB"
check "$([[ "$(cat "$work/big.sum")" == "$expected" ]]; echo $?)" \
  "the page equals the page of its pieces"
check "$( ((big_rss <= piece_rss + 16 * 1024)); echo $?)" "peak RSS flat (within 16 MiB of a piece's)"
rm -f "$work/big/Load.java"

echo "== one 256 MiB line"
unit='String s = "some text <here> & there"; x += 1; '
printf '%s\n' "$unit" >"$work/piece/Line.java"
measure "$work/piece/Line.java" "$work/line.html"
unit_out=$(sed -n 14p "$work/line.html" | tr -d '\r\n')
printf '%s' "$unit" >"$work/unit"
printf '%s' "$unit_out" >"$work/unit.out"
count=$((256 * MIB / ${#unit}))
{ repeat "$work/unit" "$count"; printf '\n'; } >"$work/big/Line.java"
line_size=$(stat -c %s "$work/big/Line.java")
measure "$work/big/Line.java" /dev/stdout | b2sum >"$work/line.sum"
line_rss=$(peak_kib)
line_wall=$(wall)
out_line=$((count * ${#unit_out}))
expected=$({ head -n 13 "$work/line.html"; repeat "$work/unit.out" "$count"; printf '\r\n';
  tail -n 3 "$work/line.html"; } | b2sum)
echo "  source line $((line_size / MIB)) MiB, output line $((out_line / MIB)) MiB, $line_wall wall"
echo "  peak RSS: $((line_rss / 1024)) MiB = $(awk "BEGIN { printf \"%.2f\", $line_rss * 1024 / $out_line }") x the output line"
check "$([[ "$(cat "$work/line.sum")" == "$expected" ]]; echo $?)" \
  "the page equals the page of its pieces"
check "$( ((line_rss * 1024 <= 4 * out_line)); echo $?)" "peak RSS within 4 x the output line"

echo "($SECONDS s in all)"
exit "$failed"
