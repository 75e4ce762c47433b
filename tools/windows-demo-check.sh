#!/usr/bin/env bash
# Runs the demo with the Linux program and with the Windows program under
# Wine, and checks that both leave the demo trees byte for byte the same:
# every message file, control record, kept original, work directory, exit
# code and line of output.
#
#   bash tools/windows-demo-check.sh <linux-vantrel> <vantrel.exe> <runner>
#
# <runner> is the command that runs a Windows program ("wine" with its
# environment).
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 <linux-vantrel> <vantrel.exe> <runner>" >&2; exit 2; }
linux=$1 windows=$2 runner=$3
cd "$(dirname "$0")/.."
scratch=$PWD/scratch/windows-demo
rm -rf "$scratch"
DEMO_DIR=$scratch/linux bash examples/run-demo.sh "$linux" >/dev/null
DEMO_DIR=$scratch/windows VANTREL_RUNNER=$runner bash examples/run-demo.sh "$windows" >/dev/null
# The kept runs are named by the time of the run: the number stays.
for folder in "$scratch"/*/*/c/GT/MSGS/VANTREL.OLD/*-*-*; do
  name=$(basename "$folder")
  [ -d "$folder" ] && mv "$folder" "$(dirname "$folder")/${name%%-*}-time"
done
for tree in gt16 gt15; do
  if ! diff -r "$scratch/linux/$tree" "$scratch/windows/$tree"; then
    echo "FAIL: the $tree demo tree differs under Wine (see $scratch)" >&2
    exit 1
  fi
done
echo "PASS: the demo trees end byte for byte the same under Wine"
