#!/usr/bin/env bash
# `make install` puts the program and its manual page under the prefix, and
# the manual page reads as one (man -l, when man is installed).
# Usage: install_test.sh path/to/vantrel
set -euo pipefail
build=$(dirname "$1")
destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT

DESTDIR=$destdir cmake --install "$build" --prefix /usr >/dev/null
[ -x "$destdir/usr/bin/vantrel" ] || { echo "FAIL: no program installed"; exit 1; }
page=$destdir/usr/share/man/man1/vantrel.1
[ -f "$page" ] || { echo "FAIL: no manual page installed"; exit 1; }
if command -v man >/dev/null; then
  text=$(MANWIDTH=80 man -l "$page" 2>/dev/null)
  for heading in NAME SYNOPSIS OPTIONS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES; do
    grep -q "^$heading" <<<"$text" || { echo "FAIL: manual page lacks $heading"; exit 1; }
  done
  for word in GTPATH VANTREL_DRIVE_X NO_COLOR NOECHONAME SHOWNONE SETUP crontab; do
    grep -q "$word" <<<"$text" || { echo "FAIL: manual page does not mention $word"; exit 1; }
  done
fi
echo "install: ok"
