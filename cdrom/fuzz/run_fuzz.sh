#!/bin/sh
# Builds one of the driver's fuzz targets with clang and libFuzzer and runs it for a bounded time.
# Usage: run_fuzz.sh WORK_DIR [SECONDS] [TARGET]
#   TARGET  volume (the default): the descriptor scan and the directory walk;
#           driver: every entry point of the driver (driver_fuzz_input.h)
#   VS_FUZZ_SECONDS, when set, is the time the two targets share, and each runs half of it.
# Exit 77 (skipped) when clang++ with libFuzzer is not there, 1 in the full run (VS_FULL_RUN=1:
# scripts/test.sh installs clang and libFuzzer's runtime first). A crash leaves its input in
# WORK_DIR/artifacts; keep it in cdrom/fuzz/regressions/ (volume) or
# cdrom/fuzz/driver-regressions/ (driver), where the unit tests replay it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$1
seconds=${2:-60}
target=${3:-volume}
if [ -n "${VS_FUZZ_SECONDS:-}" ]; then seconds=$((VS_FUZZ_SECONDS / 2)); fi
clangxx=${CLANGXX:-clang++}

if ! command -v "$clangxx" >/dev/null 2>&1; then
    exec sh "$root/testing/missing.sh" "run_fuzz: $clangxx not found (clang): no fuzzing"
fi
mkdir -p "$work/corpus" "$work/artifacts" "$work/seeds"
inc="-I$root/cdrom/driver -I$root/platform -I$here"
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        "$clangxx" -x c++ -fsanitize=fuzzer -o "$work/probe" - >/dev/null 2>&1; then
    exec sh "$root/testing/missing.sh" "run_fuzz: $clangxx cannot link libFuzzer (libclang-rt-dev): no fuzzing"
fi

flags="-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined"
case $target in
  volume)
    "$clangxx" -std=c++20 -O1 -g -o "$work/make_seeds" "$here/make_seeds.cpp"
    sources="$here/volume_fuzz.cpp $here/image_drive.cpp $here/volume_fixture_alone.cpp
             $root/cdrom/driver/volume.cpp $root/platform/ntvdm/host/vdm_host.cpp"
    kept=$here/regressions ;;
  driver)
    "$clangxx" -std=c++20 -O1 -g -o "$work/make_seeds" "$here/make_driver_seeds.cpp"
    sources="$here/driver_fuzz.cpp $(ls "$root"/cdrom/driver/*.cpp | grep -v '/dllmain\.cpp$')
             $root/platform/os/host/cdio_fake.cpp $root/platform/ntvdm/host/vdm_host.cpp"
    kept=$here/driver-regressions
    export VDMCDROM_FUZZ_IMAGE="$work/disc.iso" ;;
  *) echo "run_fuzz: unknown target $target"; exit 2 ;;
esac
"$work/make_seeds" "$work/seeds"
# shellcheck disable=SC2086
"$clangxx" $flags $inc -o "$work/${target}_fuzz" $sources

# New inputs go to the first folder; the seeds and the kept cases are read only.
"$work/${target}_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "$work/seeds" "$kept"
