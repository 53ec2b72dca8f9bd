#!/usr/bin/env bash
# Runs kit_dump built for Linux and for Windows (under Wine) on the same inputs and compares
# their answers byte for byte:
#   compare_dumps.sh KIND LINUX_DUMP WINDOWS_DUMP WINE_RUN SOURCE_DIR INPUT...
# INPUTs are relative to SOURCE_DIR (folders for png, files for cp932).
set -uo pipefail
kind=$1 linux_dump=$2 windows_dump=$3 wine_run=$4 source_dir=$5
shift 5

if [[ ! -x $linux_dump ]]; then
  echo "FAIL: no Linux build of kit_dump at $linux_dump; build the release preset first" >&2
  exit 1
fi
work=$(mktemp -d /tmp/quillmoss-dumps-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$source_dir" || exit 1
inputs=()
for pattern in "$@"; do
  # shellcheck disable=SC2206 # the patterns are globs on purpose
  inputs+=($pattern)
done

"$linux_dump" "$kind" "$work/linux" "${inputs[@]}" || {
  echo "FAIL: the Linux kit_dump failed" >&2
  exit 1
}
"$wine_run" "$windows_dump" "$kind" "$work/windows" "${inputs[@]}" 2>"$work/wine.err" || {
  echo "FAIL: the Windows kit_dump failed under Wine: $(cat "$work/wine.err")" >&2
  exit 1
}
lines=$(wc -l <"$work/linux")
if ! cmp -s "$work/linux" "$work/windows"; then
  echo "FAIL: the Windows answers differ from the Linux ones; first differences:" >&2
  diff <(cut -c1-160 "$work/linux") <(cut -c1-160 "$work/windows") | head -20 >&2
  exit 1
fi
echo "PASSED: $lines lines of $kind answers are the same on both systems"
