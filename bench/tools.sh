# Shell helpers shared by the bench scripts (sourced, not run).

# Takes the scripts' one argument, the program, into $vantrel.
program_argument() {
  [ $# -eq 1 ] || { echo "usage: $0 <path-to-vantrel>" >&2; exit 2; }
  vantrel=$(realpath "$1")
  [ -x "$vantrel" ] || { echo "$0: no program at $1 (run make build first)" >&2; exit 1; }
}

# The base tree of BENCH_SCALE (full or small) into $records, $reports and
# $lines (conference lines per report).
base_sizes() {
  case ${BENCH_SCALE:-full} in
    full) records=100000 reports=1000 lines=300 ;;
    small) records=5000 reports=50 lines=100 ;;
    *) echo "$0: BENCH_SCALE is full or small" >&2; exit 2 ;;
  esac
}

# The rest of the trees' shape, and the host's clock: today is a fixed day,
# so that the rewritten bytes are the same on every day the bench runs, the
# last the host's arrival stamps can count, so that every arrival stamp in a
# MAILIN name (1000 to 9998, bench/make_host_tree.cpp) lies before it.
readonly routed=2000 echolist=5000 mailin=2000
readonly bench_today=2014-05-18

# Writes a tree into directory $1: $2 records, $3 reports of $4 lines, with
# the generator in $generator.
generate_tree() {
  rm -rf "$1"
  "$generator" "$1" --records "$2" --reports "$3" --lines "$4" \
    --routed "$routed" --echolist "$echolist" --mailin "$mailin"
}

# Points every later run of Vantrel at the tree in directory $1.
use_tree() {
  export GTPATH='C:\GT' VANTREL_DRIVE_C="$1/c" VANTREL_DRIVE_D="$1/d" VANTREL_TODAY=$bench_today
  unset VANTREL_YEARS_BACK
}

# Makes fsync a no-op for every later command, as the eatmydata wrapper does
# but without its shell.
preload_eatmydata() {
  export LD_LIBRARY_PATH=${LD_LIBRARY_PATH:+"$LD_LIBRARY_PATH:"}/usr/lib/libeatmydata
  export LD_PRELOAD=${LD_PRELOAD:+"$LD_PRELOAD "}libeatmydata.so
}

# Puts directory $1 on a file system of its own, ext4 with a journal in a
# sparse image of $2 GB beside it, unmounted and removed when the script
# ends, and describes it in $file_system. The machine's own file system may
# behave otherwise: ext4 without a journal makes every new file look past
# each inode freed in the last minutes, so that a run's time would depend on
# what was deleted before it and the floor would pay for its own renames.
# The image's fixed hash seed fixes the order in which a directory lists its
# files, which picks an echo's arrival stamp among its MAILIN files, so that
# the rewritten bytes are the same in every run of the bench. Where no loop
# device can be mounted, the directory stays where it is.
own_file_system() {
  local dir=$1 image=$1.img hash_seed=7b1d6a52-35c0-4f3e-9b8e-0c6d2f4a1e90
  if mountpoint -q "$dir"; then umount "$dir"; fi
  rm -rf "$dir" "$image"
  mkdir -p "$dir"
  file_system="the file system of $(dirname "$dir") (no loop mount)"
  if [ "$(id -u)" -ne 0 ] || ! command -v mkfs.ext4 >/dev/null; then return 0; fi
  truncate -s "${2}G" "$image"
  if mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0,hash_seed=$hash_seed "$image" >/dev/null 2>&1 &&
    mount -o loop "$image" "$dir" 2>/dev/null; then
    trap "cd /; umount '$dir' || umount -l '$dir'; rm -f '$image'" EXIT
    file_system="ext4 with a journal on a loop device ($2 GB image)"
  else
    rm -f "$image"
  fi
}

# Installs Debian package $2 when command $1 is missing (root only).
need_tool() {
  command -v "$1" >/dev/null && return 0
  [ "$(id -u)" -eq 0 ] || { echo "$0: $1 is missing (install package $2)" >&2; exit 1; }
  echo "installing $2 ..."
  apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$2" >/dev/null ||
    { apt-get -o DPkg::Lock::Timeout=900 update -qq &&
      apt-get -o DPkg::Lock::Timeout=900 install -y -qq "$2" >/dev/null; }
}

# Prints the tree generator for program $1: built next to it by CMake, else
# compiled into directory $2.
find_generator() {
  local built
  built=$(dirname "$1")/make_host_tree
  if [ -x "$built" ]; then
    echo "$built"
  else
    ${CXX:-c++} -std=c++20 -O2 -I "$(dirname "${BASH_SOURCE[0]}")/.." -o "$2/make_host_tree" \
      "$(dirname "${BASH_SOURCE[0]}")/make_host_tree.cpp" >&2
    echo "$2/make_host_tree"
  fi
}
