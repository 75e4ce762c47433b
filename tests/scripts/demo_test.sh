#!/usr/bin/env bash
# `make demo` tells the truth: the caller's own date settings do not reach its
# runs, and a demo run that fails makes the demo fail, with the run's own
# error and no report shown.
# Usage: demo_test.sh path/to/vantrel
set -euo pipefail
vantrel=$(realpath "$1")
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A date in the caller's shell would clash with the demo's own.
if ! VANTREL_TODAY=1999-01-01 DEMO_DIR=$work/dated bash "$source_dir/examples/run-demo.sh" \
  "$vantrel" >"$work/dated.out" 2>&1; then
  echo "FAIL: the demo fails when the caller has VANTREL_TODAY set:"
  cat "$work/dated.out"
  exit 1
fi
grep -q "gt16: exit code 0; .* rewritten" "$work/dated.out" ||
  { echo "FAIL: the demo with VANTREL_TODAY set rewrote nothing:"; cat "$work/dated.out"; exit 1; }

# A program that ends as a run with a fatal error does.
cat >"$work/failing" <<'PROGRAM'
#!/bin/sh
echo "Error: Demo failure" >&2
exit 1
PROGRAM
chmod +x "$work/failing"
status=0
DEMO_DIR=$work/failed bash "$source_dir/examples/run-demo.sh" "$work/failing" \
  >"$work/failed.out" 2>"$work/failed.err" || status=$?
[ "$status" -ne 0 ] || { echo "FAIL: the demo exits 0 after a failed run"; exit 1; }
grep -q "exit code 1: Error: Demo failure" "$work/failed.err" ||
  { echo "FAIL: the demo does not name the run's error:"; cat "$work/failed.err"; exit 1; }
if grep -q "The report, message 6" "$work/failed.out"; then
  echo "FAIL: the demo shows a report after a failed run"
  exit 1
fi
echo "demo: ok"
