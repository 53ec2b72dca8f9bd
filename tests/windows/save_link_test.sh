#!/usr/bin/env bash
# The save reached through symbolic links, on Windows as on Linux: the file at the end of the
# links is replaced, its draft beside it, and every link stays a link.
#   save_link_test.sh KIT_DUMP_EXE WINE_RUN
# Wine sees the links of the Linux file system as Windows sees its own: followed when opened.
set -uo pipefail
dump=$(readlink -f "$1")
wine_run=$(readlink -f "$2")

work=$(mktemp -d /tmp/quillmoss-save-link-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
hex() { od -An -tx1 "$1" 2>/dev/null | tr -d ' \n'; }

mkdir -p "$work/saves/deeper"
printf '\003\002' >"$work/saves/deeper/real.txt"
ln -s deeper/real.txt "$work/saves/link.txt"
ln -s saves/link.txt "$work/save.txt"
(cd "$work" && "$wine_run" "$dump" replace save.txt 0401 2>"$work/wine.err") ||
  fail "the save could not be written through the links: $(cat "$work/wine.err")"
[[ -L $work/save.txt ]] || fail "save.txt is no longer a link"
[[ -L $work/saves/link.txt ]] || fail "the link it names is no longer a link"
[[ $(hex "$work/saves/deeper/real.txt") == 0401 ]] ||
  fail "the file at the end of the links holds $(hex "$work/saves/deeper/real.txt"), not 0401"
leftovers=$(find "$work" -name '*.tmp')
[[ -z $leftovers ]] || fail "a draft was left behind: $leftovers"

# A save the player has is a plain file: it is replaced as before.
printf '\003\001' >"$work/plain.txt"
(cd "$work" && "$wine_run" "$dump" replace plain.txt 0302 2>"$work/wine.err") ||
  fail "a plain save could not be written: $(cat "$work/wine.err")"
[[ $(hex "$work/plain.txt") == 0302 ]] || fail "plain.txt holds $(hex "$work/plain.txt"), not 0302"
echo "PASSED: the save is written through its links, which stay links"
