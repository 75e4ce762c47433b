#!/usr/bin/env bash
# Runs the screens in a real terminal: a private tmux server with one pane of
# 80 x 25 per case. Checks that the pane shows the virtual screen (characters
# and colours), also in a pane of 80 x 24, that a normal end and a signal give
# the user's screen and cursor back, that a fatal error screen stays after the
# program ends (that of a run past a missing message file with the run's lines
# below it), that a smaller pane gets no screen but the line that says so, and
# a dry run no screen at all; and that a line with the host's bytes reads
# right on the terminal in a UTF-8 locale and shows no raw control byte in the
# C locale.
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

# --- The status screen at 80 x 24: the rows it has, no more ------------------
# The screens use rows 1 to 18; row 25 of the picture is not drawn.
start status24 "\"$probe\" status \"$work/status24.dump\" \"$work/status24.go\"" 80 24
if ! wait_for "$work/status24.dump"; then
  fail "status24: the probe did not draw the status screen at 80 x 24"
else
  settle status24
  if ! diff <(head -n 24 "$work/status24.dump" | trimmed) <(pane status24 | trimmed) \
    >"$work/status24.diff"; then
    fail "status24: the pane differs from the virtual screen's first 24 rows:
$(cat "$work/status24.diff")"
  fi
  touch "$work/status24.go"
  if wait_for "$work/status24.exit" 50; then
    expect_screen_given_back status24
  else
    fail "status24: the probe did not end"
  fi
fi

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

start fatalVantrel24 "env -u GTPATH \"$vantrel\"" 80 24
expect_error_screen fatalVantrel24 "Please define GTPATH and re-run Vantrel"

# --- A terminal smaller than 80 x 24, or a dry run, gets no screen ---------
# As without a terminal: the error line, nothing drawn, the pane as it was;
# the smaller terminal first gets the line that says why.
small="Terminal smaller than 80x24: no status screen"
for case in "small79x24 79 24 -" "small80x23 80 23 -" "dryRun 80 25 -n"; do
  read -r name columns rows option <<<"$case"
  [ "$option" != - ] || option=
  start "$name" "env -u GTPATH \"$vantrel\" $option" "$columns" "$rows"
  if ! wait_for "$work/$name.exit" 100; then
    fail "$name: the program did not end"
    continue
  fi
  settle "$name"
  [ "$(cat "$work/$name.exit")" = 1 ] || fail "$name: exit code $(cat "$work/$name.exit"), expected 1"
  said=$small
  [ -z "$option" ] || said=
  expected=$(printf 'marker line before %s\n%s\nError: Please define GTPATH and re-run Vantrel' \
    "$name" "$said" | sed '/^$/d')
  [ "$(pane "$name" | trimmed | sed '/^$/d')" = "$expected" ] ||
    fail "$name: the pane shows other than the lines expected:
$(pane "$name")"
  [ "$(cursor "$name" | cut -d, -f3,4)" = "1,0" ] ||
    fail "$name: cursor and screen $(cursor "$name"), expected visible on the normal screen"
done

# --- A line with the host's bytes, in a UTF-8 and in the C locale ---------
# GTPATH names a directory with a check mark (code page 437 byte 251) and an
# escape sequence that would clear the pane; a dry run says so in one line.
mkdir -p "$work/c"
printf 'C:\\GT\373\033[2J' >"$work/gtpath"
for case in "lineUtf8 C.UTF-8" "lineC C"; do
  read -r name locale <<<"$case"
  start "$name" "env LC_ALL=$locale VANTREL_DRIVE_C=\"$work/c\" GTPATH=\"\$(cat \"$work/gtpath\")\" \"$vantrel\" -n" 80 24
  if ! wait_for "$work/$name.exit" 100; then
    fail "$name: the program did not end"
    continue
  fi
  settle "$name"
  pane "$name" | grep -qF "marker line before $name" ||
    fail "$name: a control byte of the line reached the terminal and cleared it:
$(pane "$name")"
  pane "$name" | grep -qF 'does not exist' || fail "$name: no error line:
$(pane "$name")"
  pane "$name" | grep -qF '\x1B[2J does not exist' ||
    fail "$name: the escape byte is not shown as \\x1B:
$(pane "$name")"
done
pane lineUtf8 | grep -qF 'Error: GTPATH directory C:\GT√\x1B[2J does not exist' ||
  fail "lineUtf8: the check mark does not read as √ in a UTF-8 locale:
$(pane lineUtf8)"
pane lineC | grep -qF '√' && fail "lineC: the C locale got UTF-8:
$(pane lineC)"

finish "all terminal checks passed"
