#!/usr/bin/env bash
# Runs a Windows program under Wine, for ctest: wine-run.sh PROGRAM.exe ARGS...
# The Wine prefix must be prepared first (tests/windows/wine-session.sh makes a throwaway one
# and runs ctest inside it): without one, Wine would set up the user's own prefix on the way.
set -euo pipefail
if [[ -z ${WINEPREFIX:-} || ! -d ${WINEPREFIX}/drive_c/windows ]]; then
  echo "wine-run.sh: no prepared Wine prefix; run the tests through tests/windows/wine-session.sh" >&2
  exit 1
fi
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d" LANG=C.UTF-8
exec wine "$@"
