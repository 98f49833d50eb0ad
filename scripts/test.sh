#!/usr/bin/env bash
# Builds both trees and runs every test: the native unit tests, the checks of the i686
# deliverables from their files, and the Wine tests (of the i686 programs where this machine
# runs 32-bit code, else of their x86_64 twins, plus a short emulated smoke run of the real
# i686 programs). VS_SKIP_SMOKE=1 leaves the emulated smoke run out.
#
# This is the full run: it installs every tool and sets everything up first, so here a test
# that would skip for a missing tool or set-up step fails instead (VS_FULL_RUN=1); only what
# the machine cannot do is skipped. The end of the run lists every test and case skipped.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$VS_ROOT"
bash scripts/setup.sh
export VS_FULL_RUN=1

fail=0
mkdir -p build/artifacts
rm -f build/artifacts/smoke.log
step() { echo; echo "=== $*"; }
# ctest, keeping in TREE/ctest-results.xml each test's status and whole output, from which
# the skipped tests and cases are listed at the end.
vs_ctest() { # TREE [CTEST-ARGS...]
  local tree=$1; shift
  rm -f "$tree/ctest-results.xml"
  ctest --test-dir "$tree" --output-on-failure --output-junit ctest-results.xml \
    --test-output-size-passed 50000000 "$@"
}

step "native build and unit tests"
vs_configure build/host
vs_build build/host
vs_ctest build/host -j "$VS_JOBS" --timeout 300 || fail=1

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
vs_ctest "$VS_WIN_BUILD" --timeout 600 || fail=1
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
    # Bounded as a whole, so that a hung emulator cannot hold the run past its time. Its
    # output is kept for the list of skips (tee -i: Ctrl-C leaves the copy to the end).
    limit=${VS_SMOKE_TIMEOUT:-2400} rc=0
    timeout --kill-after=60 "$limit" bash scripts/smoke-i686.sh 2>&1 | tee -i build/artifacts/smoke.log || rc=$?
    [ $rc = 124 ] && echo "smoke: FAILED: did not end within $limit s"
    [ $rc = 0 ] || fail=1
  fi
fi

step "skipped tests and cases (what this machine cannot do)"
{
  python3 scripts/list-skips.py "host=build/host/ctest-results.xml" "$VS_WINE_ARCH=$VS_WIN_BUILD/ctest-results.xml"
  if [ -f build/artifacts/smoke.log ]; then sed -n 's/^smoke: skipped: /  smoke run: /p' build/artifacts/smoke.log; fi
} > build/artifacts/skipped.txt || fail=1
if [ -s build/artifacts/skipped.txt ]; then cat build/artifacts/skipped.txt; else echo "  none"; fi

echo
if [ $fail -ne 0 ]; then echo "test.sh: FAILED"; exit 1; fi
echo "test.sh: all passed"
