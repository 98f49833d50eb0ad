#!/bin/sh
# Benchmark of MSCDEX function 08h: 1, 16 and 256 sectors per call through the driver's
# real code (native build, fake CD device on an image file) against plain reads of the same
# sectors from the file, in one run. Prints sectors per second and the ratio.
# Usage: bench-08h.sh [IMAGE] [SECONDS_PER_RUN]   (default: a 64 MiB image of random bytes)
set -eu
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${VS_BENCH_BUILD:-$root/build/bench-host}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVS_PARTS="platform;cdrom" >/dev/null
cmake --build "$build" --target vdmcdrom_bench -j4 >/dev/null
image=${1:-}
if [ -z "$image" ]; then
  image=$build/bench.iso
  [ -f "$image" ] || head -c $((64 * 1024 * 1024)) /dev/urandom > "$image"
fi
"$build/cdrom/driver/bench/vdmcdrom_bench" "$image" "${2:-1}"
