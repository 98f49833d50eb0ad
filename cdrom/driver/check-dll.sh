#!/bin/sh
# Checks VDMCDROM.DLL from its file: a 32-bit DLL named vdmcdrom.dll in its export table,
# exporting VDDDispatch @1, VDDInitialize @2 (also the entry point) and VDDRegisterInit @3,
# importing from NTVDM.EXE by the plain names NTVDM exports, and carrying its version block.
# Usage: check-dll.sh VDMCDROM.DLL
set -u
dll=$1
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
out=$($objdump -p "$dll") || { echo "check-dll: cannot read $dll"; exit 1; }
status=0
fail() { echo "check-dll: FAILED: $*"; status=1; }
has() { printf '%s\n' "$out" | grep -Eq "$1"; }

has '^architecture: i386' || printf '%s\n' "$out" | grep -q 'file format pei-i386' || fail "not i386"
has 'Characteristics .*' && has '^[[:space:]]*DLL$' || fail "not a DLL"
has '^Name[[:space:]]+[0-9a-f]+ vdmcdrom\.dll$' || fail "export module name is not vdmcdrom.dll"

# The export table: "[   1] VDDInitialize" in the name table (ordinal = index + base 1) and
# "[   1] +base[   2] 14c0 Export RVA" in the address table.
exports=$(printf '%s\n' "$out" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
          sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \([A-Za-z_@0-9]*\)$/\1 \2/p' |
          while read -r i name; do echo "$((i + 1)) $name"; done | sort -n | tr '\n' ' ')
[ "$exports" = "1 VDDDispatch 2 VDDInitialize 3 VDDRegisterInit " ] || fail "exports are '$exports'"

# The entry point is VDDInitialize's address.
entry=$(printf '%s\n' "$out" | sed -n 's/^AddressOfEntryPoint[[:space:]]*\([0-9a-fA-F]*\)$/\1/p')
init=$(printf '%s\n' "$out" | sed -n 's/^[[:space:]]*\[ *[0-9]*\] +base\[ *2\] \([0-9a-fA-F]*\) Export RVA$/\1/p')
if [ -z "$entry" ] || [ -z "$init" ]; then
  fail "entry point or export address not found"
elif [ "$(printf '%d' 0x$entry)" != "$(printf '%d' 0x$init)" ]; then
  fail "entry point $entry is not VDDInitialize ($init)"
fi

# NTVDM imports: plain names only.
ntvdm=$(printf '%s\n' "$out" | sed -n '/DLL Name: NTVDM.EXE/,/^$/p')
[ -n "$ntvdm" ] || fail "no imports from NTVDM.EXE"
for name in getAX getBX getCX getDX getSI getDI getES getSS getSP getMSW getCF \
            setAX setBX setCX setDX setCF MGetVdmPointer VDDInstallUserHook; do
  printf '%s\n' "$ntvdm" | grep -Eq "[[:space:]]$name$" || fail "does not import $name from NTVDM.EXE"
done
printf '%s\n' "$ntvdm" | grep -q '@' && fail "NTVDM.EXE imports carry a decoration"
for d in $(printf '%s\n' "$out" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
  case $(printf '%s' "$d" | tr 'A-Z' 'a-z') in
    ntvdm.exe|kernel32.dll|msvcrt.dll) ;;
    *) fail "imports $d" ;;
  esac
done

# The version block's strings (UTF-16 in the resource section).
texts=$(strings -el "$dll" 2>/dev/null)
for s in "CD-ROM extension for DOS boxes under Windows NT/2K/XP" "1, 0, 0, 5" "vdmcdrom.dll" \
         "Kovi's CD-ROM extension" "040904B0" "InternalName" "CompanyName" "LegalCopyright"; do
  printf '%s\n' "$texts" | grep -qF "$s" || fail "version block lacks '$s'"
done

[ $status = 0 ] && echo "check-dll: $dll: ok"
exit $status
