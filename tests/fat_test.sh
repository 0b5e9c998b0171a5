#!/usr/bin/env bash
# The hostile tree's cases whose output folder is a FAT file system, which
# folds letter case, mounted from an image through fusefat. Skips (77)
# where FAT cannot be mounted here (no /dev/fuse, no fusefat or mkfs.fat,
# or a mount refused, as in a container without FUSE); under
# JAVAPAGE_NO_SKIP=1 that fails instead.
#
#   fat_test.sh HOSTILE_TREE_TESTS
set -euo pipefail
skip() {
  echo "SKIPPED: $1"
  [[ "${JAVAPAGE_NO_SKIP:-}" == 1 ]] && exit 1
  exit 77
}
command -v mkfs.fat >/dev/null || skip "mkfs.fat not found (apt-get install dosfstools)"
command -v fusefat >/dev/null || skip "fusefat not found (apt-get install fusefat)"
[[ -c /dev/fuse ]] || skip "no /dev/fuse: FUSE file systems cannot be mounted here"
work="$(mktemp -d "${TMPDIR:-/tmp}/javapage-fat.XXXXXX")"
trap 'fusermount -u "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/mnt"
mkfs.fat -C "$work/fat.img" 1024 >/dev/null
fusefat -o rw+ "$work/fat.img" "$work/mnt" >/dev/null 2>&1 ||
  skip "fusefat cannot mount a FAT image here"
fusermount -u "$work/mnt"
JAVAPAGE_FAT=1 "$1" --gtest_filter='*on_FAT*'
