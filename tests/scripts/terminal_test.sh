#!/usr/bin/env bash
# Runs the screens in a real terminal: a private tmux server with one pane of
# 80 x 25 per case. Checks that the pane shows the virtual screen (characters
# and colours), that a normal end and a signal give the user's screen and
# cursor back, that a fatal error screen stays after the program ends (that
# of a run past a missing message file with the run's lines below it), and
# that a smaller pane or a dry run gets no screen at all.
#
#   bash terminal_test.sh PATH-TO-VANTREL PATH-TO-SCREEN_PROBE
set -u

vantrel=$(realpath "${1:?path to vantrel}")
probe=$(realpath "${2:?path to screen_probe}")

socket=vantrel-test-$$
# shellcheck source=tests/scripts/tmux_session.sh
source "$(dirname "$0")/tmux_session.sh"

# wait_for FILE [TENTHS]: true once FILE exists, false after the wait.
wait_for() {
  local i
  for ((i = 0; i < ${2:-100}; i++)); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# start NAME SCRIPT-BODY [COLUMNS ROWS]: a pane (80 x 25 unless given) that
# prints a marker line, runs the body, records its exit status in
# $work/NAME.exit and then stays open.
start() {
  local name=$1 body=$2 columns=${3:-80} rows=${4:-25}
  cat >"$work/$name.sh" <<SCRIPT
printf 'marker line before %s\n' "$name"
$body
echo \$? >"$work/$name.exit"
exec sleep 600
SCRIPT
  tm new-session -d -x "$columns" -y "$rows" -s "$name" "env -u NO_COLOR bash $work/$name.sh"
}

pane() { tm capture-pane -p -t "$1"; }
# settle NAME: waits (at most 3 s) until tmux has taken in all output, seen
# as two equal captures a tenth of a second apart.
settle() {
  local i before now
  before=$(tm capture-pane -p -e -t "$1"; cursor "$1")
  for ((i = 0; i < 30; i++)); do
    sleep 0.1
    now=$(tm capture-pane -p -e -t "$1"; cursor "$1")
    [ "$now" = "$before" ] && return 0
    before=$now
  done
}
pane_colours() { tm capture-pane -p -e -t "$1"; }
cursor() { tm display -p -t "$1" '#{cursor_x},#{cursor_y},#{cursor_flag},#{alternate_on}'; }
trimmed() { sed 's/ *$//'; }
row() { pane "$1" | sed -n "$2p" | trimmed; }

# The pane after a normal end: the marker line, nothing else, the cursor on
# the next line and visible, the alternate screen left.
expect_screen_given_back() {
  local name=$1
  local expected
  settle "$name"
  expected=$(printf 'marker line before %s\n' "$name")
  [ "$(pane "$name" | trimmed | sed '/^$/d')" = "$expected" ] ||
    fail "$name: the pane does not show what it showed before:
$(pane "$name")"
  [ "$(cursor "$name")" = "0,1,1,0" ] ||
    fail "$name: cursor and screen $(cursor "$name"), expected 0,1,1,0 (column,row,visible,alternate)"
}

# --- The status screen, then a normal end ---------------------------------
start status "\"$probe\" status \"$work/status.dump\" \"$work/status.go\""
if ! wait_for "$work/status.dump"; then
  fail "status: the probe did not draw the status screen"
else
  settle status
  if ! diff <(trimmed <"$work/status.dump") <(pane status | trimmed) >"$work/status.diff"; then
    fail "status: the pane differs from the virtual screen:
$(cat "$work/status.diff")"
  fi
  colours=$(pane_colours status)
  esc=$'\e'
  title_row=$(sed -n 6p <<<"$colours")
  [[ $title_row == *"${esc}[31m╓"* ]] || fail "status: the title box is not red: $title_row"
  for line in 12 15; do
    bar_row=$(sed -n "${line}p" <<<"$colours")
    [[ $bar_row == *"${esc}[32m┌"* ]] || fail "status: bar box on row $line is not green: $bar_row"
  done
  status_row=$(sed -n 8p <<<"$colours")
  [[ $status_row == *"${esc}[93m┌"* ]] || fail "status: the status box is not yellow: $status_row"
  [ "$(cursor status | cut -d, -f3,4)" = "0,1" ] ||
    fail "status: during the run the cursor should be hidden on the alternate screen: $(cursor status)"
  touch "$work/status.go"
  if wait_for "$work/status.exit" 50; then
    [ "$(cat "$work/status.exit")" = 0 ] || fail "status: probe exit $(cat "$work/status.exit")"
    expect_screen_given_back status
  else
    fail "status: the probe did not end"
  fi
fi

# --- A signal during the run gives the screen back too --------------------
# The probe runs as a job under job control, so that SIGINT is not ignored
# in it; the shell's own report of the killed job is kept off the pane.
for signal in TERM INT HUP; do
  name=signal$signal
  start "$name" "set -m
\"$probe\" status \"$work/$name.dump\" \"$work/$name.go\" &
echo \$! >\"$work/$name.pid\"
wait \$! 2>/dev/null"
  if ! wait_for "$work/$name.dump"; then
    fail "$name: the probe did not draw the status screen"
    continue
  fi
  kill -s "$signal" "$(cat "$work/$name.pid")"
  if wait_for "$work/$name.exit" 50; then
    expect_screen_given_back "$name"
  else
    fail "$name: the probe did not end on SIG$signal"
  fi
done

# expect_error_screen NAME MESSAGE: the error screen stays on the normal
# screen after the end, with the cursor at column 1, row 12, visible.
expect_error_screen() {
  local name=$1 message=$2
  if ! wait_for "$work/$name.exit" 100; then
    fail "$name: the program did not end"
    return
  fi
  settle "$name"
  [ "$(cat "$work/$name.exit")" = 1 ] || fail "$name: exit code $(cat "$work/$name.exit"), expected 1"
  local line="Error: $message"
  local pad=$(((80 - ${#line}) / 2))
  local expected
  expected="$(printf '%*s' "$pad" '')$line"
  [ "$(row "$name" 5)" = "$expected" ] || fail "$name: row 5 is '$(row "$name" 5)', expected '$expected'"
  [ "$(row "$name" 1)" = "$(printf '%30s' '')<< Vantrel v1.04 >>" ] ||
    fail "$name: row 1 is '$(row "$name" 1)'"
  [[ $(pane_colours "$name" | sed -n 1p) == *"41m"* ]] || fail "$name: row 1 is not a red band"
  [ -n "$(row "$name" 10)" ] || fail "$name: no credit line on row 10"
  pane "$name" | grep -q 'marker line before' && fail "$name: the error screen does not cover the screen"
  [ "$(cursor "$name")" = "0,11,1,0" ] || fail "$name: cursor $(cursor "$name"), expected 0,11,1,0"
}

# --- A fatal error screen stays after the end -----------------------------
start fatalProbe "\"$probe\" fatal \"Probe error message\""
expect_error_screen fatalProbe "Probe error message"

start fatalVantrel "env -u GTPATH \"$vantrel\""
expect_error_screen fatalVantrel "Please define GTPATH and re-run Vantrel"

# --- A run past a missing message file: the error screen, then its lines --
# shellcheck source=tests/scripts/host_tree.sh
source "$(dirname "$0")/host_tree.sh"
tree=$work/missing
make_host_config "$tree"
printf 'ROUTING INSTRUCTIONS\r\n x EFROMYO y 001/002\r\nEND\r\n' >"$tree/c/GT/ROUTING.BBS"
record 7 "NETMAIL SYSTEM" "ECHOMAIL REPORT" >"$tree/c/MSGS/MESSAGE.CTL"
start missing "cd \"$tree/work\" && VANTREL_CONFIG= GTPATH='C:\\GT' VANTREL_DRIVE_C=\"$tree/c\" \
VANTREL_DRIVE_M=\"$tree/m\" VANTREL_TODAY=1995-03-15 \"$vantrel\""
if wait_for "$work/missing.exit" 100; then
  settle missing
  [ "$(cat "$work/missing.exit")" = 1 ] || fail "missing: exit code $(cat "$work/missing.exit")"
  line="Error: The message file 00007.MSG does not exist!"
  expected="$(printf '%*s' $(((80 - ${#line}) / 2)) '')$line"
  [ "$(row missing 5)" = "$expected" ] || fail "missing: row 5 is '$(row missing 5)'"
  expected='Left unchanged: 00007.MSG, message 7 (message file missing in C:\MSGS\GTMSGS)'
  [ "$(row missing 12)" = "$expected" ] || fail "missing: row 12 is '$(row missing 12)'"
else
  fail "missing: the program did not end"
fi

# --- A terminal smaller than 80 x 25, or a dry run, gets no screen ---------
# As without a terminal: the one error line, nothing drawn, the pane as it was.
for case in "small79x25 79 25 -" "small80x24 80 24 -" "dryRun 80 25 -n"; do
  read -r name columns rows option <<<"$case"
  [ "$option" != - ] || option=
  start "$name" "env -u GTPATH \"$vantrel\" $option" "$columns" "$rows"
  if ! wait_for "$work/$name.exit" 100; then
    fail "$name: the program did not end"
    continue
  fi
  settle "$name"
  [ "$(cat "$work/$name.exit")" = 1 ] || fail "$name: exit code $(cat "$work/$name.exit"), expected 1"
  expected=$(printf 'marker line before %s\nError: Please define GTPATH and re-run Vantrel' "$name")
  [ "$(pane "$name" | trimmed | sed '/^$/d')" = "$expected" ] ||
    fail "$name: the pane shows more than the error line:
$(pane "$name")"
  [ "$(cursor "$name" | cut -d, -f3,4)" = "1,0" ] ||
    fail "$name: cursor and screen $(cursor "$name"), expected visible on the normal screen"
done

finish "all terminal checks passed"
