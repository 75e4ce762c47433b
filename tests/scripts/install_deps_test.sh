#!/usr/bin/env bash
# tools/install-deps.sh on a fake machine: PATH holds only the tools a case
# gives it, `id` answers the case's user id, `apt-get` (when given) records
# its arguments, and VANTREL_DEPS_ROOT holds the case's files.
# Usage: install_deps_test.sh (arguments are ignored)
set -u

script=$(cd "$(dirname "$0")/../.." && pwd)/tools/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
all_tools="make g++ cmake ninja tmux man clang++"
all_files="/usr/include/gtest/gtest.h /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a"

# check NAME GROUPS UID TOOLS FILES EXIT STDERR APT-LOG
#   TOOLS and FILES: what the machine has; "apt-get" among TOOLS makes a
#   recording apt-get. APT-LOG: its expected calls, one per line.
check() {
  local name=$1 groups=$2 uid=$3 tools=$4 files=$5 exit_expected=$6 err_expected=$7 apt_expected=$8
  local machine=$work/$name tool file status
  mkdir -p "$machine/bin" "$machine/root"
  printf '#!%s\necho %s\n' "$BASH" "$uid" >"$machine/bin/id"
  for tool in $tools; do
    if [ "$tool" = apt-get ]; then
      printf '#!%s\necho "$*" >>%s\n' "$BASH" "$machine/apt.log" >"$machine/bin/apt-get"
    else
      printf '#!%s\n' "$BASH" >"$machine/bin/$tool"
    fi
  done
  chmod +x "$machine/bin/"*
  for file in $files; do
    mkdir -p "$machine/root$(dirname "$file")"
    : >"$machine/root$file"
  done
  # shellcheck disable=SC2086 # the groups are words
  PATH=$machine/bin VANTREL_DEPS_ROOT=$machine/root "$BASH" "$script" $groups \
    >"$machine/out" 2>"$machine/err"
  status=$?
  [ "$status" = "$exit_expected" ] || { echo "FAIL $name: exit $status, expected $exit_expected"; failures=$((failures + 1)); }
  [ "$(cat "$machine/out")" = "" ] || { echo "FAIL $name: standard output: $(cat "$machine/out")"; failures=$((failures + 1)); }
  [ "$(cat "$machine/err")" = "$err_expected" ] ||
    { echo "FAIL $name: standard error:"; cat "$machine/err"; echo "expected:"; echo "$err_expected"; failures=$((failures + 1)); }
  [ "$(cat "$machine/apt.log" 2>/dev/null)" = "$apt_expected" ] ||
    { echo "FAIL $name: apt-get calls:"; cat "$machine/apt.log" 2>/dev/null; failures=$((failures + 1)); }
}

check everything_there "build test" 1000 "$all_tools apt-get" "$all_files" 0 "" ""
check build_needs_no_test_tools build 1000 "make g++ cmake ninja apt-get" "" 0 "" ""
check user_is_told_the_one_command build 1000 "make g++ apt-get" "" 1 \
  "Missing: cmake ninja-build; please run: sudo apt-get install cmake ninja-build" ""
check root_installs_what_is_missing "build test" 0 "make g++ cmake ninja man clang++ apt-get" \
  "/usr/include/gtest/gtest.h" 0 "Installing tmux libclang-rt-dev" \
  "-o DPkg::Lock::Timeout=900 update -qq
-o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends tmux libclang-rt-dev"
check each_package_once "build build" 1000 "make g++ ninja apt-get" "" 1 \
  "Missing: cmake; please run: sudo apt-get install cmake" ""
check no_apt_get_says_what_is_missing test 0 "tmux man clang++" "${all_files#* }" 1 \
  "Missing: libgtest-dev (Debian package names); please install them and run again" ""
check unknown_group_is_a_usage_error docs 0 "$all_tools apt-get" "$all_files" 2 \
  "usage: $script build|test|windows..." ""
check windows_group_names_the_cross_tools windows 1000 "$all_tools apt-get" "$all_files" 1 \
  "Missing: g++-mingw-w64-x86-64-posix wine64 wine googletest; please run: sudo apt-get install g++-mingw-w64-x86-64-posix wine64 wine googletest" ""

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "install-deps: all cases passed"
