#!/usr/bin/env bash
# Times Vantrel on large generated GT16 host trees against the floor of the
# same work, measures its peak memory and counts its system calls.
#
#   bash bench/run-bench.sh <path-to-vantrel>
#   BENCH_SCALE=small bash bench/run-bench.sh <path-to-vantrel>   # quick
#   BENCH_RUNS=N ...   # N runs of every case instead of the defaults
#
# The base tree (bench/make_host_tree.cpp): 100,000 MESSAGE.CTL records of
# which 1,000 are reports, 300 conference lines per report, 2,000 routed
# echoes, 5,000 echo-list lines, 2,000 MAILIN files. It is also run with 2x
# and 4x the records (the reports in the same proportion), with 2x and 4x
# the conference lines, and with the same lines in a tenth of the reports,
# ten times as long (long-tables: 100 reports of 3,000 lines), and in many
# short reports (short-tables: 6,000 reports of 50 lines; the generator's
# message numbers stop at 6,552 reports). Every run starts on a fresh copy of the case's tree,
# synced to disk, from an empty scratch current directory, standard output
# not a terminal, on a fixed day of the host's clock (bench/tools.sh). Each
# run is timed twice:
#   processing: fsync made a no-op (eatmydata), against the floor under the
#               same condition;
#   durable:    as it is, against the durable floor.
# The floor (bench/floor_copy.cpp) reads MESSAGE.CTL once and copies every
# rewritten message file once, each copy flushed, renamed over the file and
# its directory flushed. Figures are medians of the runs, each run of the
# program followed by one of the floor; peak memory is the largest of the
# case's durable runs (nothing preloaded). The cost per table line is what a
# processing run takes above its floor, divided by the case's table lines.
# Then: one run on a message file that is one line of 1 GB (a sparse hole)
# in front of a report, and system calls per report from `strace -c -f` at
# two sizes (the second with 4x the records and 4x the lines per report).
# Processing runs work on a file system of their own where it can be mounted
# (bench/tools.sh says why), durable runs on the machine's; the raw figures
# stay in scratch/bench-results.txt.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tools.sh"
program_argument "$@"
base_sizes
case ${BENCH_SCALE:-full} in
  full) long_mb=1024 runs=5 runs_4x=3 ;;
  *) long_mb=64 runs=3 runs_4x=3 ;;
esac
bench=$PWD/scratch/bench
own_file_system "$bench" 8
if [ -n "${BENCH_RUNS:-}" ]; then runs=$BENCH_RUNS runs_4x=$BENCH_RUNS; fi
readonly results=$PWD/scratch/bench-results.txt
rm -f "$results"

need_tool eatmydata eatmydata
need_tool strace strace
[ -x /usr/bin/time ] || need_tool /usr/bin/time time
generator=$(find_generator "$vantrel" "$bench")
floor=$bench/floor_copy
${CXX:-c++} -std=c++20 -O2 -o "$floor" "$here/floor_copy.cpp"

now_ns() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'; }

# Trees are made in $bench/run. Processing runs work there, on the bench's
# own file system; durable runs on a copy in $native, on the machine's file
# system, where a flush takes the way it takes for the host's files (through
# the loop device it costs several times more and varies widely).
native=$PWD/scratch/bench-native
tree=$bench/run
generate() {
  tree=$bench/run
  use_tree "$tree"
  generate_tree "$tree" "$@"
}

# A fresh copy of $bench/template for a run of mode $1 into $tree, an empty
# current directory in $bench/cwd, everything on disk.
fresh_tree() {
  if [ "$1" = processing ]; then tree=$bench/run; else tree=$native/run; fi
  rm -rf "$tree" "$bench/cwd"
  mkdir -p "$(dirname "$tree")" "$bench/cwd"
  cp -a "$bench/template" "$tree"
  sed "s|^$bench/run/|$tree/|" "$bench/template/report-files.txt" >"$tree/report-files.txt"
  use_tree "$tree"
  sync
}

# Runs "$@" from $bench/cwd, with eatmydata preloaded (no wrapper's shell in
# the peak) when the mode is "processing"; leaves the wall time in $took, the
# CPU time (user and system) in $cpu and the peak memory in KB in $peak.
took=0 cpu=0 peak=0
timed() {
  local mode=$1 start status=0
  shift
  sync
  start=$(now_ns)
  (
    cd "$bench/cwd"
    [ "$mode" != processing ] || preload_eatmydata
    exec /usr/bin/time -f '%M %U %S' -o "$bench/usage.txt" "$@" >/dev/null 2>"$bench/stderr.txt"
  ) || status=$?
  took=$(seconds_since "$start")
  read -r peak cpu < <(tail -n 1 "$bench/usage.txt" | awk '{ print $1, $2 + $3 }')
  if [ "$status" -ne 0 ]; then
    echo "$*: ended with exit code $status:" >&2
    grep -v 'exit status' "$bench/stderr.txt" | head -n 5 >&2
    exit 1
  fi
}

run_vantrel() { timed "$1" "$vantrel"; }

run_floor() {
  timed "$1" "$floor" "$tree/c/GT/MSGS/MESSAGE.CTL" "$tree/report-files.txt"
}

# Warns about report files left as they were; prints a short digest of the
# control file and the report files as the run left them.
check_output() {
  local missed
  missed=$(xargs grep -L -F 'Conferences Available at 123/045:' <"$tree/report-files.txt" | wc -l)
  [ "$missed" -eq 0 ] || echo "$1: warning: $missed report files were not rewritten" >&2
  xargs cat "$tree/c/GT/MSGS/MESSAGE.CTL" <"$tree/report-files.txt" | md5sum | cut -c1-8
}

# One timed case: name, records, reports, lines, runs.
run_case() {
  local name=$1 n_records=$2 n_reports=$3 n_lines=$4 n_runs=$5 i
  local processing p_floor durable d_floor p_peak p_cpu f_cpu digest
  echo "$name: $n_records records, $n_reports reports of $n_lines lines, $n_runs runs"
  generate "$n_records" "$n_reports" "$n_lines"
  rm -rf "$bench/template"
  mv "$bench/run" "$bench/template"
  for ((i = 1; i <= n_runs; i++)); do
    fresh_tree processing
    run_vantrel processing
    processing=$took p_peak=$peak p_cpu=$cpu
    [ "$i" -gt 1 ] || digest=$(check_output "$name")
    run_floor processing
    p_floor=$took f_cpu=$cpu
    fresh_tree durable
    run_vantrel durable
    durable=$took
    [ "$i" -gt 1 ] || check_output "$name" >/dev/null
    run_floor durable
    d_floor=$took
    echo "case $name $n_records $n_reports $n_lines $processing $p_floor $durable $d_floor" \
      "$p_peak $peak $digest $p_cpu $f_cpu" >>"$results"
  done
  rm -rf "$bench/template" "$bench/run" "$bench/cwd" "$native"
}

# A message file that is one line of long_mb MB (a hole of NUL bytes) in
# front of a report, processing only.
long_line_case() {
  echo "long line: one line of $long_mb MB in front of a report"
  generate 2 2 "$lines"
  local file at
  file=$(sed -n 2p "$bench/run/report-files.txt")
  at=$(grep -a -n $'^\x18SOM1' "$file" | cut -d: -f1)
  printf '\030SOM0\r\n' >"$file.new"
  truncate -s "+${long_mb}M" "$file.new"
  printf '\r\n' >>"$file.new"
  tail -n "+$at" "$file" >>"$file.new"
  mv "$file.new" "$file"
  mkdir -p "$bench/cwd"
  sync
  run_vantrel processing
  local processing=$took p_peak=$peak
  tail -c 1000000 "$file" | grep -q -F 'Conferences Available at 123/045:' ||
    echo "long line: warning: the report was not rewritten" >&2
  run_floor processing
  echo "long $long_mb $processing $took $p_peak" >>"$results"
  rm -rf "$bench/run" "$bench/cwd"
}

# System calls of one durable run (fsync counted): label, records, reports,
# lines.
strace_case() {
  echo "system calls: $2 records, $3 reports of $4 lines"
  generate "$2" "$3" "$4"
  mkdir -p "$bench/cwd"
  sync
  (cd "$bench/cwd" && strace -c -f -S calls -o "$bench/strace.txt" "$vantrel" >/dev/null 2>&1)
  local total top
  total=$(awk '$NF == "total" { print $4 }' "$bench/strace.txt")
  top=$(awk '/^-/ { n++; next } n == 1 { print $NF ":" $4 }' "$bench/strace.txt" |
    head -n 4 | tr '\n' ' ')
  echo "strace $1 $2 $3 $4 $total $top" >>"$results"
  rm -rf "$bench/run" "$bench/cwd"
}

echo "Vantrel benchmark (BENCH_SCALE=${BENCH_SCALE:-full}): $routed routed echoes," \
  "$echolist echo-list lines, $mailin MAILIN files"
run_case base "$records" "$reports" "$lines" "$runs"
run_case records-2x $((2 * records)) $((2 * reports)) "$lines" "$runs"
run_case records-4x $((4 * records)) $((4 * reports)) "$lines" "$runs_4x"
run_case lines-2x "$records" "$reports" $((2 * lines)) "$runs"
run_case lines-4x "$records" "$reports" $((4 * lines)) "$runs_4x"
run_case long-tables "$records" $((reports / 10)) $((10 * lines)) "$runs_4x"
run_case short-tables "$records" $((6 * reports)) $((lines / 6)) "$runs_4x"
long_line_case
strace_case base "$records" "$reports" "$lines"
strace_case 4x-rec+lines $((4 * records)) "$reports" $((4 * lines))

echo
awk -v trees="processing runs on $file_system, durable runs on the machine's" \
  -f "$here/table.awk" "$results"
