#!/usr/bin/env bash
# Runs the copy benchmark under Wine: FileCopy against CopyFileA and against a plain loop of
# read, write and message pass per 64 KiB block, on a 64 MiB file; ExtractRcData against a
# plain write of one payload, without and with the extraction's 60 ms of pauses; in one process.
#   installer/payload/bench/run-bench.sh [CROSS_BUILD_DIR] [PAYLOAD] [ROUNDS]
# A benchmark, not a test: it prints the ratios and always exits 0 when it ran.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
. "$root/scripts/lib.sh"
vs_choose_wine_path >/dev/null
build=${1:-$VS_WIN_BUILD}
cmake --build "$build" --target payload_bench >/dev/null
. "$root/scripts/wine-env.sh" >/dev/null
vs_on_exit vs_wine_down
vs_wine_up
"$VS_WINE_LOADER" "$build/installer/payload/bench/payload_bench.exe" "" "${2:-CAT_VLD}" "${3:-3}"
