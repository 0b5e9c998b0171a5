# Sourced by the javac tests: `skip REASON` ends a test as skipped (status
# 77; JAVAPAGE_NO_SKIP=1 fails instead), and `RequireJdk17 SRC_ZIP` sets
# `java` to a Java 17 with javac's own modules (the release of the sources:
# the oracles read its internals, which change between releases), or
# skips when that Java, the JDK's source archive or unzip is missing.
# `RunOracle PROGRAM ROOT LIST OUT [OPTION]...` runs the oracle PROGRAM
# (a .java beside this file) over LIST below ROOT with javac OPTIONs into
# OUT (its errors into OUT.err; classes below $work), and sets status=1
# when javac reports errors. `BothSides PROGRAM DUMP_OPTION ROOT NAME
# [OPTION]...` runs PROGRAM and `$dump DUMP_OPTION` (xref_dump) over the
# sources below ROOT: WORK/NAME.files, WORK/NAME.javac, WORK/NAME.ours.

skip() {
  echo "SKIPPED: $1"
  [[ ${JAVAPAGE_NO_SKIP:-} == 1 ]] && exit 1
  exit 77
}

RequireJdk17() {
  java=
  local candidate
  for candidate in /usr/lib/jvm/java-17-openjdk-*/bin/java "$(command -v java || true)"; do
    [[ -x $candidate ]] || continue
    if "$candidate" -XshowSettings:properties -version 2>&1 |
      grep -q 'java\.specification\.version = 17$'; then
      java=$candidate
      break
    fi
  done
  [[ -n $java ]] || skip "no Java 17 found (Debian package openjdk-17-jdk-headless)"
  "$java" --list-modules 2>/dev/null | grep -q '^jdk\.compiler@' ||
    skip "$java has no jdk.compiler module: a JDK is needed (openjdk-17-jdk-headless)"
  [[ -f $1 ]] || skip "$1 not found (Debian package openjdk-17-source)"
  command -v unzip >/dev/null || skip "unzip not found (Debian package unzip)"
}

RunOracle() {
  local program=$1 root=$2 list=$3 out=$4
  shift 4
  "$java" -Xmx4g --add-exports=jdk.compiler/com.sun.tools.javac.tree=ALL-UNNAMED \
    "$(dirname "${BASH_SOURCE[0]}")/$program" "$root" -d "$work/classes" "$@" -- "@$list" \
    >"$out" 2>"$out.err" ||
    { cat "$out.err"; echo "FAILED: $program did not run"; exit 1; }
  if ! grep -q ' 0 errors$' "$out.err"; then
    echo "FAILED: javac reports errors in $root:"
    head -20 "$out.err"
    status=1
  fi
}

BothSides() {
  local program=$1 option=$2 root=$3 name=$4
  shift 4
  (cd "$root" && find . -name '*.java' ! -name module-info.java | sed 's|^\./||' |
    LC_ALL=C sort) >"$work/$name.files"
  RunOracle "$program" "$root" "$work/$name.files" "$work/$name.javac" "$@"
  (cd "$root" && "$dump" "$option" "$work/$name.files") >"$work/$name.ours" 2>"$work/$name.time" ||
    { echo "FAILED: xref_dump did not run"; exit 1; }
}
