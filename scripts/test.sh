#!/usr/bin/env bash
# Builds both trees and runs every test: the native unit tests, the checks of the i686
# deliverables from their files, and the Wine tests (of the i686 programs where this machine
# runs 32-bit code, else of their x86_64 twins, plus a short emulated smoke run of the real
# i686 programs). VS_SKIP_SMOKE=1 leaves the emulated smoke run out.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$VS_ROOT"
bash scripts/setup.sh

fail=0
step() { echo; echo "=== $*"; }

step "native build and unit tests"
vs_configure build/host
vs_build build/host
ctest --test-dir build/host -j "$VS_JOBS" --output-on-failure --timeout 300 || fail=1

step "i686 cross build of the deliverables"
vs_configure build/win32 toolchain-mingw-i686.cmake
vs_build build/win32
python3 scripts/check-pe.py build/win32 || fail=1
python3 installer/payload/check-payloads.py build/win32/installer/VS1SETUP.exe build/win32/installer/payload/payloads.tsv installer/payload/catalogue.tsv --all || fail=1

vs_choose_wine_path
if [ "$VS_WINE_ARCH" = win64 ]; then
  step "x86_64 twin build"
  vs_configure build/win64 toolchain-mingw-x86_64.cmake
  vs_build build/win64
fi

step "Wine tests ($VS_WINE_ARCH, programs of ${VS_WIN_BUILD#$VS_ROOT/})"
rm -rf "build/wineprefix-$VS_WINE_ARCH"   # a fresh prefix for every run
. scripts/wine-env.sh >/dev/null
# Set before the first Wine step: a run that stops while the prefix is made (a failure,
# Ctrl-C, a kill) ends the Xvfb and the server it started too.
vs_on_exit vs_wine_down
vs_wine_up
# The sample game CD, mapped as CD-ROM drive D: for the tests that need one.
export VS_SAMPLE_CD; VS_SAMPLE_CD=$(bash scripts/make-sample-cd.sh "$VS_ROOT/build/sample-cd")
vs_map_cdrom d "$VS_SAMPLE_CD"
rm -f build/artifacts/labels-needing-room.txt
ctest --test-dir "$VS_WIN_BUILD" --output-on-failure --timeout 600 || fail=1
if [ -s build/artifacts/labels-needing-room.txt ]; then
  echo "Fixed-size labels whose text needs more room than their box (not a failure):"
  sed 's/\r$//; s/^/  /' build/artifacts/labels-needing-room.txt
fi
vs_wine_down
trap - EXIT INT

if [ "$VS_WINE_ARCH" = win64 ]; then
  if [ "${VS_SKIP_SMOKE:-0}" = 1 ]; then
    step "emulated i686 smoke run: skipped (VS_SKIP_SMOKE=1)"
  else
    step "emulated i686 smoke run (qemu-user, the real 32-bit programs)"
    # Bounded as a whole, so that a hung emulator cannot hold the run past its time.
    limit=${VS_SMOKE_TIMEOUT:-2400} rc=0
    timeout --kill-after=60 "$limit" bash scripts/smoke-i686.sh || rc=$?
    [ $rc = 124 ] && echo "smoke: FAILED: did not end within $limit s"
    [ $rc = 0 ] || fail=1
  fi
fi

echo
if [ $fail -ne 0 ]; then echo "test.sh: FAILED"; exit 1; fi
echo "test.sh: all passed"
