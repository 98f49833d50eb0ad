#!/bin/sh
# Builds the volume fuzz target with clang and libFuzzer and runs it for a bounded time.
# Usage: run_fuzz.sh WORK_DIR [SECONDS]   (VS_FUZZ_SECONDS, when set, wins)
# Exit 77 (skipped) when clang++ with libFuzzer is not there. A crash leaves its input in
# WORK_DIR/artifacts; keep it in cdrom/fuzz/regressions/, where the unit tests replay it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$1
seconds=${VS_FUZZ_SECONDS:-${2:-60}}
clangxx=${CLANGXX:-clang++}

if ! command -v "$clangxx" >/dev/null 2>&1; then
    echo "run_fuzz: $clangxx not found: fuzzing skipped"
    exit 77
fi
mkdir -p "$work/corpus" "$work/artifacts" "$work/seeds"
inc="-I$root/cdrom/driver -I$root/cdrom/driver/tests -I$root/platform -I$here"
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        "$clangxx" -x c++ -fsanitize=fuzzer -o "$work/probe" - >/dev/null 2>&1; then
    echo "run_fuzz: $clangxx cannot link libFuzzer: fuzzing skipped"
    exit 77
fi

"$clangxx" -std=c++20 -O1 -g -o "$work/make_seeds" "$here/make_seeds.cpp"
"$work/make_seeds" "$work/seeds"
"$clangxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined $inc \
    -o "$work/volume_fuzz" \
    "$here/volume_fuzz.cpp" "$here/image_drive.cpp" "$here/volume_fixture_alone.cpp" \
    "$root/cdrom/driver/volume.cpp" "$root/platform/ntvdm/host/vdm_host.cpp"

# New inputs go to the first folder; the seeds and the kept cases are read only.
"$work/volume_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$work/seeds" "$here/regressions"
