#!/usr/bin/env bash
# The game's folders stand in layers, and no file includes one above its own:
#   kit (the platform) < base (the record, the geometry, the place types) < puzzle < screens < main
# and the game sees the kit through its contract alone: kit/kit.h is the one kit header it includes.
#   layers_test.sh SOURCE_DIR
# Prints each upward include (and each other kit header the game includes) and exits 1 when there
# is one.
set -euo pipefail
src=$1/src
declare -A rank=([kit]=0 [base]=1 [puzzle]=2 [screens]=3 [main]=4)
status=0
found=0
while IFS= read -r -d '' file; do
  own=${file#"$src"/}
  own=${own%%/*}
  [[ -n ${rank[$own]:-} ]] || { echo "$file: in no layer" && status=1 && continue; }
  while IFS=: read -r line included; do
    folder=${included%%/*}
    [[ $included == */* && -n ${rank[$folder]:-} ]] || continue
    found=$((found + 1))
    if ((rank[$folder] > rank[$own])); then
      echo "${file#"$1"/}:$line includes $included, a layer above $own"
      status=1
    elif [[ $folder == kit && $own != kit && $included != kit/kit.h ]]; then
      echo "${file#"$1"/}:$line includes $included, a part of the kit beside its contract kit/kit.h"
      status=1
    fi
  done < <(grep -n '^#include "' "$file" | sed -E 's/^([0-9]+):#include "([^"]+)".*/\1:\2/')
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
# The check must have seen the game's own includes, or it proves nothing.
((found > 20)) || { echo "only $found includes of the layers were found under $src" && status=1; }
exit "$status"
