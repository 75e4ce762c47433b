#!/usr/bin/env bash
# A run whose current directory is on a read-only mount succeeds and gives
# the host tree exactly what a run from a writable directory gives it. The
# mount is a read-only bind mount, because the tests run as root, where
# permission bits stop nothing; where mounting is not permitted the test is
# skipped (exit code 77).
#
#   bash tests/scripts/read_only_directory_test.sh <path-to-vantrel>
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 <path-to-vantrel>" >&2; exit 2; }
vantrel=$(realpath "$1")
# shellcheck source=tests/scripts/run_trees.sh
source "$(dirname "$0")/run_trees.sh"

readonly_dir=$scratch/read-only
mkdir "$readonly_dir"
mounted=false
cleanup() {
  if $mounted; then umount "$readonly_dir"; fi
  cleanup_scratch
}
trap cleanup EXIT
if ! mount --bind "$readonly_dir" "$readonly_dir" 2>/dev/null; then
  echo "skipped: mounting is not permitted here"
  exit 77
fi
mounted=true
mount -o remount,bind,ro "$readonly_dir" 2>/dev/null || { echo "skipped: no read-only remount"; exit 77; }
! touch "$readonly_dir/probe" 2>/dev/null || fail "the read-only mount takes a new file"

for version in 15 16; do
  make_tree "$scratch/tree$version" "$version" "read-only" 20
  lone_result "$scratch/tree$version" "$scratch/tree$version-lone"
  cp -R "$scratch/tree$version" "$scratch/run$version"
  run_vantrel "$scratch/run$version" "$readonly_dir"
  same_result "$scratch/tree$version-lone" "$scratch/run$version" "GT$version from a read-only directory"
  [ -z "$(ls -A "$readonly_dir")" ] || fail "GT$version: something appeared in the read-only directory"
done
echo "read-only current directory: ok"
