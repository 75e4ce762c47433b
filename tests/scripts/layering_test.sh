#!/usr/bin/env bash
# Checks the layering of the program's folders: each uses only those before
# it in this list, so a file may include headers of its own folder and of
# earlier ones, never of a later one.
#
#   bash tests/scripts/layering_test.sh [ignored arguments]
set -euo pipefail
cd "$(dirname "$0")/../.."
layers=(support platform host echodata report app)
status=0
for ((i = 0; i < ${#layers[@]}; i++)); do
  folder=${layers[$i]}
  later=("${layers[@]:$((i + 1))}")
  [ ${#later[@]} -gt 0 ] || continue
  pattern=$(IFS='|'; echo "${later[*]}")
  while IFS= read -r hit; do
    echo "layering: $hit (a $folder file includes a later layer)" >&2
    status=1
  done < <(grep -nE "^#include \"($pattern)/" "$folder"/*.h "$folder"/*.cpp 2>/dev/null || true)
done
[ $status -eq 0 ] && echo "layering: ${layers[*]}: no file includes a later layer"
exit $status
