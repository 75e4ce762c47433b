#!/usr/bin/env bash
# Real runs of Vantrel held at a chosen file operation (tests/tools/
# held_vantrel.cpp), so that what happens meanwhile is certain, not a race:
#   - a second run while the first one works ends at once with "MESSAGE.CTL
#     is in use by another Vantrel run" and writes nothing; the first one
#     then ends normally;
#   - a line the host appends to a message file while the run works on it is
#     in the rewritten report (the run reads it again), so is a same-size
#     rewrite whose modification time is put back, and a line written just
#     before the replace;
#   - a message directory swapped for a link during the replace changes
#     nothing outside the drives;
#   - a MESSAGE.CTL replaced under a run stops it before its next record
#     write;
#   - a line the host appends to a message file while an undo gives it back
#     stays: the file is left "changed since";
#   - SIGTERM, SIGINT or SIGHUP just before a report's rename (no terminal)
#     removes the temporary file, leaves the message as it was, says how
#     many reports were rewritten (or undone) before the stop and still
#     ends the run by that signal; one right after the exchange waits for
#     its check and leaves the old version or the new one whole, counted
#     right;
#   - standard output on a full disk or a closed pipe ends the run with
#     run-time error 101 and the reason, the message base whole.
#
#   bash held_runs_test.sh PATH-TO-VANTREL PATH-TO-SCREEN-PROBE PATH-TO-HELD-VANTREL
set -euo pipefail
export LC_ALL=C

vantrel=$(realpath "${1:?path to vantrel}")
held_vantrel=$(realpath "${3:?path to held_vantrel}")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-held-XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  [ -n "${KEEP:-}" ] || rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# wait_for TENTHS FILE: true once FILE exists.
wait_for() {
  local i
  for ((i = 0; i < $1; i++)); do
    [ -e "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# --- The tree: GT15, two reports ------------------------------------------
# shellcheck source=tests/scripts/host_tree.sh
source "$(dirname "$0")/host_tree.sh"

make_tree() {
  local tree=$1 i
  make_host_config "$tree"
  printf 'ROUTING INSTRUCTIONS\r\n x EFROMYO y 001/002\r\nEND\r\n' >"$tree/c/GT/ROUTING.BBS"
  for i in 1 2; do
    printf 'By: NETMAIL SYSTEM\nAREAFIX ECHOMAIL REPORT for 001/002.\nConferences available:\n   +    EFROMYO        From you\nConferences listed: 1\n' |
      dos >"$tree/c/MSGS/GTMSGS/0000$i.MSG"
  done
  {
    record 1 'NETMAIL SYSTEM' 'ECHOMAIL REPORT'
    record 2 'NETMAIL SYSTEM' 'ECHOMAIL REPORT'
  } >"$tree/c/MSGS/MESSAGE.CTL"
}

# start TREE HOLD [ARGUMENTS...]: a held run in the background, its
# standard output to $stdout_to (else TREE/stdout); its pid in $run_pid.
start() {
  local tree=$1 hold=$2
  shift 2
  (
    cd "$tree/work"
    # The test's own end of a pipe stays the test's.
    [ -z "${reader:-}" ] || exec {reader}<&-
    exec env GTPATH='C:\GT' VANTREL_DRIVE_C="$tree/c" VANTREL_DRIVE_M="$tree/m" \
      VANTREL_TODAY=1995-03-15 \
      "$held_vantrel" "$hold" "$tree/release" "$@" </dev/null >"${stdout_to:-$tree/stdout}" \
      2>"$tree/stderr"
  ) &
  run_pid=$!
  pids+=("$run_pid")
}

# run TREE [ARGUMENTS...]: a plain run; its exit status in $status.
run() {
  local tree=$1
  shift
  status=0
  (
    cd "$tree/work"
    exec env GTPATH='C:\GT' VANTREL_DRIVE_C="$tree/c" VANTREL_DRIVE_M="$tree/m" \
      VANTREL_TODAY=1995-03-15 \
      "$vantrel" "$@" </dev/null >"$tree/stdout2" 2>"$tree/stderr2"
  ) || status=$?
}

# release_expecting TREE STATUS LINE WHAT: the held run is let go; it must
# end with STATUS and say LINE (only) on standard error.
release_expecting() {
  local tree=$1 ended=0
  touch "$tree/release"
  wait "$run_pid" || ended=$?
  [ "$ended" = "$2" ] || fail "$4: the run ended with $ended"
  [ "$(cat "$tree/stderr")" = "$3" ] || fail "$4: the run said: $(cat "$tree/stderr")"
}

leftovers() { find "$1/c" "$1/work" -name '.vantrel-*'; }

# --- Two runs at once -------------------------------------------------------
tree=$scratch/two
make_tree "$tree"
cp -R "$tree/c" "$scratch/two-before"
start "$tree" open:00001.MSG
if wait_for 100 "$tree/release.held"; then
  run "$tree"
  [ "$status" = 75 ] || fail "two runs: the second run ended with $status"
  [ "$(cat "$tree/stderr2")" = "Error: MESSAGE.CTL is in use by another Vantrel run" ] ||
    fail "two runs: the second run said: $(cat "$tree/stderr2")"
  diff -r "$scratch/two-before" "$tree/c" >/dev/null || fail "two runs: the second run changed the tree"
  touch "$tree/release"
  first=0
  wait "$run_pid" || first=$?
  [ "$first" = 0 ] || fail "two runs: the first run ended with $first: $(cat "$tree/stderr")"
  grep -q 'Conferences Available at 123/045:' "$tree/c/MSGS/GTMSGS/00002.MSG" ||
    fail "two runs: the first run did not rewrite the second report"
else
  fail "two runs: the first run was never held"
fi

# --- The host appends while the run works ------------------------------------
tree=$scratch/appends
make_tree "$tree"
start "$tree" check:00001.MSG
if wait_for 100 "$tree/release.held"; then
  printf 'Appended by the host\r\n' >>"$tree/c/MSGS/GTMSGS/00001.MSG"
  touch "$tree/release"
  ended=0
  wait "$run_pid" || ended=$?
  [ "$ended" = 0 ] || fail "appends: the run ended with $ended: $(cat "$tree/stderr")"
  grep -q 'Conferences Available at 123/045:' "$tree/c/MSGS/GTMSGS/00001.MSG" ||
    fail "appends: the report was not rewritten"
  [ "$(tail -n 1 "$tree/c/MSGS/GTMSGS/00001.MSG")" = $'Appended by the host\r' ] ||
    fail "appends: the line the host appended is lost"
else
  fail "appends: the run was never held"
fi

# --- The host rewrites in place and puts the modification time back --------
# Same size, same modification time: only the change time tells.
tree=$scratch/same-size
make_tree "$tree"
start "$tree" check:00001.MSG
if wait_for 100 "$tree/release.held"; then
  message=$tree/c/MSGS/GTMSGS/00001.MSG
  touch -r "$message" "$tree/stamp"
  # Through the same file, as a DOS program writes it.
  printf 'By: NETMAIL SYSTEX' | dd of="$message" conv=notrunc status=none
  touch -r "$tree/stamp" "$message"
  release_expecting "$tree" 0 "" "same size"
  grep -q 'NETMAIL SYSTEX' "$message" || fail "same size: the host's rewrite is lost"
  grep -q 'Conferences Available at 123/045:' "$message" || fail "same size: not rewritten"
else
  fail "same size: the run was never held"
fi

# --- The host writes after the change test, just before the replace --------
tree=$scratch/late-write
make_tree "$tree"
start "$tree" rename:00001.MSG
if wait_for 100 "$tree/release.held"; then
  message=$tree/c/MSGS/GTMSGS/00001.MSG
  printf 'Written at the last moment\r\n' >>"$message"
  release_expecting "$tree" 0 "" "late write"
  [ "$(tail -n 1 "$message")" = $'Written at the last moment\r' ] ||
    fail "late write: the host's last line is lost"
  grep -q 'Conferences Available at 123/045:' "$message" || fail "late write: not rewritten"
  [ -z "$(leftovers "$tree")" ] || fail "late write: temporary file left: $(leftovers "$tree")"
else
  fail "late write: the run was never held"
fi

# --- The message directory swapped for a link during the replace -----------
# What the run works in is the directory it opened: the file the link
# points to, outside the drives, is never written.
tree=$scratch/swapped
make_tree "$tree"
mkdir -p "$tree/outside"
printf 'root only\n' >"$tree/outside/00001.MSG"
chmod 600 "$tree/outside/00001.MSG"
start "$tree" check:00001.MSG
if wait_for 100 "$tree/release.held"; then
  mv "$tree/c/MSGS/GTMSGS" "$tree/c/MSGS/GTMSGS.real"
  ln -s "$tree/outside" "$tree/c/MSGS/GTMSGS"
  release_expecting "$tree" 0 "" "swapped"
  [ "$(cat "$tree/outside/00001.MSG")" = 'root only' ] ||
    fail "swapped: the file outside the drives was written"
  [ "$(stat -c %a "$tree/outside/00001.MSG")" = 600 ] ||
    fail "swapped: the file outside the drives changed its mode"
  [ "$(ls -A "$tree/outside")" = 00001.MSG ] || fail "swapped: the run wrote outside the drives"
  grep -q 'Conferences Available at 123/045:' "$tree/c/MSGS/GTMSGS.real/00001.MSG" ||
    fail "swapped: the report in the directory opened was not rewritten"
else
  fail "swapped: the run was never held"
fi

# --- The host appends while an undo works ------------------------------------
tree=$scratch/undo-appends
make_tree "$tree"
run "$tree"
[ "$status" = 0 ] || fail "undo appends: the run ended with $status: $(cat "$tree/stderr2")"
start "$tree" check:00001.MSG --undo
if wait_for 100 "$tree/release.held"; then
  printf 'Appended by the host\r\n' >>"$tree/c/MSGS/GTMSGS/00001.MSG"
  cp "$tree/c/MSGS/GTMSGS/00001.MSG" "$tree/appended"
  touch "$tree/release"
  ended=0
  wait "$run_pid" || ended=$?
  [ "$ended" = 1 ] || fail "undo appends: the undo ended with $ended: $(cat "$tree/stderr")"
  [ "$(cat "$tree/stderr")" = "Not undone: 00001.MSG, message 1 (changed since)" ] ||
    fail "undo appends: the undo said: $(cat "$tree/stderr")"
  cmp -s "$tree/appended" "$tree/c/MSGS/GTMSGS/00001.MSG" ||
    fail "undo appends: the line the host appended is lost"
  [ -z "$(leftovers "$tree")" ] || fail "undo appends: temporary file left: $(leftovers "$tree")"
else
  fail "undo appends: the undo was never held"
fi

# --- A signal just before the rename -----------------------------------------
for signal in TERM INT HUP; do
  tree=$scratch/signal-$signal
  make_tree "$tree"
  cp -R "$tree/c" "$tree/before"
  start "$tree" rename:00001.MSG
  if wait_for 100 "$tree/release.held"; then
    [ -n "$(leftovers "$tree")" ] || fail "$signal: no temporary file while held before the rename"
    kill -s "$signal" "$run_pid"
    ended=0
    { wait "$run_pid"; } 2>/dev/null || ended=$?
    [ "$ended" = $((128 + $(kill -l "$signal"))) ] || fail "$signal: the run ended with $ended"
    [ -z "$(leftovers "$tree")" ] || fail "$signal: temporary file left: $(leftovers "$tree")"
    # The old file is kept for undo just before the rename: that stays.
    diff -r -x VANTREL.OLD "$tree/before" "$tree/c" >/dev/null ||
      fail "$signal: the host tree changed"
    [ "$(cat "$tree/stderr")" = "Interrupted: 0 reports rewritten before the stop" ] ||
      fail "$signal: the run said: $(cat "$tree/stderr")"
  else
    fail "$signal: the run was never held"
  fi
done

# --- A signal right after the exchange -------------------------------------------
# Held at the check of what the swap took out, with the signals held: the
# SIGTERM waits for the check. What came out unchanged: the new version
# stands and counts (the old one is kept for undo); changed (as if the host
# wrote just before the swap, here into what came out): it is swapped back
# with the host's line, and does not count. No temporary file either way.
for changed in no yes; do
  tree=$scratch/exchange-$changed
  make_tree "$tree"
  cp "$tree/c/MSGS/GTMSGS/00001.MSG" "$tree/original"
  start "$tree" check:.vantrel-00001.MSG.new
  if wait_for 100 "$tree/release.held"; then
    temporary=$tree/c/MSGS/GTMSGS/.vantrel-00001.MSG.new
    [ "$changed" = no ] || printf 'Written by the host\r\n' >>"$temporary"
    cp "$temporary" "$tree/swapped-out"
    kill -s TERM "$run_pid"
    release_expecting "$tree" 143 "Interrupted: $([ "$changed" = no ] && echo 1 report ||
      echo 0 reports) rewritten before the stop" "exchange ($changed)"
    [ -z "$(leftovers "$tree")" ] || fail "exchange ($changed): temporary file left: $(leftovers "$tree")"
    ! grep -aq ' (NT)' "$tree/c/MSGS/MESSAGE.CTL" || fail "exchange ($changed): a record was marked"
    if [ "$changed" = no ]; then
      grep -q 'Conferences Available at 123/045:' "$tree/c/MSGS/GTMSGS/00001.MSG" ||
        fail "exchange: the new version does not stand"
      run "$tree" --undo
      cmp -s "$tree/original" "$tree/c/MSGS/GTMSGS/00001.MSG" ||
        fail "exchange: the undo did not give back the old version"
    else
      cmp -s "$tree/swapped-out" "$tree/c/MSGS/GTMSGS/00001.MSG" ||
        fail "exchange (changed): the old version with the host's line is not back in place"
    fi
  else
    fail "exchange ($changed): the run was never held"
  fi
done

# --- MESSAGE.CTL replaced during the run ---------------------------------------
# Another file renamed over MESSAGE.CTL is one a second run could lock: the
# run stops, right after taking its lock or before its next record write.
# (Each report its own batch: the run must not go on to the next one.)
for hold in check:MESSAGE.CTL rename:00001.MSG; do
  tree=$scratch/replaced-${hold%%:*}
  make_tree "$tree"
  VANTREL_TEST_BATCH=1 start "$tree" "$hold"
  if wait_for 100 "$tree/release.held"; then
    cp "$tree/c/MSGS/MESSAGE.CTL" "$tree/c/MSGS/MESSAGE.NEW"
    mv "$tree/c/MSGS/MESSAGE.NEW" "$tree/c/MSGS/MESSAGE.CTL"
    release_expecting "$tree" 1 "Error: MESSAGE.CTL was replaced during the run" \
      "replaced at $hold"
    ! grep -aq ' (NT)' "$tree/c/MSGS/MESSAGE.CTL" || fail "replaced at $hold: a record was marked"
    ! grep -q 'Conferences Available at 123/045:' "$tree/c/MSGS/GTMSGS/00002.MSG" ||
      fail "replaced at $hold: the run went on to the second report"
  else
    fail "replaced at $hold: the run was never held"
  fi
done

# --- How far a stopped run got -------------------------------------------------
# interrupted TREE HOLD EXPECTED [ARGUMENTS...]: a run held at HOLD is sent
# SIGTERM; it must say EXPECTED on standard error and nothing else.
interrupted() {
  local tree=$1 hold=$2 expected=$3
  shift 3
  start "$tree" "$hold" "$@"
  if wait_for 100 "$tree/release.held"; then
    kill -s TERM "$run_pid"
    { wait "$run_pid"; } 2>/dev/null || true
    [ "$(cat "$tree/stderr")" = "$expected" ] ||
      fail "stopped at $hold ($*): the run said: $(cat "$tree/stderr")"
  else
    fail "stopped at $hold ($*): the run was never held"
  fi
}
# A report counts once its rename is made: held before the second rename.
tree=$scratch/stopped-run
make_tree "$tree"
interrupted "$tree" rename:00002.MSG "Interrupted: 1 report rewritten before the stop"
grep -q 'Conferences Available at 123/045:' "$tree/c/MSGS/GTMSGS/00001.MSG" ||
  fail "stopped run: the first report is not rewritten"
# An undo goes back from the last report: held before its second rename.
tree=$scratch/stopped-undo
make_tree "$tree"
run "$tree"
interrupted "$tree" rename:00001.MSG "Interrupted: 1 report undone before the stop" --undo
# A dry run rewrites nothing and says nothing.
tree=$scratch/stopped-dry-run
make_tree "$tree"
interrupted "$tree" open:00002.MSG "" -n

# --- Standard output that cannot be written ---------------------------------
# A full disk: the -v line of the first report is lost, so the run ends
# once that report is done (its file and its record: each report its own
# batch here), and says why.
tree=$scratch/full
make_tree "$tree"
status=0
(
  cd "$tree/work"
  exec env GTPATH='C:\GT' VANTREL_DRIVE_C="$tree/c" VANTREL_DRIVE_M="$tree/m" \
    VANTREL_TODAY=1995-03-15 VANTREL_TEST_BATCH=1 "$vantrel" -v </dev/null >/dev/full 2>"$tree/stderr2"
) || status=$?
[ "$status" = 101 ] || fail "full disk: the run ended with $status"
[ "$(cat "$tree/stderr2")" = \
  "Runtime error 101: cannot write standard output (No space left on device)" ] ||
  fail "full disk: the run said: $(cat "$tree/stderr2")"
[ "$(grep -l 'Conferences Available at 123/045:' "$tree"/c/MSGS/GTMSGS/*.MSG)" = \
  "$tree/c/MSGS/GTMSGS/00001.MSG" ] || fail "full disk: the run did not stop after the first report"
head -c 128 "$tree/c/MSGS/MESSAGE.CTL" | grep -aq ' (NT)' ||
  fail "full disk: the first report's record is not marked"
! tail -c 128 "$tree/c/MSGS/MESSAGE.CTL" | grep -aq ' (NT)' ||
  fail "full disk: the second report's record is marked"

# A pipe whose reader is gone: a dry run is not killed by SIGPIPE midway,
# it ends with the reason once the report it was showing is done.
tree=$scratch/pipe
make_tree "$tree"
mkfifo "$tree/pipe"
exec {reader}<>"$tree/pipe"
stdout_to=$tree/pipe start "$tree" open:00001.MSG -n
if wait_for 100 "$tree/release.held"; then
  exec {reader}<&-
  release_expecting "$tree" 101 "Runtime error 101: cannot write standard output (Broken pipe)" \
    "closed pipe"
else
  fail "closed pipe: the dry run was never held"
fi
unset reader

[ "$failures" = 0 ] || exit 1
echo "PASS: a second run keeps out, the host's writes are kept, a swapped directory changes nothing, a signal removes the temporary file, lost output is an error"
