#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks its control data
# against this machine (every dependency installed in a version that
# satisfies it), unpacks it into a scratch root with dpkg-deb -x and runs
# javapage from there on an example. Nothing is installed into the machine.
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

command -v dpkg-deb >/dev/null || skip "dpkg-deb not found: not a Debian-based system"
command -v dpkg-shlibdeps >/dev/null || skip "dpkg-shlibdeps not found (Debian package dpkg-dev)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM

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

# Each dependency (no alternatives here) is met by what this machine has.
IFS=',' read -ra wanted <<<"$depends"
for dep in "${wanted[@]}"; do
  [[ $dep =~ ^\ *([a-z0-9.+-]+)(\ *\(([<>=]+)\ *([^\)]+)\))?\ *$ ]] || fail "cannot read dependency '$dep'"
  name=${BASH_REMATCH[1]} op=${BASH_REMATCH[3]} want=${BASH_REMATCH[4]}
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "dependency $name is not installed here"
  [[ -z $op ]] || dpkg --compare-versions "$have" "$op" "$want" ||
    fail "dependency '$dep' not met by the installed $name $have"
done

echo "== dpkg-deb -x into a scratch root"
root="$work/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
[[ -x $root/usr/bin/javapage ]] || fail "no executable usr/bin/javapage in the package"
[[ -s $root/usr/share/man/man1/javapage.1 ]] || fail "no man page usr/share/man/man1/javapage.1"
if command -v man >/dev/null; then
  man -l "$root/usr/share/man/man1/javapage.1" >/dev/null 2>&1 || fail "man cannot read the packaged man page"
fi
installed=$root/usr/bin/javapage

echo "== the packaged javapage on $(basename "$example")"
status=0
(cd "$(dirname "$example")" && "$installed" "$(basename "$example")") >"$work/installed.html" || status=$?
[[ $status == 0 ]] || fail "javapage exited with $status"
(cd "$(dirname "$example")" && "$builtBinary" "$(basename "$example")") >"$work/built.html"
cmp "$work/installed.html" "$work/built.html" || fail "the installed javapage writes another page than the built one"
name=$(basename "$example")
head -n 3 "$work/installed.html" | cmp - <(printf '<HTML>\r\n<HEAD>\r\n<TITLE>%s</TITLE>\r\n' "$name") ||
  fail "the page does not start with the frame and the title $name"
grep -q '<FONT COLOR="#0000FF">public</FONT>' "$work/installed.html" || fail "no keyword in blue"
tail -c 9 "$work/installed.html" | cmp -s - <(printf '</HTML>\r\n') ||
  fail "the page does not end with </HTML> CR LF"
# Started from PATH, as installed, it names itself javapage.
usage=$(cd / && PATH="$root/usr/bin:$PATH" javapage) || fail "javapage without arguments exited with $?"
[[ $usage == $'Usage: javapage sourceFile [background]\r' ]] || fail "usage line is '$usage'"

echo "PASSED"
