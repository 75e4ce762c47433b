#!/usr/bin/env bash
# Profiles one processing run of Vantrel (fsync made a no-op) on the bench's
# base tree and prints where the time goes: the shares of the program, the C
# library and the kernel, the top symbols, the kernel's time by system call
# and the program's functions with what they call.
#
#   bash bench/profile.sh <path-to-vantrel>
#   BENCH_SCALE=small bash bench/profile.sh <path-to-vantrel>   # quick
#
# perf samples the cpu-clock, which works where hardware counters do not
# (virtual machines), with call stacks unwound from DWARF. The tree lives on
# a file system of its own where it can be mounted (bench/tools.sh); the
# profile stays in scratch/profile.data for `perf report -i`.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
. "$here/tools.sh"
program_argument "$@"
base_sizes
profile=$PWD/scratch/profile
own_file_system "$profile" 4
mkdir -p "$profile/cwd"
data=$PWD/scratch/profile.data
need_tool eatmydata eatmydata
need_tool perf linux-perf
generator=$(find_generator "$vantrel" "$profile")

generate_tree "$profile/tree" "$records" "$reports" "$lines"
use_tree "$profile/tree"
sync
(cd "$profile/cwd" && preload_eatmydata && perf record -q -e cpu-clock -F 999 --call-graph dwarf \
  -o "$data" -- "$vantrel" >/dev/null 2>"$profile/stderr.txt")

echo "Profile of one processing run: $records records, $reports reports of $lines lines," \
  "tree on $file_system"
echo
report() {
  { perf report -i "$data" --stdio -g none "$@" 2>/dev/null || true; } |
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
