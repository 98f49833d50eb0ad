#!/usr/bin/env bash
# Test fixture: maps a generated folder as CD-ROM drive R: of the Wine prefix the tests run
# in, for the detection test. Usage: map-cdrom.sh FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=/dev/null
. "$root/scripts/wine-env.sh" >/dev/null
mkdir -p "$1"
echo "Vault Seeker test disc" > "$1/README.TXT"
# It restarts the prefix's server and Wine's own processes (away from the tests' output, which
# they would keep open), and fails unless the tests will see R: as a CD-ROM.
vs_map_cdrom r "$1"
