#!/usr/bin/env bash
# Times Vantrel on large generated GT16 host trees against the floor of the
# same work done by plain tools, and shows how time and memory grow.
#
#   bash bench/run-bench.sh <path-to-vantrel>
#   BENCH_SCALE=small bash bench/run-bench.sh <path-to-vantrel>   # quick
#
# The base tree (bench/make_host_tree.cpp): 100,000 MESSAGE.CTL records of
# which 1,000 are reports, 300 conference lines per report, 2,000 routed
# echoes, 5,000 echo-list lines, 2,000 MAILIN files. It is then run with 2x
# and 4x the records (the reports in the same proportion) and with 2x and 4x
# the conference lines. Each case: a fresh tree under scratch/bench, synced to
# disk, one normal run of Vantrel (standard output not a terminal), then the
# floor on the rewritten tree: read MESSAGE.CTL once and copy every rewritten
# message file once, each copy flushed to disk (dd conv=fsync). Aim: Vantrel
# within 3x the floor, memory flat in the records, time linear in the input.
set -euo pipefail
export LC_ALL=C

[ $# -eq 1 ] || { echo "usage: $0 <path-to-vantrel>" >&2; exit 2; }
vantrel=$(realpath "$1")
[ -x "$vantrel" ] || { echo "$0: no program at $1 (run make build first)" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
bench=$PWD/scratch/bench
rm -rf "$bench"
mkdir -p "$bench"

case ${BENCH_SCALE:-full} in
  full) records=100000 reports=1000 lines=300 ;;
  small) records=5000 reports=50 lines=100 ;;
  *) echo "$0: BENCH_SCALE is full or small" >&2; exit 2 ;;
esac
readonly routed=2000 echolist=5000 mailin=2000

# The generator: built next to the program by CMake, else compiled here.
generator=$(dirname "$vantrel")/make_host_tree
if [ ! -x "$generator" ]; then
  generator=$bench/make_host_tree
  ${CXX:-c++} -std=c++20 -O2 -o "$generator" "$here/make_host_tree.cpp"
fi

now_ns() { date +%s%N; }
seconds_since() { awk -v a="$1" -v b="$(now_ns)" 'BEGIN { printf "%.2f", (b - a) / 1e9 }'; }

# Runs "$@" and leaves its peak memory in KB in $peak_kb ("n/a" when nothing
# can measure it); returns the command's exit code.
peak_kb=n/a
run_measured() {
  local status=0
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$bench/peak.txt" "$@" || status=$?
    peak_kb=$(tail -n 1 "$bench/peak.txt")
  elif command -v python3 >/dev/null; then
    python3 -c 'import resource, subprocess, sys
code = subprocess.call(sys.argv[2:])
open(sys.argv[1], "w").write("%d\n" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(code)' "$bench/peak.txt" "$@" || status=$?
    peak_kb=$(cat "$bench/peak.txt")
  else
    "$@" || status=$?
    peak_kb=n/a
  fi
  return "$status"
}

# One case: name, records, reports, lines. Appends a row to $bench/results.
run_case() {
  local name=$1 n_records=$2 n_reports=$3 n_lines=$4 tree=$bench/$1
  "$generator" "$tree" --records "$n_records" --reports "$n_reports" --lines "$n_lines" \
    --routed "$routed" --echolist "$echolist" --mailin "$mailin"
  mkdir -p "$tree/work" "$tree/floor"
  sync

  local start status=0 program_s floor_s file
  start=$(now_ns)
  (
    cd "$tree/work"
    code=0
    run_measured env GTPATH='C:\GT' VANTREL_DRIVE_C="$tree/c" VANTREL_DRIVE_D="$tree/d" \
      "$vantrel" >/dev/null 2>"$tree/stderr.txt" || code=$?
    echo "$peak_kb" >"$tree/peak-kb.txt"
    exit "$code"
  ) || status=$?
  program_s=$(seconds_since "$start")
  if [ "$status" -ne 0 ]; then
    echo "$name: vantrel ended with exit code $status:" >&2
    head -n 5 "$tree/stderr.txt" >&2
    exit 1
  fi
  local missed
  missed=$(xargs grep -L -F 'Conferences Available at 123/045:' <"$tree/report-files.txt" | wc -l)
  [ "$missed" -eq 0 ] || echo "$name: warning: $missed report files were not rewritten" >&2

  start=$(now_ns)
  cat "$tree/c/GT/MSGS/MESSAGE.CTL" >/dev/null
  while read -r file; do
    dd if="$file" of="$tree/floor/${file##*/}" bs=1M conv=fsync status=none
  done <"$tree/report-files.txt"
  floor_s=$(seconds_since "$start")

  printf '%s %s %s %s %s %s %s\n' "$name" "$n_records" "$n_reports" "$n_lines" \
    "$program_s" "$floor_s" "$(cat "$tree/peak-kb.txt")" >>"$bench/results"
  rm -rf "$tree"
}

echo "Vantrel benchmark (BENCH_SCALE=${BENCH_SCALE:-full}): $routed routed echoes," \
  "$echolist echo-list lines, $mailin MAILIN files"
run_case base "$records" "$reports" "$lines"
run_case records-2x $((2 * records)) $((2 * reports)) "$lines"
run_case records-4x $((4 * records)) $((4 * reports)) "$lines"
run_case lines-2x "$records" "$reports" $((2 * lines))
run_case lines-4x "$records" "$reports" $((4 * lines))

awk '
  { name[NR] = $1; t[$1] = $5; f[$1] = $6; m[$1] = $7; row[NR] = $0 }
  function ratio(a, b) { return (b + 0 > 0) ? sprintf("%.2f", a / b) : "n/a" }
  END {
    printf "%-11s %8s %8s %6s %10s %8s %6s %10s\n",
           "case", "records", "reports", "lines", "vantrel s", "floor s", "ratio", "peak KB"
    for (i = 1; i <= NR; i++) {
      split(row[i], c, " ")
      printf "%-11s %8d %8d %6d %10.2f %8.2f %6s %10s\n",
             c[1], c[2], c[3], c[4], c[5], c[6], ratio(c[5], c[6]), c[7]
    }
    print ""
    printf "growth 1x -> 2x -> 4x records: time x%s, x%s; peak memory x%s, x%s\n",
           ratio(t["records-2x"], t["base"]), ratio(t["records-4x"], t["base"]),
           ratio(m["records-2x"], m["base"]), ratio(m["records-4x"], m["base"])
    printf "growth 1x -> 2x -> 4x lines:   time x%s, x%s; peak memory x%s, x%s\n",
           ratio(t["lines-2x"], t["base"]), ratio(t["lines-4x"], t["base"]),
           ratio(m["lines-2x"], m["base"]), ratio(m["lines-4x"], m["base"])
    print "aim: ratio at most 3; memory flat in the records; time about x2 and x4 (linear)"
  }' "$bench/results"
