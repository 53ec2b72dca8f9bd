#!/usr/bin/env bash
# The program a player runs carries none of what the kit keeps for tests and tools: no symbol of
# the headless kit's (kit::headless), none of its test seams (kit::seam) and no step made to fail
# (...FailingAt), run by ctest:
#   program_symbols_test.sh NM PROGRAM
# NM lists the program's symbols (the system's own nm for a cross-built one). Prints each such
# symbol and exits 1 when there is one, or when the program's own symbols cannot be seen at all.
set -uo pipefail
nm_tool=$1
program=$2

symbols=$("$nm_tool" -C "$program") || { echo "FAIL: $nm_tool could not read $program" && exit 1; }
# The check must see the kit's own symbols, or it proves nothing (a stripped program).
grep -q 'kit::Start()' <<<"$symbols" || { echo "FAIL: no symbol of the kit in $program" && exit 1; }
found=$(grep -E 'kit::(headless|seam)::|FailingAt\(' <<<"$symbols")
if [[ -n $found ]]; then
  echo "FAIL: $program carries what the kit keeps for tests:"
  echo "$found"
  exit 1
fi
exit 0
