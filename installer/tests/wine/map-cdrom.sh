#!/usr/bin/env bash
# Test fixture: maps a generated folder as CD-ROM drive R: of the Wine prefix the tests run
# in, for the detection test. Usage: map-cdrom.sh FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=/dev/null
. "$root/scripts/wine-env.sh" >/dev/null
mkdir -p "$1"
echo "Vault Seeker test disc" > "$1/README.TXT"
vs_map_cdrom r "$1"
# Wine's mount manager reads the drive types when it starts, and the registry call above has
# started it already: restart this prefix's server so that the tests see R: as a CD-ROM.
"$VS_WINESERVER" -k >/dev/null 2>&1 || true
"$VS_WINESERVER" -w >/dev/null 2>&1 || true
"$VS_WINESERVER" -p >/dev/null 2>&1 || true
# Start Wine's own processes now, away from the test's output, which they would keep open.
"$VS_WINE_LOADER" reg query 'HKLM\Software\Wine\Drives' >/dev/null 2>&1 </dev/null || true
