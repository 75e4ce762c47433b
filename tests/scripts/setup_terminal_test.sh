#!/usr/bin/env bash
# The setup dialogue at a real terminal: the answers are typed into a tmux
# pane, one after each prompt. Each answer must appear on its prompt's line,
# an unusable one must be asked for again, the run must end with exit code
# 0, VANTREL.CNF must hold the four lines, and the dialogue, with the
# warnings of what the host lacks, must stay on the screen below what was
# there before.
# Usage: setup_terminal_test.sh path/to/vantrel
set -u

if [[ $# -lt 1 || ! -x $1 ]]; then
  echo "usage: $0 path/to/vantrel" >&2
  exit 2
fi
binary=$(realpath "$1")
# shellcheck source=tests/scripts/need_tmux.sh
source "$(dirname "$0")/need_tmux.sh"

server="vantrel-setup-$$"
work=$(mktemp -d)
tm() { tmux -L "$server" -f /dev/null "$@"; }
cleanup() {
  tm kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

screen() { tm capture-pane -p -t setup 2>/dev/null; }
fail() {
  echo "FAIL: $*"
  echo "--- screen:"
  screen
  exit 1
}

# Waits (at most 5 seconds) until the pane shows a line holding $1.
wait_for_line() {
  local i
  for ((i = 0; i < 50; i++)); do
    if screen | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed: $1"
}

mkdir "$work/gt"
# A line of our own first: the dialogue must follow it where the cursor is.
# The pane keeps showing the screen after the run; the exit code goes to a file.
{
  printf 'cd %q || exit 1\n' "$work"
  printf 'echo "before the setup run"\n'
  printf 'GTPATH=%q TERM=xterm %q setup\n' "$work/gt" "$binary"
  printf 'echo "$?" >%q\n' "$work/exit"
  printf 'sleep 60\n'
} >"$work/run.sh"

tm new-session -d -s setup -x 100 -y 30 "bash $work/run.sh" || fail "cannot start tmux"

# Each prompt, then the answer typed and echoed on the prompt's own line.
# capture-pane drops the blanks at a line's end, so a prompt is matched
# without its closing blank. The last answer ends the run at once, so its
# line is checked with the whole screen below.
ask() {
  wait_for_line "$1"
  tm send-keys -t setup "$2" Enter
  [[ ${3:-} == last ]] || wait_for_line "$1 $2"
}
ask "What drive letter do you use for mail? (letter only no colon)" "d"
ask "ROUTING.BBS file?" "routing.bbs"
# An answer it cannot use is asked for again.
ask "At what day limit do you want an echo to be shown as a problem?" "two weeks"
wait_for_line "Please answer with a number of days from 0 to 32767"
ask "At what day limit do you want an echo to be shown as a problem?" "21"
ask 'For use with GT15.xx or GT16.xx? (answer "15" or "16")' "16" last

for ((i = 0; i < 50; i++)); do
  [[ -s $work/exit ]] && break
  sleep 0.1
done
[[ -s $work/exit ]] || fail "the run did not end"
code=$(cat "$work/exit")
[[ $code == 0 ]] || fail "exit code $code, not 0"

printf 'OD=21\r\nRF=ROUTING.BBS\r\nMD=D\r\nVE=16\r\n' >"$work/expected.cnf"
[[ -f $work/gt/VANTREL.CNF ]] || fail "no VANTREL.CNF written"
cmp -s "$work/gt/VANTREL.CNF" "$work/expected.cnf" ||
  fail "VANTREL.CNF holds $(od -c "$work/gt/VANTREL.CNF")"

# After the run the dialogue stays on the screen, as the output of any
# console program does.
expected='before the setup run
Vantrel Simple Setup
~~~~~~~~~~~~~~~~~~~~
What drive letter do you use for mail? (letter only no colon) d

What is the file called that contains the ROUTING INSTRUCTIONS section of your
ROUTING.BBS file? routing.bbs

At what day limit do you want an echo to be shown as a problem? two weeks

Please answer with a number of days from 0 to 32767
At what day limit do you want an echo to be shown as a problem? 21

For use with GT15.xx or GT16.xx? (answer "15" or "16") 16

Thankyou for using Vantrel
Settings written to '"$work/gt"'\VANTREL.CNF
Warning: drive D: is not mapped: set VANTREL_DRIVE_D
Warning: routing file ROUTING.BBS not found in '"$work/gt"
shown=$(screen)
shown=${shown%"${shown##*[![:space:]]}"}  # without the empty lines below
[[ $shown == "$expected" ]] || fail "the dialogue did not stay on the screen after the run"

echo "PASS"
