#!/usr/bin/env bash
# Runs a Windows program under Wine, for ctest: wine-run.sh PROGRAM.exe ARGS...
# (QUILLMOSS_WINE_LANGUAGE=en_US.UTF-8 makes its user's interface language English.)
# The Wine prefix must be prepared first (tests/windows/wine-session.sh makes a throwaway one
# and runs ctest inside it): without one, Wine would set up the user's own prefix on the way.
set -euo pipefail
if [[ -z ${WINEPREFIX:-} || ! -d ${WINEPREFIX}/drive_c/windows ]]; then
  echo "wine-run.sh: no prepared Wine prefix; run the tests through tests/windows/wine-session.sh" >&2
  exit 1
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d" LANG=C.UTF-8
# The user's interface language, from the locales the session made: Japanese, the game's own,
# unless QUILLMOSS_WINE_LANGUAGE names another of them (en_US.UTF-8).
if [[ -z ${QUILLMOSS_WINE_LOCALES:-} || ! -d $QUILLMOSS_WINE_LOCALES ]]; then
  echo "wine-run.sh: the session made no locales; run the tests through tests/windows/wine-session.sh" >&2
  exit 1
fi
# (Given through env: the shell itself would look for the locale where only Wine is told to.)
exec env -u LC_ALL -u LANGUAGE LOCPATH="$QUILLMOSS_WINE_LOCALES" \
  LC_MESSAGES="${QUILLMOSS_WINE_LANGUAGE:-ja_JP.UTF-8}" wine "$@"
