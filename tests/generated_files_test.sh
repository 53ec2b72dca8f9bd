#!/usr/bin/env bash
# The committed pictures are the ones tools/imagegen paints: every file it writes (the image set,
# the desktop icons, the Windows program's .ico) is byte for byte the one in the repository, and
# those folders hold nothing it no longer paints.
#   generated_files_test.sh IMAGEGEN SOURCE_DIR
set -uo pipefail
imagegen=$1
source_dir=$2
readonly kFolders=(img packaging/icons)

work=$(mktemp -d /tmp/quillmoss-imagegen-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$imagegen" "$work" >"$work/imagegen.log" 2>&1 || {
  echo "FAIL: imagegen failed: $(cat "$work/imagegen.log")" >&2
  exit 1
}
status=0
for folder in "${kFolders[@]}"; do
  painted=$(cd "$work/$folder" 2>/dev/null && LC_ALL=C ls -A)
  committed=$(cd "$source_dir/$folder" && LC_ALL=C ls -A)
  if [[ $painted != "$committed" ]]; then
    echo "FAIL: $folder holds: $(echo $committed); imagegen paints: $(echo $painted)" >&2
    status=1
  fi
  while IFS= read -r name; do
    [[ -n $name ]] || continue
    if ! cmp -s "$work/$folder/$name" "$source_dir/$folder/$name"; then
      echo "FAIL: $folder/$name is not what imagegen paints" \
        "(build/release/imagegen . paints it again)" >&2
      status=1
    fi
  done <<<"$painted"
done
((status == 0)) && echo "PASSED: the image set and the icons are what imagegen paints"
exit $status
