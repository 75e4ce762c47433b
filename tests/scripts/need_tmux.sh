# Sourced by every script that needs tmux: without it the script ends at
# once, as a failure under CI (CI=true, where tmux must be there) and as a
# skipped test elsewhere (exit 77, ctest's SKIP_RETURN_CODE for the
# scripts), never as a pass that ran nothing.
# shellcheck shell=bash

if ! command -v tmux >/dev/null 2>&1; then
  if [ "${CI:-}" = true ]; then
    echo "FAIL: tmux is not installed (tools/install-deps.sh test installs it)"
    exit 1
  fi
  echo "SKIP: tmux is not installed"
  exit 77
fi
