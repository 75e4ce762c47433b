#!/usr/bin/env bash
# A terminal script on a machine without tmux: under CI it fails, elsewhere
# it ends with ctest's skip code 77; it never goes on to pass on nothing.
# Usage: need_tmux_test.sh (arguments are ignored)
set -u

check=$(cd "$(dirname "$0")" && pwd)/need_tmux.sh
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
failures=0

# expect CI-VALUE EXIT FIRST-WORD
expect() {
  local output status
  output=$(CI=$1 PATH=$empty "$BASH" -c "source '$check'; echo ran on")
  status=$?
  if [ "$status" != "$2" ] || [ "${output%%:*}" != "$3" ]; then
    echo "FAIL: CI='$1' gave exit $status and '$output', expected exit $2 and $3"
    failures=$((failures + 1))
  fi
}
expect true 1 FAIL
expect "" 77 SKIP
expect false 77 SKIP

# With tmux on PATH the script goes on.
printf '#!%s\n' "$BASH" >"$empty/tmux"
chmod +x "$empty/tmux"
expect true 0 "ran on"

[ "$failures" = 0 ] || exit 1
echo "need_tmux: all cases passed"
