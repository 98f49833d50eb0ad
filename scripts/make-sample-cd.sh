#!/usr/bin/env bash
# Makes a sample game CD folder with stand-in files of the names the wizard tests and copies
# (no real game file): make-sample-cd.sh FOLDER
set -euo pipefail
dir=${1:?usage: make-sample-cd.sh FOLDER}
mkdir -p "$dir"
for f in VALT.EXE HMIDET.386 HMIDRV.386 DOS4GW.EXE INSTALL.EXE VALT.SP HMISET.CFG; do
  # Distinct, recognisable contents of a few kilobytes each, so a copy can be compared.
  { printf 'Sample CD stand-in for %s\r\n' "$f"; for i in $(seq 1 200); do printf '%s line %04d\r\n' "$f" "$i"; done; } > "$dir/$f"
done
printf 'VAULT_SEEKER' > "$dir/VOLUME.ID"
echo "$dir"
