#!/usr/bin/env bash
# Kills real runs of Vantrel with SIGKILL at random moments and checks that
# no message is lost: after each kill every message file is either as it was
# or exactly as an uninterrupted run leaves it, a control record carries
# " (NT)" only when its message file is rewritten, and a clean run afterwards
# leaves exactly the tree of an uninterrupted run; undoing the clean run
# and then the killed one gives back the tree as it was before both. Runs
# stopped by SIGTERM instead say how many reports they rewrote.
#
#   bash tests/scripts/kill_test.sh <path-to-vantrel>
#
# The reports are put in place in batches of four (VANTREL_TEST_BATCH), so
# that kills fall inside a batch and between two.
#
# The kill moments come from KILL_TEST_SEED (default: the shell's pid); a
# failure names the seed so that it can be repeated. VANTREL_RUNNER is a
# command that runs the program (wine for the Windows build).
set -euo pipefail
export LC_ALL=C

[ $# -ge 1 ] || { echo "usage: $0 <path-to-vantrel>" >&2; exit 2; }
vantrel=$(realpath "$1")
read -r -a runner <<<"${VANTREL_RUNNER:-}"
seed=${KILL_TEST_SEED:-$$}
RANDOM=$seed
readonly reports=6 max_kills=12 time_budget=45

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-kill-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "FAIL (seed $seed): $*" >&2
  exit 1
}

# --- The generated tree ---------------------------------------------------
# shellcheck source=tests/scripts/host_tree.sh
source "$(dirname "$0")/host_tree.sh"

make_tree() {
  local tree=$1 i
  make_host_config "$tree"
  printf 'ROUTING INSTRUCTIONS\r\n x EFROMYO y 001/002\r\n x ETOYOUE y 003/004\r\n x ESPONSO y\r\nEND\r\n' \
    >"$tree/c/GT/ROUTING.BBS"
  : >"$tree/m/MAILIN/F1234MYO.EFR"
  : >"$tree/m/MAILIN/F1230OUE.ETO"
  # One big tail, shared by every report: 8 MB of lines after the table.
  awk 'BEGIN { for (i = 0; i < 100000; i++)
    printf "Line %06d of the text after the table, kept byte for byte: \032 %s\r\n", i, "tail" }' \
    >"$scratch/tail"
  for ((i = 1; i <= reports; i++)); do
    {
      printf 'By: NETMAIL SYSTEM\nAREAFIX ECHOMAIL REPORT for 001/002.\n'
      printf 'Conferences available at 123/045 for 001/002:\n Status Echo ID        Description\n'
      printf '   +    EFROMYO        From you echo %d\n' "$i"
      printf '   \xfb    ETOYOUE        To you echo\n        ESPONSO        Sponsored echo\n'
      printf 'Conferences listed: 3\n'
    } | dos >"$tree/c/MSGS/GTMSGS/$(printf %05d "$i").MSG"
    cat "$scratch/tail" >>"$tree/c/MSGS/GTMSGS/$(printf %05d "$i").MSG"
  done
  printf 'A plain message\r\n' >"$tree/c/MSGS/GTMSGS/00007.MSG"
  {
    for ((i = 1; i <= reports; i++)); do record "$i" 'NETMAIL SYSTEM' 'ECHOMAIL REPORT'; done
    record 7 'Pat Doyle' 'Hello'
  } >"$tree/c/MSGS/MESSAGE.CTL"
}

# Runs Vantrel in the tree's work directory, in the background when $2 is
# "background" (the pid goes to $run_pid); further arguments go to Vantrel.
run_vantrel() {
  local tree=$1 mode=${2:-}
  shift $(($# < 2 ? $# : 2))
  (
    cd "$tree/work"
    exec env GTPATH='C:\GT' VANTREL_DRIVE_C="$tree/c" VANTREL_DRIVE_M="$tree/m" \
      VANTREL_TODAY=1995-03-15 VANTREL_TEST_BATCH=4 \
      ${runner[@]+"${runner[@]}"} "$vantrel" "$@" </dev/null >"$tree/stdout" 2>"$tree/stderr"
  ) &
  run_pid=$!
  if [ "$mode" != background ]; then
    local status=0
    wait "$run_pid" || status=$?
    [ "$status" -eq 0 ] || fail "a clean run ended with $status: $(cat "$tree/stderr")"
  fi
}

# --- The uninterrupted run --------------------------------------------------
original=$scratch/original
expected=$scratch/expected
make_tree "$original"
cp -R "$original" "$expected"
started=$(date +%s%N)
run_vantrel "$expected"
full_ms=$((($(date +%s%N) - started) / 1000000))
[ -s "$expected/stderr" ] && fail "the uninterrupted run wrote: $(cat "$expected/stderr")"
for ((i = 1; i <= reports; i++)); do
  name=$(printf %05d "$i").MSG
  cmp -s "$original/c/MSGS/GTMSGS/$name" "$expected/c/MSGS/GTMSGS/$name" &&
    fail "the uninterrupted run left $name as it was"
done
echo "uninterrupted run: ${full_ms} ms (seed $seed)"

# Record k (from 0) of a MESSAGE.CTL.
record_of() { dd if="$1" bs=128 skip="$2" count=1 status=none | od -An -tx1; }

# Every message file whole; a rewritten control record only after its file.
check_whole() {
  local tree=$1 i name state rewritten=0
  for ((i = 1; i <= reports + 1; i++)); do
    name=$(printf %05d "$i").MSG
    if cmp -s "$tree/c/MSGS/GTMSGS/$name" "$original/c/MSGS/GTMSGS/$name"; then
      state=original
    elif cmp -s "$tree/c/MSGS/GTMSGS/$name" "$expected/c/MSGS/GTMSGS/$name"; then
      state=rewritten
      rewritten=$((rewritten + 1))
    else
      fail "$name is neither as it was nor as rewritten after a kill"
    fi
    local ctl
    ctl=$(record_of "$tree/c/MSGS/MESSAGE.CTL" $((i - 1)))
    if [ "$ctl" = "$(record_of "$expected/c/MSGS/MESSAGE.CTL" $((i - 1)))" ]; then
      [ "$state" = rewritten ] || [ "$i" -gt "$reports" ] ||
        fail "record $i carries (NT) but $name is not rewritten"
    elif [ "$ctl" != "$(record_of "$original/c/MSGS/MESSAGE.CTL" $((i - 1)))" ]; then
      fail "control record $i is damaged after a kill"
    fi
  done
  [ "$(stat -c %s "$tree/c/MSGS/MESSAGE.CTL")" -eq $(((reports + 1) * 128)) ] ||
    fail "MESSAGE.CTL changed its size"
  echo "killed at ${delay_ms} ms: $rewritten of $reports reports rewritten, the others as they were"
  whole_rewritten=$rewritten
}

# start_for_a_while NAME: a run on a fresh copy of the original tree,
# $scratch/NAME (in $tree), in the background; returns after a random part
# ($delay_ms) of the uninterrupted run's time.
start_for_a_while() {
  tree=$scratch/$1
  rm -rf "$tree"
  cp -R "$original" "$tree"
  delay_ms=$((RANDOM % (full_ms + 1)))
  run_vantrel "$tree" background
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
}

# --- The killed runs --------------------------------------------------------
kills=0
tries=0
SECONDS=0
while [ "$kills" -lt "$max_kills" ] && [ "$SECONDS" -lt "$time_budget" ]; do
  tries=$((tries + 1))
  start_for_a_while killed
  if kill -KILL "$run_pid" 2>/dev/null; then kills=$((kills + 1)); fi
  wait "$run_pid" 2>/dev/null || true
  check_whole "$tree"
  run_vantrel "$tree"
  diff -r -x VANTREL.OLD "$expected/c" "$tree/c" >/dev/null ||
    fail "after a kill at ${delay_ms} ms and a clean run the host tree differs:" \
      "$(diff -rq -x VANTREL.OLD "$expected/c" "$tree/c" | head -5)"
  [ -z "$(ls -A "$tree/work")" ] || fail "work files left after the clean run: $(ls "$tree/work")"
  # The clean run, then what the killed one replaced, undone.
  run_vantrel "$tree" wait --undo
  if [ -n "$(find "$tree/c/MSGS/VANTREL.OLD" -mindepth 1 -maxdepth 1)" ]; then
    # A kill before the killed run's first journal line leaves its folder
    # without entries: the undo removes it and finds nothing to undo.
    run_vantrel "$tree" background --undo
    undone=0
    wait "$run_pid" || undone=$?
    # (Windows ends the line with CR LF.)
    [ "$undone" -eq 0 ] || [ "$(tr -d '\r' <"$tree/stderr")" = "Nothing to undo" ] ||
      fail "undoing the killed run ended with $undone: $(cat "$tree/stderr")"
  fi
  # What the kill left under a temporary name, moved into the clean run's
  # folder as NAME.leftover, stays there after the undo; nothing else may.
  [ -z "$(find "$tree/c/MSGS/VANTREL.OLD" -mindepth 1 -maxdepth 2 ! -type d ! -name '*.leftover')" ] ||
    fail "kept runs left after undoing both runs: $(ls "$tree/c/MSGS/VANTREL.OLD")"
  diff -r -x VANTREL.OLD "$original/c" "$tree/c" >/dev/null ||
    fail "after a kill at ${delay_ms} ms, a clean run and two undos the host tree differs:" \
      "$(diff -rq -x VANTREL.OLD "$original/c" "$tree/c" | head -5)"
done
[ "$kills" -ge 3 ] || fail "only $kills of $tries runs were killed before they ended"

# --- Runs stopped by SIGTERM --------------------------------------------------
# The handler's line counts exactly the reports whose rename was made. Wine
# gives a SIGTERM no console event, so only the POSIX build is tried.
stops=0
if [ ${#runner[@]} -eq 0 ]; then
  for ((try = 0; try < 4; try++)); do
    start_for_a_while stopped
    kill -TERM "$run_pid" 2>/dev/null || true
    ended=0
    wait "$run_pid" 2>/dev/null || ended=$?
    check_whole "$tree"
    if [ "$ended" = 0 ]; then
      continue  # it ended before the signal came
    fi
    [ "$ended" = 143 ] || fail "a run stopped by SIGTERM ended with $ended: $(cat "$tree/stderr")"
    # A signal in the first moments, before the run has set up its count
    # (or its handlers), ends it before any work, without a line.
    if [ "$whole_rewritten" = 0 ] && [ ! -s "$tree/stderr" ]; then
      continue
    fi
    stops=$((stops + 1))
    noun=reports
    [ "$whole_rewritten" = 1 ] && noun=report
    [ "$(cat "$tree/stderr")" = "Interrupted: $whole_rewritten $noun rewritten before the stop" ] ||
      fail "stopped at ${delay_ms} ms with $whole_rewritten rewritten, the run said: $(cat "$tree/stderr")"
  done
fi
echo "PASS: $kills runs killed in $tries tries, every message whole; $stops stopped runs told how far they got"
