#!/usr/bin/env bash
# One copy at a time in a folder, however many more are started: while a first copy holds the
# folder a second is refused and ends, and a third after it is refused too; once the first has
# ended the folder is free again. A refused copy leaves the lock file as it found it: no copy
# marks it to be deleted (on NTFS a file so marked cannot be opened again, and the next copy would
# start beside the first; Wine deletes it once the last copy has closed it), so it outlasts them.
#   folder_lock_test.sh KIT_DUMP_EXE WINE_RUN
set -uo pipefail
dump=$(readlink -f "$1")
wine_run=$(readlink -f "$2")
kWaitSeconds=60

work=$(mktemp -d /tmp/quillmoss-folder-lock-XXXXXX)
first=
cleanup() {
  exec 3>&- 2>/dev/null
  [[ -n $first ]] && wait "$first" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
mkdir "$work/game"

# A copy that says it holds the folder keeps it until its input ends.
mkfifo "$work/hold"
(cd "$work/game" && exec "$wine_run" "$dump" lock <"$work/hold" >"$work/first.out" 2>"$work/first.err") &
first=$!
exec 3>"$work/hold"
for ((tries = kWaitSeconds * 10; tries > 0; tries--)); do
  [[ -s $work/first.out ]] && break
  kill -0 "$first" 2>/dev/null || break
  sleep 0.1
done
said=$(tr -d '\r' <"$work/first.out")
[[ $said == held ]] || fail "the first copy said '$said', not held: $(cat "$work/first.err")"

# lock_once NAME: a copy that takes the lock if it can and ends at once; sets `said`.
lock_once() {
  (cd "$work/game" && "$wine_run" "$dump" lock </dev/null >"$work/$1.out" 2>"$work/$1.err") ||
    fail "the $1 copy ended with status $?: $(cat "$work/$1.err")"
  said=$(tr -d '\r' <"$work/$1.out")
}

for copy in second third fourth; do
  lock_once "$copy"
  [[ $said == taken ]] || fail "with the first copy running the $copy copy said '$said', not taken"
  kill -0 "$first" 2>/dev/null || fail "the first copy ended with the $copy"
done

exec 3>&-
wait "$first" || fail "the first copy ended with status $?: $(cat "$work/first.err")"
first=
[[ -f $work/game/quillmoss.lock ]] || fail "the lock file went with the copies: one marked it to be deleted"
lock_once after
[[ $said == held ]] || fail "once the first copy had ended a new copy said '$said', not held"
[[ -f $work/game/quillmoss.lock ]] || fail "the lock file went with the last copy"
echo "PASSED: while one copy holds the folder, every other copy is refused"
