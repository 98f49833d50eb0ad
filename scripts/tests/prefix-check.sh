#!/usr/bin/env bash
# A Wine prefix made by the scripts keeps what Windows programs write inside itself: no
# link of it leads out of the prefix, except the drive letters of dosdevices (Z: is the
# root folder on purpose, D: the sample CD), and the user's desktop is a folder of its own.
# Its user hive holds Windows' classic colours.
# prefix-check.sh [PREFIX]   (default: $WINEPREFIX, as the test run exports it)
set -uo pipefail
prefix=${1:-${WINEPREFIX:-}}
[ -n "$prefix" ] && [ -f "$prefix/user.reg" ] || { echo "FAILED: no Wine prefix at '${prefix}'"; exit 1; }
root=$(realpath "$prefix")
fail=0
while IFS= read -r -d '' link; do
  target=$(realpath -m "$link")
  case "$target/" in
    "$root"/*) ;;
    *) echo "FAILED: ${link#$root/} leads out of the prefix, to $target"; fail=1 ;;
  esac
done < <(find "$root" -path "$root/dosdevices" -prune -o -type l -print0)
n=0
for desk in "$root"/drive_c/users/*/Desktop; do
  [ -e "$desk" ] || continue
  n=$((n + 1))
  [ -d "$desk" ] && [ ! -L "$desk" ] || { echo "FAILED: ${desk#$root/} is no folder of the prefix"; fail=1; }
done
[ $n -gt 0 ] || { echo "FAILED: the prefix has no user's Desktop"; fail=1; }
python3 "$(dirname "$0")/../classic-colours.py" check "$root/user.reg" ||
  { echo "FAILED: the prefix's user hive lacks Windows' classic colours"; fail=1; }
[ $fail = 0 ] && echo "ok: nothing in $root leads out of it"
exit $fail
