#!/usr/bin/env bash
# The pages of a tree in shards made on "other machines" through parallel
# --sshlogin, the shards' sources sent with the jobs and their pages brought
# back (--basefile, --transferfile, --return, --cleanup), as doc/shards.md
# shows it: the tree is one run's. The machines are this one, reached over
# ssh: an sshd of the test's own on a port of localhost. Skips (77) without
# GNU parallel, sshd, ssh or rsync; under JAVAPAGE_NO_SKIP=1 that fails.
#
#   shards_ssh_test.sh JAVAPAGE
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
fixtures="$(cd "$(dirname "$0")" && pwd)/fixtures"

skip() {
  echo "SKIPPED: $1"
  [[ "${JAVAPAGE_NO_SKIP:-}" == 1 ]] && exit 1
  exit 77
}
command -v parallel >/dev/null || skip "GNU parallel not found (apt-get install parallel)"
[[ -x /usr/sbin/sshd ]] || skip "sshd not found (apt-get install openssh-server)"
command -v ssh >/dev/null || skip "ssh not found (apt-get install openssh-client)"
command -v rsync >/dev/null || skip "rsync not found (apt-get install rsync)"

work="$(mktemp -d "${TMPDIR:-/tmp}/javapage-shards-ssh.XXXXXX")"
stop() {
  [[ -s $work/sshd.pid ]] && kill "$(cat "$work/sshd.pid")" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
export HOME="$work/home"
mkdir -p "$HOME/.parallel" && touch "$HOME/.parallel/will-cite"

# An sshd for this test alone, on a port chosen from the process id.
port=$((20000 + $$ % 20000))
ssh-keygen -q -t ed25519 -N '' -f "$work/host"
ssh-keygen -q -t ed25519 -N '' -f "$work/user"
# parallel opens many logins at once (jobs, the table sent, the pages
# brought back): none refused on a loaded machine.
cat >"$work/sshd_config" <<EOF
Port $port
ListenAddress 127.0.0.1
HostKey $work/host
AuthorizedKeysFile $work/user.pub
PermitRootLogin yes
PasswordAuthentication no
UsePAM no
StrictModes no
PidFile $work/sshd.pid
MaxStartups 100
EOF
mkdir -p /run/sshd 2>/dev/null || true
/usr/sbin/sshd -f "$work/sshd_config" -E "$work/sshd.log" || skip "sshd would not start: $(cat "$work/sshd.log")"
ssh=(ssh -p "$port" -i "$work/user" -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null
  -o LogLevel=ERROR -o BatchMode=yes)
for _ in 1 2 3 4 5 6 7 8 9 10; do "${ssh[@]}" 127.0.0.1 true 2>/dev/null && break; sleep 0.3; done
"${ssh[@]}" 127.0.0.1 true || skip "no ssh login to the test's sshd: $(cat "$work/sshd.log")"

cd "$work"
cp -r "$fixtures/xref" src
"$bin" --quiet --declarations=tree.decl src
# The table goes by its absolute path; the "remote" one is this machine's,
# which --cleanup removes, so it is a copy.
mkdir sent && cp tree.decl sent/
find src -name '*.java' | LC_ALL=C sort >all
split -n l/4 all shard.
for s in shard.??; do tar cf "$s.tar" "$s" $(cat "$s"); done
failed=0
parallel --ssh "${ssh[*]}" -S 2/localhost,2/127.0.0.1 --wd ... --basefile "$work/sent/tree.decl" \
  --transferfile {}.tar --return {}.pages.tar --return {}.uses --cleanup \
  "tar xf {}.tar && '$bin' --quiet --out-dir=site --with-declarations=$work/sent/tree.decl \
     --uses={}.uses --files-from={} --base=src && tar cf {}.pages.tar site" ::: shard.?? ||
  { echo "FAILED: the remote pages: status $?"; failed=1; }
for s in shard.??; do tar xf "$s.pages.tar"; done
# shellcheck disable=SC2046  # one word a table
"$bin" --quiet --out-dir=site --indexes-only --with-declarations=tree.decl \
  $(printf -- '--with-uses=%s ' shard.??.uses) || { echo "FAILED: the indexes: status $?"; failed=1; }
mkdir one && cp -rp src one/ && (cd one && "$bin" --quiet --out-dir=site src)
diff -r one/site site || { echo "FAILED: the tree made over ssh differs from one run"; failed=1; }
[[ $(find site -name '*.java.html' | wc -l) == $(wc -l <all) ]] || { echo "FAILED: pages missing"; failed=1; }
exit $failed
