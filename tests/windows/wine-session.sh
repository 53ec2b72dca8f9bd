#!/usr/bin/env bash
# Runs a command (ctest, say) with a Wine prefix of its own, made for it and removed after it:
#   tests/windows/wine-session.sh COMMAND...
# Nothing is asked of the user and nothing is fetched from the network: the .NET and HTML
# engines Wine would offer to download are switched off. Wine's services start once here, so
# that each program run later starts at once. Exits with the command's status, or 1 with the
# reason when Wine cannot start.
set -uo pipefail

if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "error: Wine is not installed (Debian: apt-get install wine wine64)" >&2
  exit 1
fi

prefix=$(mktemp -d /tmp/quillmoss-wine-XXXXXX)
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
log=$prefix.log

# shellcheck disable=SC2317 # run by the trap
end_session() {
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  rm -rf "$prefix" "$log"
}
trap end_session EXIT
trap 'exit 130' INT TERM

started=$SECONDS
wineserver -p >"$log" 2>&1
if ! timeout 300 wine wineboot --init >>"$log" 2>&1 || [[ ! -d $prefix/drive_c/windows ]]; then
  echo "error: Wine could not set up a prefix in $prefix:" >&2
  cat "$log" >&2
  exit 1
fi
# Without a window manager, Wine's own management of its windows only adds waits.
if ! wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$log" 2>&1; then
  echo "error: Wine could not write its registry:" >&2
  cat "$log" >&2
  exit 1
fi
echo "wine-session: prefix $prefix ready in $((SECONDS - started)) s"

"$@"
