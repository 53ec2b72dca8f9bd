#!/usr/bin/env bash
# The Windows program needs no DLL beyond those every Windows 10 and 11 has: each DLL it
# imports must be one of the system's own, named below.
#   imports_test.sh OBJDUMP PROGRAM.exe
set -uo pipefail
objdump=$1 program=$2
readonly kSystemDlls=(advapi32.dll comctl32.dll comdlg32.dll dwmapi.dll gdi32.dll kernel32.dll
  msvcrt.dll ole32.dll oleaut32.dll shcore.dll shell32.dll user32.dll windowscodecs.dll winmm.dll)

imports=$("$objdump" -p "$program" 2>&1) || { echo "FAIL: $objdump cannot read $program: $imports" >&2; exit 1; }
dlls=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$imports" | tr '[:upper:]' '[:lower:]')
[[ -n $dlls ]] || { echo "FAIL: $program imports no DLL at all: not a program objdump understood" >&2; exit 1; }
status=0
for dll in $dlls; do
  if [[ " ${kSystemDlls[*]} " != *" $dll "* ]]; then
    echo "FAIL: $program needs $dll, which Windows does not have" >&2
    status=1
  fi
done
((status == 0)) && echo "PASSED: $program imports only $(echo $dlls)"
exit $status
