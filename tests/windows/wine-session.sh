#!/usr/bin/env bash
# Runs a command (ctest, say) with a Wine prefix of its own, made for it and removed after it:
#   tests/windows/wine-session.sh [--dpi DPI] COMMAND...
# --dpi sets the desktop's density in dots per inch (96 is 100 %, 192 is 200 %) before the
# session's desktop starts, as Windows has it from the player's sign-in; without it the desktop
# is at Wine's usual 96.
# Its user speaks Japanese, the game's own language, unless a test says otherwise (wine-run.sh).
# Nothing is asked of the user and nothing is fetched from the network: the .NET and HTML
# engines Wine would offer to download are switched off. Wine's services start once here, so
# that each program run later starts at once. Exits with the command's status, or 1 with the
# reason when Wine cannot start.
set -uo pipefail

dpi=
if [[ ${1:-} == --dpi ]]; then
  dpi=${2:-}
  [[ $dpi =~ ^[1-9][0-9]*$ ]] || {
    echo "error: --dpi wants a number of dots per inch, not '$dpi'" >&2
    exit 1
  }
  shift 2
fi

if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "error: Wine is not installed (Debian: apt-get install wine wine64)" >&2
  exit 1
fi

prefix=$(mktemp -d /tmp/quillmoss-wine-XXXXXX)
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all LANG=C.UTF-8
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
# What Wine itself says in the session: its server's messages (a client it drops for a protocol
# error, say) and its services'. A test that fails may show it (QUILLMOSS_WINE_LOG).
log=$prefix.log
export QUILLMOSS_WINE_LOG=$log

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
# The density: each program reads the system's as it starts, but Wine 10 takes the monitors' own
# (what a program aware of each monitor's density, as the game is, is told) once, when the
# session's desktop starts; so the session starts again with it.
if [[ -n $dpi ]]; then
  if ! wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >>"$log" 2>&1; then
    echo "error: Wine could not write its registry:" >&2
    cat "$log" >&2
    exit 1
  fi
  # The server writes the registry out as it ends.
  {
    wineserver -k
    wineserver -w
    wineserver -p
  } >>"$log" 2>&1
  if ! timeout 300 wine wineboot >>"$log" 2>&1; then
    echo "error: Wine could not start its session again at $dpi dpi:" >&2
    cat "$log" >&2
    exit 1
  fi
fi
# The user's interface language: Wine takes it from the locale of messages of each program it
# runs (LC_MESSAGES), which must exist, and a bare machine holds only C. The locales a test's
# user may speak are made here, for wine-run.sh: Japanese (the game's own language, which the
# frames of the Linux build in the C locale show) for every program unless a test asks for
# another through QUILLMOSS_WINE_LANGUAGE, and English.
export QUILLMOSS_WINE_LOCALES=$prefix/locales
mkdir -p "$QUILLMOSS_WINE_LOCALES"
for locale in ja_JP en_US; do
  if ! localedef -i "$locale" -f UTF-8 "$QUILLMOSS_WINE_LOCALES/$locale.UTF-8" >>"$log" 2>&1 &&
    [[ ! -f $QUILLMOSS_WINE_LOCALES/$locale.UTF-8/LC_MESSAGES/SYS_LC_MESSAGES ]]; then
    echo "error: could not make the locale $locale.UTF-8 (Debian: apt-get install locales):" >&2
    cat "$log" >&2
    exit 1
  fi
done
echo "wine-session: prefix $prefix ready in $((SECONDS - started)) s${dpi:+ at $dpi dpi}"

"$@"
status=$?
# A command that failed has the end of what Wine said meanwhile beside its own words, since the
# log goes with the session.
if ((status != 0)) && [[ -s $log ]]; then
  echo "wine-session: the command ended with status $status; the session's Wine log ends:" >&2
  tail -n 20 "$log" >&2
fi
exit "$status"
