#!/usr/bin/env bash
# A run never uses its current directory: two real runs started together
# from one current directory on two host trees give each tree exactly what a
# lone run gives it, and symbolic and hard links planted there under every
# name of the old work files, in any letter case, are left alone.
#
#   bash tests/scripts/current_directory_test.sh <path-to-vantrel>
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 <path-to-vantrel>" >&2; exit 2; }
vantrel=$(realpath "$1")
# shellcheck source=tests/scripts/run_trees.sh
source "$(dirname "$0")/run_trees.sh"

# Two trees whose every message differs, large enough (8 MB after each
# table) that the two runs overlap.
for version in 15 16; do
  make_tree "$scratch/a$version" "$version" "tree A" 100000
  make_tree "$scratch/b$version" "$version" "tree B" 100000
  lone_result "$scratch/a$version" "$scratch/a$version-lone"
  lone_result "$scratch/b$version" "$scratch/b$version-lone"
done

# --- Two runs from one current directory -----------------------------------
shared=$scratch/shared
mkdir "$shared"
for round in 1 2 3; do
  for version in 15 16; do
    for tree in a b; do
      rm -rf "$scratch/$tree-run"
      cp -R "$scratch/$tree$version" "$scratch/$tree-run"
    done
    run_vantrel "$scratch/a-run" "$shared" background
    pid_a=$run_pid
    run_vantrel "$scratch/b-run" "$shared" background
    wait "$pid_a" "$run_pid"
    same_result "$scratch/a$version-lone" "$scratch/a-run" "GT$version round $round, tree A"
    same_result "$scratch/b$version-lone" "$scratch/b-run" "GT$version round $round, tree B"
    [ -z "$(ls -A "$shared")" ] || fail "the runs wrote into their current directory: $(ls "$shared")"
  done
done
echo "two runs from one current directory: each tree as after a lone run"

# --- Links under the old work-file names -----------------------------------
# Every name as the old program wrote it, in upper case and in lower case,
# with either message extension.
work_names() {
  local base ext name
  for base in WORK EXTRACT Final FromYou ToYou Availabl Sponsore Dead NotArriv; do
    for ext in MSG MES; do
      name=$base.$ext
      printf '%s\n%s\n%s\n' "$name" "${name^^}" "${name,,}"
    done
  done | sort -u
}

small_tree() {  # version: a small tree and its lone result, once
  [ -d "$scratch/small$1" ] && return
  make_tree "$scratch/small$1" "$1" "small" 3
  lone_result "$scratch/small$1" "$scratch/small$1-lone"
}

cwd=$scratch/planted
victims=$scratch/victims
for version in 15 16; do
  small_tree "$version"
  for kind in symlink hardlink dangling; do
    what="GT$version, $kind"
    rm -rf "$cwd" "$victims" "$scratch/run"
    mkdir "$cwd" "$victims"
    while read -r name; do
      printf 'Bytes of the file behind %s\r\n' "$name" >"$victims/$name"
      case $kind in
        symlink) ln -s "$victims/$name" "$cwd/$name" ;;
        hardlink) ln "$victims/$name" "$cwd/$name" ;;
        dangling) rm "$victims/$name" && ln -s "$victims/$name" "$cwd/$name" ;;
      esac
    done < <(work_names)
    listing=$(ls -l --time-style=+ "$cwd" "$victims")

    cp -R "$scratch/small$version" "$scratch/run"
    run_vantrel "$scratch/run" "$cwd"
    same_result "$scratch/small$version-lone" "$scratch/run" "$what"
    # The links, their targets and the targets' bytes as they were.
    [ "$(ls -l --time-style=+ "$cwd" "$victims")" = "$listing" ] ||
      fail "$what: the planted links or their targets changed:" \
        "$(diff <(echo "$listing") <(ls -l --time-style=+ "$cwd" "$victims") | head -6)"
    while read -r name; do
      case $kind in
        symlink | hardlink)
          [ "$(cat "$victims/$name")" = "$(printf 'Bytes of the file behind %s\r' "$name")" ] ||
            fail "$what: the file behind $name was written"
          ;;
        dangling) [ ! -e "$victims/$name" ] || fail "$what: $name was followed and created" ;;
      esac
    done < <(work_names)
  done
done
echo "links under the old work-file names: left alone"
echo "current directory: ok"
