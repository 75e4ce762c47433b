#!/usr/bin/env bash
# With NO_COLOR set and not empty, the screens are drawn without colour: in a
# tmux pane of 80 x 25, the status screen (held up just before the program
# opens its routing file) and the fatal error screen (which stays) show no
# colour SGR sequence in `capture-pane -e`. The same runs without NO_COLOR, or
# with it empty, must show colour, so that the check is not empty.
#
#   bash no_colour_test.sh PATH-TO-VANTREL PATH-TO-SCREEN-PROBE PATH-TO-HELD-VANTREL
set -u

vantrel=$(realpath "${1:?path to vantrel}")
held_vantrel=$(realpath "${3:?path to held_vantrel}")

socket=vantrel-nc-$$
# shellcheck source=tests/scripts/tmux_session.sh
source "$(dirname "$0")/tmux_session.sh"

# wait_until TENTHS COMMAND...: true once COMMAND succeeds, false after the wait.
wait_until() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A host tree with an empty message base.
make_tree() {
  local tree=$work/$1
  mkdir -p "$tree/c/GT" "$tree/c/MSGS/GTMSGS" "$tree/work"
  printf 'OD=14\r\nRF=ROUTING.BBS\r\nMD=C\r\nVE=15\r\n' >"$tree/c/GT/VANTREL.CNF"
  printf 'NET 123\r\nNODE 45\r\n' >"$tree/c/GT/SCHEDULE.BBS"
  printf 'BB=C:\\GT\r\n' >"$tree/c/GT/GT.CNF"
  printf '1 ~C:\\MSGS\r\n' >"$tree/c/GT/GTMDIR.BBS"
  : >"$tree/c/MSGS/MESSAGE.CTL"
  printf 'ROUTING INSTRUCTIONS\r\nEND\r\n' >"$tree/c/GT/ROUTING.BBS"
}

# start NAME NO_COLOR-VALUE COMMAND: a pane of 80 x 25 that runs COMMAND in
# the tree NAME with NO_COLOR set to the value ("" leaves it unset, "empty"
# sets it empty), records its exit status in $work/NAME.exit and then stays
# open.
start() {
  local name=$1 no_colour=$2 command=$3 tree=$work/$1 colour_env="-u NO_COLOR"
  [ -n "$no_colour" ] && colour_env="NO_COLOR=$no_colour"
  [ "$no_colour" = empty ] && colour_env="NO_COLOR="
  cat >"$work/$name.sh" <<SCRIPT
cd "$tree/work"
env $colour_env GTPATH='C:\\GT' VANTREL_DRIVE_C="$tree/c" $command
echo \$? >"$work/$name.exit"
exec sleep 600
SCRIPT
  tm new-session -d -x 80 -y 25 -s "$name" "bash $work/$name.sh"
}

pane_has() { tm capture-pane -p -t "$1" | grep -qF "$2"; }

# The SGR sequences of the pane that set a colour (foreground or background,
# 8, 16, 256 or direct colours); parameters 39 and 49 only reset to default.
colour_sequences() {
  tm capture-pane -p -e -t "$1" | grep -o $'\e\\[[0-9;:]*m' |
    awk '{ s = substr($0, 3, length($0) - 3); n = split(s, p, /[;:]/)
           for (i = 1; i <= n; i++) {
             v = p[i] + 0
             if ((v >= 30 && v <= 38) || (v >= 40 && v <= 48) || (v >= 90 && v <= 97) ||
                 (v >= 100 && v <= 107)) { print; next }
           } }' | sort -u
}

expect_colour() {  # NAME yes|no WHAT
  local found
  found=$(colour_sequences "$1")
  if [ "$2" = no ] && [ -n "$found" ]; then
    fail "$1: $3 shows colour with NO_COLOR set: $(printf '%q ' $found)"
  elif [ "$2" = yes ] && [ -z "$found" ]; then
    fail "$1: $3 shows no colour without NO_COLOR (the check would prove nothing)"
  fi
}

# --- The status screen, held up before the routing file ------------------
status_case() {  # NAME NO_COLOR-VALUE yes|no
  local name=$1 release=$work/$1.release
  make_tree "$name"
  start "$name" "$2" "\"$held_vantrel\" ROUTING.BBS \"$release\""
  if wait_until 100 test -e "$release.held" &&
    wait_until 100 pane_has "$name" "Reading echo source information"; then
    expect_colour "$name" "$3" "the status screen"
  else
    fail "$name: the status screen did not come up"
  fi
  # Released, the run ends normally.
  touch "$release"
  if wait_until 100 test -e "$work/$name.exit"; then
    [ "$(cat "$work/$name.exit")" = 0 ] || fail "$name: the run ended with $(cat "$work/$name.exit")"
  else
    fail "$name: the run did not end after it was released"
  fi
}
status_case statusNoColour 1 no
status_case statusColour "" yes
# An empty NO_COLOR is as good as none.
status_case statusEmptyNoColour empty yes

# --- The fatal error screen, which stays ---------------------------------
fatal_case() {  # NAME NO_COLOR-VALUE yes|no
  local name=$1
  mkdir -p "$work/$name/work"
  start "$name" "$2" "env -u GTPATH \"$vantrel\""
  if wait_until 100 test -e "$work/$name.exit"; then
    [ "$(cat "$work/$name.exit")" = 1 ] || fail "$name: the run ended with $(cat "$work/$name.exit")"
    pane_has "$name" "Error: Please define GTPATH and re-run Vantrel" ||
      fail "$name: the error screen does not show the message"
    expect_colour "$name" "$3" "the error screen"
  else
    fail "$name: the run did not end"
  fi
}
fatal_case fatalNoColour 1 no
fatal_case fatalColour "" yes

finish "PASS: no colour with NO_COLOR set, on the status screen and the error screen"
