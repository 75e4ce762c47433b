#!/usr/bin/env bash
# The build behind `make demo` and `make install`: the program alone, in its
# own build directory, on a machine where GoogleTest cannot be found, with
# nothing printed when it succeeds and its log shown when it fails.
# Usage: program_build_test.sh (arguments are ignored)
set -u

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# make program BUILD-DIR CMAKE-FLAGS: its output, and its exit code in $status.
build() {
  output=$(make -C "$source_dir" --no-print-directory program PROGRAM_BUILD="$1" JOBS=4 \
    CMAKE_FLAGS="$2" 2>&1)
  status=$?
}

build "$work/program" "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
[ "$status" = 0 ] || fail "the program does not build without GoogleTest: $output"
[ -z "$output" ] || fail "a build that succeeds printed: $output"
[ -x "$work/program/vantrel" ] || fail "no program in $work/program"
targets=$(ninja -C "$work/program" -t targets all 2>/dev/null)
grep -q '_test\b\|screen_probe' <<<"$targets" && fail "the build holds test targets"

build "$work/broken" "-DCMAKE_CXX_COMPILER=$work/no-such-compiler"
[ "$status" != 0 ] || fail "a build that fails ended with exit code 0"
grep -q 'The build of the program failed' <<<"$output" || fail "no word of the failure: $output"
grep -q 'no-such-compiler' <<<"$output" || fail "the log of the failed build is not shown: $output"

[ "$failures" = 0 ] || exit 1
echo "program build: ok"
