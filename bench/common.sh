# Shared by the benchmark scripts: source it after setting ROOT and say().

# bench_build BUILD TARGET...: a Release build of TARGETs (no tests) in
# BUILD, configured on first use.
bench_build() {
  local build=$1
  shift
  say "building in $build"
  cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
}

# bench_work_dir: WORK made absolute, made first when it is missing; with no
# WORK, a temporary folder removed when the script ends.
bench_work_dir() {
  if [ -n "$WORK" ]; then
    mkdir -p "$WORK"
    WORK=$(cd "$WORK" && pwd)
  else
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
  fi
}
