#!/usr/bin/env bash
# A save the player may write, in a folder that takes no new file, is written over in place on
# Windows as on Linux: it holds the new bytes and nothing more, and no draft is left. A save the
# player may not write there is left as it was.
#   save_in_place_test.sh KIT_DUMP_EXE WINE_RUN
# The folder takes no new file by its permissions, or, for root (whom they do not stop), by the
# immutable attribute; exits 77 when neither can be had here.
set -uo pipefail
dump=$(readlink -f "$1")
wine_run=$(readlink -f "$2")

work=$(mktemp -d /tmp/quillmoss-save-in-place-XXXXXX)
locked=()
cleanup() {
  local folder
  for folder in "${locked[@]}"; do
    chattr -i "$folder" 2>/dev/null
    chmod u+w "$folder"
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
hex() { od -An -tx1 "$1" 2>/dev/null | tr -d ' \n'; }

# lock_folder FOLDER: FOLDER takes no new file from now on; its files keep their permissions.
lock_folder() {
  locked+=("$1")
  chmod a-w "$1"
  touch "$1/probe" 2>/dev/null || return 0
  rm -f "$1/probe"
  chattr +i "$1" 2>/dev/null && ! touch "$1/probe" 2>/dev/null && return 0
  echo "SKIPPED: cannot make a folder that takes no new file here (root without the immutable attribute)"
  exit 77
}

# Each case: its name, the save's bytes before, its permissions, the bytes asked for, whether the
# write succeeds, and the bytes after.
cases=(
  "WritableSave 0301 644 0402 yes 0402"
  "LongerWritableSaveIsCutToTheNewBytes 03010909 644 0402 yes 0402"
  "ReadOnlySaveIsLeftAlone 0301 444 0402 no 0301"
)
for entry in "${cases[@]}"; do
  read -r name before mode wanted succeeds after <<<"$entry"
  folder=$work/$name
  mkdir -p "$folder"
  printf "$(sed 's/../\\x&/g' <<<"$before")" >"$folder/save.txt"
  chmod "$mode" "$folder/save.txt"
  lock_folder "$folder"
  (cd "$folder" && "$wine_run" "$dump" replace save.txt "$wanted" 2>"$work/$name.err")
  status=$?
  if [[ $succeeds == yes ]]; then
    ((status == 0)) || fail "$name: the save was not written (status $status): $(cat "$work/$name.err")"
  else
    ((status == 1)) || fail "$name: the write ended with status $status, not 1 (refused)"
  fi
  [[ $(hex "$folder/save.txt") == "$after" ]] ||
    fail "$name: save.txt holds $(hex "$folder/save.txt"), not $after"
  [[ $(ls -A "$folder") == save.txt ]] || fail "$name: the folder holds $(ls -A "$folder" | tr '\n' ' ')"
  echo "$name: holds"
done
echo "PASSED: a writable save in a folder that takes no new file is written in place"
