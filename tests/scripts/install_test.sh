#!/usr/bin/env bash
# The install of `make install` (cmake --install --strip) puts a stripped
# program, its manual page, formats.md and the examples under the prefix; the
# manual page reads as one (man -l, when man is installed) and points at the
# installed formats.md, the example service at the installed program; and
# `make uninstall` removes every file the install put there.
# Usage: install_test.sh path/to/vantrel
set -euo pipefail
build=$(dirname "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT

DESTDIR=$destdir cmake --install "$build" --prefix /usr --strip >/dev/null
[ -x "$destdir/usr/bin/vantrel" ] || { echo "FAIL: no program installed"; exit 1; }
if readelf -S "$destdir/usr/bin/vantrel" | grep -q '\.symtab'; then
  echo "FAIL: the installed program is not stripped"
  exit 1
fi
cmp -s "$source_dir/doc/formats.md" "$destdir/usr/share/doc/vantrel/formats.md" ||
  { echo "FAIL: doc/formats.md is not installed as share/doc/vantrel/formats.md"; exit 1; }
for example in vantrel.conf vantrel.timer; do
  cmp -s "$source_dir/doc/examples/$example" "$destdir/usr/share/doc/vantrel/examples/$example" ||
    { echo "FAIL: doc/examples/$example is not installed in share/doc/vantrel/examples"; exit 1; }
done
grep -q '^ExecStart=/usr/bin/vantrel ' "$destdir/usr/share/doc/vantrel/examples/vantrel.service" ||
  { echo "FAIL: the installed vantrel.service does not start /usr/bin/vantrel"; exit 1; }
page=$destdir/usr/share/man/man1/vantrel.1
[ -f "$page" ] || { echo "FAIL: no manual page installed"; exit 1; }
# The page carries the program's own version, given it at the build.
version=$("$1" --version)
grep -q "^\.TH VANTREL 1 .* \"Vantrel ${version#vantrel }\" " "$page" ||
  { echo "FAIL: the manual page does not name version ${version#vantrel }"; exit 1; }
grep -q "Print \"$version\" and exit" "$page" ||
  { echo "FAIL: the manual page does not show the line of --version"; exit 1; }
grep -q '^/usr/share/doc/vantrel/formats\.md' "$page" ||
  { echo "FAIL: the manual page does not point at /usr/share/doc/vantrel/formats.md"; exit 1; }
if command -v man >/dev/null; then
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  for heading in NAME SYNOPSIS OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^$heading" <<<"$text" || { echo "FAIL: manual page lacks $heading"; exit 1; }
  done
  for word in GTPATH VANTREL_DRIVE_X NO_COLOR NOECHONAME SHOWNONE SETUP crontab; do
    grep -q "$word" <<<"$text" || { echo "FAIL: manual page does not mention $word"; exit 1; }
  done
fi

# Uninstall: nothing the install wrote stays, and Vantrel's own folders go.
make -s -C "$source_dir" uninstall PREFIX=/usr DESTDIR="$destdir" >/dev/null
left=$(find "$destdir" ! -type d)
[ -z "$left" ] || { echo "FAIL: make uninstall left: $left"; exit 1; }
[ ! -e "$destdir/usr/share/doc/vantrel" ] ||
  { echo "FAIL: make uninstall left share/doc/vantrel"; exit 1; }
echo "install: ok"
