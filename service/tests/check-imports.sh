#!/usr/bin/env bash
# check-imports.sh OBJDUMP PROGRAM: every DLL the program imports must be one that Windows 2000
# and XP load from the system folder whatever the program's own folder holds (a KnownDLL), so
# no file placed beside the service program is loaded into its LocalSystem process.
set -euo pipefail
objdump=$1 program=$2
allowed=" kernel32.dll advapi32.dll user32.dll msvcrt.dll "
dlls=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
[ -n "$dlls" ] || { echo "no import table found in $program"; exit 1; }
bad=0
for d in $dlls; do
  if [[ "$allowed" != *" $d "* ]]; then echo "imports $d, which is not a DLL of the system folder"; bad=1; fi
done
echo "imports:" $dlls
exit $bad
