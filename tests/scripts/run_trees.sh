# Shared by the scripts that run the real program on generated host trees
# (sourced, not run): a scratch directory removed at the end, a host tree of
# either host version, a run of the program from a chosen current directory,
# and the result of a lone run to compare other runs with. The caller sets
# `vantrel` (the program's absolute path) before sourcing.
# shellcheck shell=bash

export LC_ALL=C
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-tree-XXXXXX")
cleanup_scratch() { rm -rf "$scratch"; }
trap cleanup_scratch EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# shellcheck source=tests/scripts/host_tree.sh
source "$(dirname "${BASH_SOURCE[0]}")/host_tree.sh"

# One report of link 001/002 whose descriptions carry `mark`, then
# `tail_lines` lines after its table.
report() {  # number mark tail_lines
  {
    printf 'By: NETMAIL SYSTEM\nAREAFIX ECHOMAIL REPORT for 001/002.\n'
    printf 'Conferences available at 123/045 for 001/002:\n Status Echo ID        Description\n'
    printf '   +    EFROMYO        From you echo %s %d\n' "$2" "$1"
    printf '   \xfb    ETOYOUE        To you echo %s\n        ESPONSO        Sponsored echo\n' "$2"
    printf 'Conferences listed: 3\n'
  } | dos
  awk -v n="$3" -v mark="$2" 'BEGIN { for (i = 0; i < n; i++)
    printf "Line %06d of %s after the table, kept byte for byte: \032\r\n", i, mark }'
}

# make_tree DIR VERSION MARK TAIL_LINES: c/ is drive C: (GTPATH C:\GT,
# message base C:\MSGS), m/ the mail drive; three reports (messages 1 to 3)
# and a plain message 4. GT16 keeps them in sections 0 to 3 of 00001.MES.
readonly tree_reports=3
make_tree() {
  local tree=$1 version=$2 mark=$3 tail_lines=$4 i s
  mkdir -p "$tree/c/GT" "$tree/c/MSGS/GTMSGS" "$tree/m/MAILIN"
  printf 'OD=14\r\nRF=ROUTING.BBS\r\nMD=M\r\nVE=%s\r\n' "$version" >"$tree/c/GT/VANTREL.CNF"
  printf 'NET 123\r\nNODE 45\r\n' >"$tree/c/GT/SCHEDULE.BBS"
  printf 'BB=C:\\GT\r\n' >"$tree/c/GT/GT.CNF"
  printf '1 ~C:\\MSGS\r\n' >"$tree/c/GT/GTMDIR.BBS"
  printf 'EFROMYO  From you, %s\r\n' "$mark" >"$tree/c/GT/ECHOLIST.BBS"
  printf 'ROUTING INSTRUCTIONS\r\n x EFROMYO y 001/002\r\n x ETOYOUE y 003/004\r\n x ESPONSO y\r\nEND\r\n' \
    >"$tree/c/GT/ROUTING.BBS"
  : >"$tree/m/MAILIN/F1234MYO.EFR"
  : >"$tree/m/MAILIN/F1230OUE.ETO"
  if [ "$version" = 15 ]; then
    for ((i = 1; i <= tree_reports; i++)); do
      report "$i" "$mark" "$tail_lines" >"$tree/c/MSGS/GTMSGS/$(printf %05d "$i").MSG"
    done
    printf 'A plain message of %s\r\n' "$mark" >"$tree/c/MSGS/GTMSGS/$(printf %05d $((tree_reports + 1))).MSG"
  else
    for ((s = 0; s < 10; s++)); do
      printf '\x18SOM%d\r\n' "$s"
      if [ "$s" -lt "$tree_reports" ]; then
        report $((s + 1)) "$mark" "$tail_lines"
      else
        printf 'Plain message %d of %s\r\n' "$s" "$mark"
      fi
    done >"$tree/c/MSGS/GTMSGS/00001.MES"
  fi
  {
    for ((i = 1; i <= tree_reports; i++)); do record "$i" 'NETMAIL SYSTEM' 'ECHOMAIL REPORT'; done
    record $((tree_reports + 1)) 'Pat Doyle' 'Hello'
  } >"$tree/c/MSGS/MESSAGE.CTL"
}

# run_vantrel TREE DIR [background]: runs the program on TREE's drives with
# DIR as its current directory; its output goes to TREE/stdout, TREE/stderr
# and its exit code to TREE/status. In the background the pid is $run_pid.
run_vantrel() {
  local tree=$1 dir=$2
  (
    cd "$dir"
    status=0
    env GTPATH='C:\GT' VANTREL_DRIVE_C="$tree/c" VANTREL_DRIVE_M="$tree/m" \
      VANTREL_TODAY=1995-03-15 "$vantrel" </dev/null >"$tree/stdout" 2>"$tree/stderr" || status=$?
    echo "$status" >"$tree/status"
  ) &
  run_pid=$!
  [ "${3:-}" = background ] || wait "$run_pid"
}

# lone_result ORIGINAL RESULT: RESULT becomes ORIGINAL after one run of the
# program alone, from an empty current directory of its own.
lone_result() {
  cp -R "$1" "$2"
  mkdir "$scratch/lone-cwd"
  run_vantrel "$2" "$scratch/lone-cwd"
  [ "$(cat "$2/status")" = 0 ] || fail "a lone run on $1 ended with $(cat "$2/status"): $(cat "$2/stderr")"
  [ -z "$(ls -A "$scratch/lone-cwd")" ] || fail "a lone run wrote into its current directory"
  rmdir "$scratch/lone-cwd"
}

# The bytes kept under VANTREL.OLD, each run's folder named by its place.
kept_runs() {
  local base=$1/c/MSGS/VANTREL.OLD run place=0 file
  [ -d "$base" ] || return 0
  for run in $(ls "$base"); do
    place=$((place + 1))
    for file in $(ls "$base/$run"); do
      echo "run $place, $file: $(cksum <"$base/$run/$file")"
    done
  done
}

# same_result EXPECTED TREE WHAT: the host tree, the output and the exit code
# of TREE are those of EXPECTED. The kept runs (VANTREL.OLD) are named by the
# time of their run: only what they hold is compared.
same_result() {
  diff -r -x VANTREL.OLD "$1/c" "$2/c" >/dev/null ||
    fail "$3: the host tree differs from a lone run's:" \
      "$(diff -rq -x VANTREL.OLD "$1/c" "$2/c" | head -5)"
  diff <(kept_runs "$1") <(kept_runs "$2") >/dev/null ||
    fail "$3: the kept runs differ from a lone run's"
  local file
  for file in stdout stderr status; do
    cmp -s "$1/$file" "$2/$file" || fail "$3: its $file differs from a lone run's"
  done
}
