#!/usr/bin/env bash
# Checks the layering of the program's folders: a file may include headers of
# its own folder and of the folders its folder is allowed to use, never of
# another. platform/ has three wings: process below files and screen, which
# are independent of each other.
#
#   bash tests/scripts/layering_test.sh [ignored arguments]
set -euo pipefail
cd "$(dirname "$0")/../.."
# folder: the folders it may use besides itself, in order of the layers.
declare -A uses=(
  [support]=""
  [platform/process]="support"
  [platform/files]="support platform/process"
  [platform/screen]="support platform/process"
  [host]="support platform/process platform/files"
  [echodata]="support platform/process platform/files host"
  [report]="support platform/process platform/files host echodata"
  [undo]="support platform/process platform/files host echodata report"
  [app]="support platform/process platform/files platform/screen host echodata report undo"
)
status=0
for folder in "${!uses[@]}"; do
  [ -d "$folder" ] || continue
  allowed=" $folder ${uses[$folder]} "
  while IFS=: read -r file line include; do
    target=${include#*\"}
    target=${target%/*}
    case "$allowed" in
      *" $target "*) ;;
      *)
        echo "layering: $file:$line includes $target (not a layer $folder may use)" >&2
        status=1
        ;;
    esac
  done < <(grep -nE '^#include "[a-z_]+(/[a-z_]+)*/[a-z_0-9]+\.h"' "$folder"/*.h "$folder"/*.cpp \
             2>/dev/null || true)
done
[ $status -eq 0 ] && echo "layering: no file includes a layer its folder may not use"
exit $status
