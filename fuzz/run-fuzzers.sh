#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build (one per fuzz/*_fuzzer.cpp).
#
#   run-fuzzers.sh BUILD SECONDS
#       fuzzes each target for SECONDS; new inputs gather in
#       BUILD/fuzz-work/<target>/corpus, crashes in .../artifacts.
#   run-fuzzers.sh --smoke BUILD SECONDS
#       runs each target once over its seed corpus and its regressions, then
#       a bounded run of SECONDS from the seeds; fails on any crash, leak,
#       sanitizer report or time-out.
set -euo pipefail

smoke=0
if [[ ${1:-} == --smoke ]]; then
  smoke=1
  shift
fi
build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
options=(-timeout=10 -rss_limit_mb=2048 -print_final_stats=0)

# Runs a fuzzer with its output in a log; shows the end of the log when it
# fails.
run() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "FAILED: $* (log: $log)" >&2
    return 1
  fi
}

for source in "$here"/*_fuzzer.cpp; do
  target=$(basename "$source" .cpp)
  fuzzer="$build/$target"
  seeds="$here/corpus/$target"
  regressions="$here/regressions/$target"
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  dirs=("$seeds")
  [[ -d $regressions ]] && dirs+=("$regressions")

  if ((smoke)); then
    mapfile -t inputs < <(find "${dirs[@]}" -type f | sort)
    if ((${#inputs[@]} > 0)); then
      echo "$target: ${#inputs[@]} corpus inputs"
      run "$work/corpus.log" "$fuzzer" "${options[@]}" "${inputs[@]}"
    fi
    scratch=$(mktemp -d)
    echo "$target: bounded run of ${seconds}s"
    run "$work/smoke.log" "$fuzzer" "${options[@]}" -max_total_time="$seconds" \
      -artifact_prefix="$work/artifacts/" "$scratch" "${dirs[@]}" || {
      rm -rf "$scratch"
      exit 1
    }
    rm -rf "$scratch"
  else
    echo "$target: fuzzing for ${seconds}s"
    "$fuzzer" "${options[@]}" -max_total_time="$seconds" -artifact_prefix="$work/artifacts/" \
      "$work/corpus" "${dirs[@]}"
  fi
done
