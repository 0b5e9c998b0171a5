#!/usr/bin/env bash
# Faults injected in turn at every read, write and rename of each step of
# a tree in shards, through the fault-injecting program: each run ends with
# status 1 and the system's reason, leaves no temporary file, and each table
# it writes is the old one, or one whole (its first line, a line end at its
# end) whose every page stands; then every open made to find the
# descriptors run out, which is a wait and no failure; and memory running
# out at allocations spread over the run: status 3 and no temporary file,
# or, where the run can do without (a thread that does not start), the
# whole result.
#
#   shards_faults_test.sh JAVAPAGE_FAULTS
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/javapage-shard-faults.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

mkdir -p src/p src/q out
printf 'package p;\npublic class A { static class In {} }\n' >src/p/A.java
printf 'package p;\nclass B extends A implements q.C {}\n' >src/p/B.java
printf 'package q;\npublic interface C {}\n' >src/q/C.java
find src -name '*.java' | LC_ALL=C sort >all

# The clean run of each step, its files kept to compare with; its trees
# named as the faulty runs' are.
"$bin" --declarations=whole.decl --files-from=all --base=src
"$bin" --out-dir=pages/site --with-declarations=whole.decl --uses=whole.uses --files-from=all \
  --base=src
cp -r pages tree
"$bin" --out-dir=tree/site --indexes-only --with-declarations=whole.decl --with-uses=whole.uses

# Each row: the step's name | its arguments, writing into out/ | the table
# it writes | the table's first line | the folder its pages stand in | the
# table of the clean run.
steps=(
  "declarations|--declarations=out/t.decl --files-from=all --base=src|out/t.decl|javapage-declarations 3||whole.decl"
  "pages|--out-dir=out/site --with-declarations=whole.decl --uses=out/t.uses --files-from=all --base=src|out/t.uses|javapage-uses 3|out/site|whole.uses"
  "indexes|--out-dir=out/site --indexes-only --with-declarations=whole.decl --with-uses=whole.uses|out/site/.javapage/manifest|javapage-manifest 3 xxh3|out/site|tree/site/.javapage/manifest"
)
# The step begins from what stands before it: an old table, or the pages.
prepare() {
  rm -rf out && mkdir out
  printf 'old\n' >out/t.decl
  printf 'old\n' >out/t.uses
  [[ $1 == indexes ]] && cp -r pages/site out/site
  return 0
}
counts() {
  local name
  for name in reads writes renames opens allocations; do
    sed -n "s/.*\b$name=\([0-9]*\).*/\1/p" report
  done
}

for row in "${steps[@]}"; do
  IFS='|' read -r step args table first root clean <<<"$row"
  prepare "$step"
  # shellcheck disable=SC2086  # the arguments are words
  JAVAPAGE_FAULT_REPORT=report "$bin" $args || fail "$step: the clean run"
  mapfile -t events < <(counts)
  ((events[0] + events[1] + events[2] > 2)) || fail "$step: only ${events[*]} events"
  kinds=(read write rename)
  for k in 0 1 2; do
    for ((n = 1; n <= events[k]; n++)); do
      prepare "$step"
      set +e
      # shellcheck disable=SC2086
      err=$(JAVAPAGE_FAULT="${kinds[k]}:$n" "$bin" $args 2>&1)
      status=$?
      set -e
      what="$step, ${kinds[k]} $n"
      [[ $status == 1 ]] || fail "$what: status $status"
      [[ $err == "javapage: "*": Input/output error" ]] || fail "$what: '$err'"
      [[ -z $(find out -name '.javapage-*' ! -name .javapage) ]] || fail "$what: a temporary file stays"
      [[ -e $table && $(cat "$table") != old ]] || continue
      [[ $(head -n 1 "$table") == "$first" && $(tail -c 1 "$table" | od -An -c) == *'\n'* ]] ||
        fail "$what: $table is cut short"
      if [[ -n $root ]]; then
        while IFS=$'\t' read -r kind path _; do
          [[ $kind == page || $kind == file ]] || continue
          [[ -e $root/$path ]] || fail "$what: $table lists $path, which is not there"
        done < <(tail -n +2 "$table")
      fi
    done
  done
  for ((n = 1; n <= events[3]; n++)); do
    prepare "$step"
    # shellcheck disable=SC2086
    err=$(JAVAPAGE_FAULT="open:$n" "$bin" $args 2>&1) || fail "$step, open $n: status $?"
    [[ -z $err ]] || fail "$step, open $n: '$err'"
  done
  step_by=$((events[4] / 40 + 1))
  for ((n = 1; n <= events[4]; n += step_by)); do
    prepare "$step"
    set +e
    # shellcheck disable=SC2086
    JAVAPAGE_FAULT="allocation:$n" "$bin" $args >/dev/null 2>&1
    status=$?
    set -e
    [[ $status == 3 ]] || { [[ $status == 0 ]] && cmp -s "$table" "$clean"; } ||
      fail "$step, allocation $n: status $status"
    [[ -z $(find out -name '.javapage-*' ! -name .javapage) ]] ||
      fail "$step, allocation $n: a temporary file stays"
  done
  echo "$step: ${events[*]} reads, writes, renames, opens and allocations failed in turn"
done
exit $failed
