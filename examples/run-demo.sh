#!/usr/bin/env bash
# Runs Vantrel on fresh copies of the two demo host trees and shows the
# rewritten GT16 report.
#
#   bash examples/run-demo.sh <path-to-vantrel> [--terminal]
#
# Each tree (examples/gt16, examples/gt15) is copied to scratch/demo/<tree>:
# c/ is DOS drive C: (GTPATH=C:\GT), d/ is the mail drive D: with its MAILIN
# directory, work/ is the current directory of the run (it stays empty).
# MESSAGE.CTL is built from <tree>/control.txt and the MAILIN files
# from examples/mailin.txt, with stamps counted back from the demo day, so that
# the report shows fresh echoes, echoes older than the 14-day limit and echoes
# that never arrived. With --terminal the GT16 run draws its status screen on
# this terminal.
#
# DEMO_DIR puts the trees elsewhere; VANTREL_RUNNER is a command that runs the
# program (as "wine" does for build/windows/vantrel.exe).
set -euo pipefail
export LC_ALL=C

usage() {
  echo "usage: $0 <path-to-vantrel> [--terminal]" >&2
  exit 2
}
[ $# -ge 1 ] || usage
vantrel=$(realpath "$1")
terminal=no
if [ $# -ge 2 ]; then
  [ "$2" = --terminal ] || usage
  terminal=yes
fi
[ -x "$vantrel" ] || { echo "$0: no program at $1 (run make build first)" >&2; exit 1; }

examples=$(cd "$(dirname "$0")" && pwd)
demo=${DEMO_DIR:-$PWD/scratch/demo}
read -r -a runner <<<"${VANTREL_RUNNER:-}"
rm -rf "$demo"
mkdir -p "$demo"

# --- The demo day --------------------------------------------------------
# Arrival stamps are four digits of days since 1 January 1987, so they end on
# 18 May 2014 (stamp 9999). A host still in use keeps its clock set back, and
# so does the demo: VANTREL_YEARS_BACK=28 runs it on today's calendar day 28
# years earlier (same weekdays; 29 February becomes 28 February in a year
# without it).
readonly kYearsBack=28
readonly kDay1987=6209 # 1 January 1987 in days since 1 January 1970
year=$(date +%Y) month=$(date +%m) day=$(date +%d)
demo_year=$((10#$year - kYearsBack))
if [ "$month$day" = 0229 ] && ! date -d "$demo_year-02-29" >/dev/null 2>&1; then day=28; fi
demo_date=$(printf '%04d-%s-%s' "$demo_year" "$month" "$day")
demo_day=$(($(date -u -d "$demo_date" +%s) / 86400))
today_stamp=$((demo_day - kDay1987))

# --- Building a tree ------------------------------------------------------
# One 128-byte MESSAGE.CTL record: first byte 0, message number (low byte
# first), two name fields and the subject (31 bytes each, NUL-ended), 23
# unused bytes, the flags byte, 8 unused bytes.
# shellcheck disable=SC2059 # the format is the escape of one byte
byte() { printf "\\x$(printf %02x "$1")"; }
zeros() { head -c "$1" /dev/zero; }
field() {
  printf '%s' "${1:0:30}"
  zeros $((31 - ${#1} > 1 ? 31 - ${#1} : 1))
}
control_record() {
  local number=$1 first=$2 second=$3 subject=$4 flags=$5
  byte 0
  byte $((number & 255))
  byte $((number >> 8 & 255))
  field "$first"
  field "$second"
  field "$subject"
  zeros 23
  byte "$flags"
  zeros 8
}

make_tree() {
  local name=$1 tree=$demo/$1
  mkdir -p "$tree/d/MAILIN" "$tree/work"
  cp -R "$examples/$name/c" "$tree/c"
  local number first second subject flags
  while IFS='|' read -r number first second subject flags; do
    case $number in '#'* | '') continue ;; esac
    control_record "$number" "$first" "$second" "$subject" "$flags"
  done <"$examples/$name/control.txt" >"$tree/c/GT/MSGS/MESSAGE.CTL"
  local tag age stamp
  while read -r tag age; do
    case $tag in '#'* | '') continue ;; esac
    # Four digits, wrapping as a four-digit counter does.
    stamp=$(printf %04d $(((today_stamp - age + 10000) % 10000)))
    printf 'Echomail for %s\r\n' "$tag" >"$tree/d/MAILIN/F$stamp${tag:4:3}.${tag:0:3}"
  done <"$examples/mailin.txt"
}

# Runs Vantrel on a tree; $2 "terminal" leaves standard output on the terminal.
# The caller's own date settings are dropped: the demo day is the demo's.
run_tree() {
  local tree=$demo/$1 status=0 out=$demo/$1/stdout.txt
  if [ "${2:-}" = terminal ]; then out=/dev/stdout; fi
  (
    cd "$tree/work"
    env -u VANTREL_TODAY -u VANTREL_YEARS_BACK GTPATH='C:\GT' VANTREL_DRIVE_C="$tree/c" \
      VANTREL_DRIVE_D="$tree/d" VANTREL_YEARS_BACK=$kYearsBack \
      ${runner[@]+"${runner[@]}"} "$vantrel"
  ) >"$out" 2>"$tree/stderr.txt" || status=$?
  echo "$status" >"$tree/exit-code.txt"
}

# The subject of the MESSAGE.CTL record of message $2 (bytes 65 to the NUL).
subject_of() {
  local ctl=$demo/$1/c/GT/MSGS/MESSAGE.CTL number=$2 records i
  records=$(($(stat -c %s "$ctl") / 128))
  for ((i = 0; i < records; i++)); do
    if [ "$(od -An -tu2 -j $((i * 128 + 1)) -N2 "$ctl" | tr -d ' ')" = "$number" ]; then
      dd if="$ctl" bs=1 skip=$((i * 128 + 65)) count=31 status=none | tr '\0' '\n' | head -n 1
      return
    fi
  done
}

# Shows CP437 text with LF line ends; the section marker Ctrl-X as "^X".
show_text() {
  local text
  text=$(tr -d '\r' | sed 's/\x18/^X/')
  if command -v iconv >/dev/null; then
    printf '%s\n' "$text" | iconv -f CP437 -t UTF-8
  else
    printf '%s\n' "$text"
  fi
}

summary() {
  local name=$1 message=$2 file=$3 original=$examples/$1/c/GT/MSGS/GTMSGS/$3
  local rewritten=$demo/$1/c/GT/MSGS/GTMSGS/$3 state=unchanged
  cmp -s "$original" "$rewritten" || state="rewritten, $(wc -l <"$original") -> $(wc -l <"$rewritten") lines"
  echo "$name: exit code $(cat "$demo/$name/exit-code.txt");" \
    "message $message subject now '$(subject_of "$name" "$message")'; $file $state"
  sed "s/^/  $name stderr: /" "$demo/$name/stderr.txt"
}

# --- The runs -------------------------------------------------------------
# The first line says which day the demo runs on, and why.
echo "Demo day $demo_date (VANTREL_YEARS_BACK=$kYearsBack: the host's arrival stamps end in May 2014)"
echo "Host trees in ${demo#"$PWD"/}"
make_tree gt16
make_tree gt15
run_tree gt15
if [ "$terminal" = yes ]; then run_tree gt16 terminal; else run_tree gt16; fi

summary gt15 4 00004.MSG
summary gt16 6 00001.MES
# A demo run that failed shows no report: its error (above) is the demo's end.
for tree in gt15 gt16; do
  status=$(cat "$demo/$tree/exit-code.txt")
  if [ "$status" != 0 ]; then
    echo "The $tree demo run failed with exit code $status: $(head -n 1 "$demo/$tree/stderr.txt")" >&2
    exit 1
  fi
done
echo
echo "The report, message 6 of the GT16 tree (section 5 of 00001.MES):"
echo "------------------------------------------------------------------------"
awk 'BEGIN { marker = sprintf("%cSOM", 24) }
     index($0, marker "5") == 1 { inside = 1; print; next }
     inside && index($0, marker) == 1 { exit }
     inside { print }' "$demo/gt16/c/GT/MSGS/GTMSGS/00001.MES" | show_text
echo "------------------------------------------------------------------------"
if [ "$terminal" = no ]; then
  echo "To watch the status screen, run in a terminal: bash examples/run-demo.sh $1 --terminal"
fi
