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

# The session's wineserver: the pids of the servers of this prefix (one, while the session lasts).
# A copy that ends with 1 and says nothing was most likely ended by its server (a server that
# shuts down ends every program it serves so), and a server started again shows as a new pid.
session_servers() {
  local pid
  for pid in $(pgrep wineserver); do
    tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=${WINEPREFIX:-}" &&
      echo "$pid"
  done | paste -sd ' '
}
servers_at_start=$(session_servers)
# What Wine itself said in this session: its server's and its services' messages (the last lines).
session_log() {
  [[ -n ${QUILLMOSS_WINE_LOG:-} && -s $QUILLMOSS_WINE_LOG ]] || return 0
  printf '\nthe Wine session'"'"'s log ends:\n%s' "$(tail -n 20 "$QUILLMOSS_WINE_LOG")"
}
# what_copy_did NAME STATUS: all a failure needs to be understood: what the copy said on stdout
# and stderr, and the session's wineserver then and at this test's start.
what_copy_did() {
  printf "the %s copy ended with status %s; it said '%s' on stdout and '%s' on stderr; the" \
    "$1" "$2" "$(tr -d '\r' <"$work/$1.out" 2>/dev/null)" "$(cat "$work/$1.err" 2>/dev/null)"
  printf " session's wineserver was pid %s at the start and is pid %s now%s" \
    "${servers_at_start:-(none)}" "$(session_servers)" "$(session_log)"
}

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
if [[ $said != held ]]; then
  status=running
  if ! kill -0 "$first" 2>/dev/null; then
    wait "$first"
    status=$?
    first=
  fi
  fail "the first copy said '$said', not held: $(what_copy_did first "$status")"
fi

# lock_once NAME: a copy that takes the lock if it can and ends at once; sets `said`.
lock_once() {
  (cd "$work/game" && exec "$wine_run" "$dump" lock </dev/null >"$work/$1.out" 2>"$work/$1.err")
  local status=$?
  ((status == 0)) || fail "$(what_copy_did "$1" "$status")"
  said=$(tr -d '\r' <"$work/$1.out")
}

for copy in second third fourth; do
  lock_once "$copy"
  [[ $said == taken ]] ||
    fail "with the first copy running the $copy copy said '$said', not taken: $(what_copy_did "$copy" 0)"
  kill -0 "$first" 2>/dev/null || fail "the first copy ended with the $copy"
done

exec 3>&-
wait "$first"
status=$?
first=
((status == 0)) || fail "$(what_copy_did first "$status")"
[[ -f $work/game/quillmoss.lock ]] || fail "the lock file went with the copies: one marked it to be deleted"
lock_once after
[[ $said == held ]] ||
  fail "once the first copy had ended a new copy said '$said', not held: $(what_copy_did after 0)"
[[ -f $work/game/quillmoss.lock ]] || fail "the lock file went with the last copy"
echo "PASSED: while one copy holds the folder, every other copy is refused"
