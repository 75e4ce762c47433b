# Shared by the terminal scripts (sourced, not run): a private tmux server
# for this script's panes, a work directory removed at the end, and the
# failure count. The caller sets `socket` before sourcing.
# shellcheck shell=bash

# shellcheck source=tests/scripts/need_tmux.sh
source "$(dirname "${BASH_SOURCE[0]}")/need_tmux.sh"

export LC_ALL=C.UTF-8
# Every run tests the date at start-up: the host's clock, set back. No
# settings file of the user's may reach the panes.
export VANTREL_TODAY=1995-03-15 VANTREL_CONFIG=
unset VANTREL_YEARS_BACK
work=$(mktemp -d)
failures=0

tm() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  tm kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Ends the script: non-zero when any check failed, else the given line.
finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures failure(s)"
    exit 1
  fi
  echo "$1"
}
