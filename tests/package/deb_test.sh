#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it into this
# machine with dpkg, runs javapage from PATH on an example and removes the
# package again.
# Usage: deb_test.sh CPACK BUILD_DIR VERSION BUILT_BINARY EXAMPLE_JAVA
# Exit status: 0 passed, 1 failed, 77 skipped (reason on stdout).
# JAVAPAGE_NO_SKIP=1 turns a skip into a failure (CI, where it must run).
set -euo pipefail

cpack=$1 buildDir=$2 version=$3
builtBinary=$(realpath "$4") example=$(realpath "$5")

skip() {
  echo "SKIPPED: $*"
  [[ ${JAVAPAGE_NO_SKIP:-} == 1 ]] && { echo "JAVAPAGE_NO_SKIP=1: a skip is a failure here"; exit 1; }
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

[[ $(id -u) == 0 ]] || skip "installing a package needs root (dpkg -i); run as root to test the .deb"
command -v dpkg >/dev/null || skip "dpkg not found: not a Debian-based system"
command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps not found (Debian package dpkg-dev)"
# One run at a time on a machine: build folders side by side share /usr/bin.
exec 9>/tmp/javapage-deb-test.lock
flock -w 300 9 || fail "another package test held /tmp/javapage-deb-test.lock for 5 minutes"
if dpkg-query -W -f='${Status}' javapage 2>/dev/null | grep -q 'ok installed'; then
  skip "a javapage package is already installed on this machine; leaving it alone"
fi
if [[ -e /usr/bin/javapage ]]; then
  skip "/usr/bin/javapage exists and belongs to no javapage package; leaving it alone"
fi

work=$(mktemp -d)
installed=0
cleanup() {
  if ((installed)); then dpkg_retry -r javapage >/dev/null || echo "could not remove javapage" >&2; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Other package installs on this machine may hold dpkg's lock for a while.
dpkg_retry() {
  local attempt log="$work/dpkg.log"
  for attempt in $(seq 60); do
    if dpkg "$@" >"$log" 2>&1; then cat "$log"; return 0; fi
    grep -q 'lock' "$log" || { cat "$log" >&2; return 1; }
    sleep 5
  done
  cat "$log" >&2
  return 1
}

echo "== cpack -G DEB"
(cd "$buildDir" && "$cpack" -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; }
deb=$(find "$work/package" -maxdepth 1 -name 'javapage_*.deb')
[[ -n $deb && -f $deb ]] || fail "cpack wrote no javapage_*.deb: $(ls "$work/package")"
echo "$(basename "$deb")"

echo "== control fields"
field() { dpkg-deb -f "$deb" "$1"; }
dpkg-deb -f "$deb"
[[ $(field Package) == javapage ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', want $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer '$(field Maintainer)' has no mail address"
[[ -n $(field Description) ]] || fail "no Description"
depends=$(field Depends)
# Every shared library the program needs is a versioned dependency: libc
# always, the C++ runtime only when it is not linked in.
libs=(libc6)
if objdump -p "$buildDir/javapage" | grep -q 'NEEDED *libstdc++'; then libs+=(libstdc++6); fi
for lib in "${libs[@]}"; do
  [[ $depends == *"$lib ("* ]] || fail "Depends '$depends' lacks a versioned $lib (shlibdeps)"
done

echo "== contents"
dpkg-deb -c "$deb"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/javapage ./usr/share/man/man1/javapage.1; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done

echo "== dpkg -i"
dpkg_retry -i "$deb" || fail "dpkg -i failed"
installed=1
[[ $(command -v javapage) == /usr/bin/javapage ]] || fail "javapage on PATH is '$(command -v javapage)'"
if [[ -e /usr/share/man/man1/javapage.1 ]] && command -v man >/dev/null; then
  [[ $(man -w javapage) == /usr/share/man/man1/javapage.1 ]] || fail "man -w javapage gives '$(man -w javapage)'"
fi

echo "== javapage from PATH on $(basename "$example")"
status=0
(cd "$(dirname "$example")" && javapage "$(basename "$example")") >"$work/installed.html" || status=$?
[[ $status == 0 ]] || fail "javapage exited with $status"
(cd "$(dirname "$example")" && "$builtBinary" "$(basename "$example")") >"$work/built.html"
cmp "$work/installed.html" "$work/built.html" || fail "the installed javapage writes another page than the built one"
name=$(basename "$example")
head -n 3 "$work/installed.html" | cmp - <(printf '<HTML>\r\n<HEAD>\r\n<TITLE>%s</TITLE>\r\n' "$name") ||
  fail "the page does not start with the frame and the title $name"
grep -q '<FONT COLOR="#0000FF">public</FONT>' "$work/installed.html" || fail "no keyword in blue"
tail -c 9 "$work/installed.html" | cmp -s - <(printf '</HTML>\r\n') ||
  fail "the page does not end with </HTML> CR LF"
usage=$(cd / && javapage) || fail "javapage without arguments exited with $?"
[[ $usage == $'Usage: javapage sourceFile [background]\r' ]] || fail "usage line is '$usage'"

echo "== dpkg -r"
dpkg_retry -r javapage || fail "dpkg -r failed"
installed=0
[[ ! -e /usr/bin/javapage ]] || fail "/usr/bin/javapage is still there after dpkg -r"
hash -r
! command -v javapage >/dev/null || fail "javapage is still on PATH after dpkg -r"
echo "PASSED"
