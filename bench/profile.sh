#!/usr/bin/env bash
# Profiles one processing run of Vantrel (fsync made a no-op) on the bench's
# base tree and prints where the time goes: the share of the program, the C
# library and the kernel, then the top symbols.
#
#   bash bench/profile.sh <path-to-vantrel>
#   BENCH_SCALE=small bash bench/profile.sh <path-to-vantrel>   # quick
#
# perf samples the cpu-clock, which works where hardware counters do not
# (virtual machines), with call stacks unwound from DWARF. The profile stays in scratch/profile/perf.data for
# `perf report -i`.
set -euo pipefail
export LC_ALL=C

[ $# -eq 1 ] || { echo "usage: $0 <path-to-vantrel>" >&2; exit 2; }
vantrel=$(realpath "$1")
[ -x "$vantrel" ] || { echo "$0: no program at $1 (run make build first)" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
profile=$PWD/scratch/profile
rm -rf "$profile"
mkdir -p "$profile/cwd"

case ${BENCH_SCALE:-full} in
  full) records=100000 reports=1000 lines=300 ;;
  small) records=5000 reports=50 lines=100 ;;
  *) echo "$0: BENCH_SCALE is full or small" >&2; exit 2 ;;
esac

. "$here/tools.sh"
need_tool eatmydata eatmydata
need_tool perf linux-perf
generator=$(find_generator "$vantrel" "$profile")

"$generator" "$profile/tree" --records "$records" --reports "$reports" --lines "$lines" \
  --routed 2000 --echolist 5000 --mailin 2000
sync
(cd "$profile/cwd" && GTPATH='C:\GT' VANTREL_DRIVE_C="$profile/tree/c" \
  VANTREL_DRIVE_D="$profile/tree/d" perf record -q -e cpu-clock -F 999 --call-graph dwarf \
  -o "$profile/perf.data" -- eatmydata "$vantrel" >/dev/null 2>"$profile/stderr.txt")

echo "Profile of one processing run: $records records, $reports reports of $lines lines"
echo
report() {
  { perf report -i "$profile/perf.data" --stdio -g none "$@" 2>/dev/null || true; } |
    grep -E '^ +[0-9]' | cut -c 1-120 || true
}
echo "By object (self time):"
report --no-children --sort dso --percent-limit 1
echo
echo "Top symbols (self time):"
report --no-children --sort dso,sym --percent-limit 0.7 | head -n 25
echo
echo "Kernel time by system call (with what it calls):"
report --children --sort sym --percent-limit 0.5 | { grep -E '\] (__x64_sys|__do_sys)' || true; } | head -n 15
echo
echo "The program's functions (with what they call):"
report --children --sort sym --percent-limit 2 | { grep -F 'vantrel::' || true; } | head -n 25
