#!/usr/bin/env bash
# Makes sure the tools of the named groups are there before a build:
#
#   bash tools/install-deps.sh GROUP...
#
#   build - make, a C++20 compiler (g++), CMake, Ninja: the program alone
#           (`make demo`, `make install`)
#   test  - GoogleTest, tmux, man-db, clang with the libFuzzer runtime
#           (`make test`, `.ci/run`)
#   windows - MinGW-w64 (g++ with POSIX threads), Wine (64-bit alone: no
#           i386 packages), the GoogleTest sources to cross-build
#           (`make windows`, `make test`, `.ci/run`)
#
# Nothing missing: silent, exit 0. On a Debian machine as root the missing
# packages are installed with apt-get; otherwise one line names the
# `apt-get install` command to run, and the script stops with exit code 1.
#
# The checks use bash built-ins and `id` only. VANTREL_DEPS_ROOT puts a
# directory in front of the files looked for (the tests' fake machine).
set -euo pipefail

usage() {
  echo "usage: $0 build|test|windows..." >&2
  exit 2
}
[ $# -ge 1 ] || usage

root=${VANTREL_DEPS_ROOT:-}
missing=()

# need PACKAGE COMMAND: the package when the command is not on PATH.
need() { command -v "$2" >/dev/null 2>&1 || missing+=("$1"); }
# need_file PACKAGE PATTERN: the package when no file matches the pattern.
need_file() {
  local matches
  matches=$(compgen -G "$root$2" || true)
  [ -n "$matches" ] || missing+=("$1")
}

for group in "$@"; do
  case $group in
    build)
      need make make
      need g++ g++
      need cmake cmake
      need ninja-build ninja
      ;;
    test)
      need_file libgtest-dev /usr/include/gtest/gtest.h
      need tmux tmux
      need man-db man
      need clang clang++
      need_file libclang-rt-dev '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a'
      ;;
    windows)
      need g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
      need_file wine64 /usr/lib/wine/wine64
      need wine wine
      need_file googletest /usr/src/googletest/CMakeLists.txt
      ;;
    *) usage ;;
  esac
done
[ ${#missing[@]} -gt 0 ] || exit 0

# Each package once, in the order first needed.
packages=()
for package in "${missing[@]}"; do
  case " ${packages[*]-} " in *" $package "*) ;; *) packages+=("$package") ;; esac
done

if ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing: ${packages[*]} (Debian package names); please install them and run again" >&2
  exit 1
fi
if [ "$(id -u)" != 0 ]; then
  echo "Missing: ${packages[*]}; please run: sudo apt-get install ${packages[*]}" >&2
  exit 1
fi

# Several builds may install at once: wait for the package lock, do not fail.
echo "Installing ${packages[*]}" >&2
apt-get -o DPkg::Lock::Timeout=900 update -qq
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
  --no-install-recommends "${packages[@]}" >/dev/null
