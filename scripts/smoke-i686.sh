#!/usr/bin/env bash
# A short smoke run of the real i686 programs on a machine that runs no 32-bit code:
# qemu-user registered for i386 ELF through binfmt_misc runs Wine's 32-bit loader, slowly
# (about a minute per program start), so this starts each program once and checks what it
# shows. The prefix is a 64-bit one with its 32-bit side, as Windows XP x64 runs 32-bit
# programs: Wine's own services then run natively and only the 32-bit programs (and the
# 32-bit half of wineboot) are emulated, minutes instead of most of an hour.
# Each scripts/smoke.d/*.sh is sourced with WINEPREFIX, DISPLAY, VS_WIN32_BUILD,
# VS_WINE_I686 (the 32-bit loader, for the programs under test) and VS_WINE_LOADER (the
# native one, for Wine's own tools) set; it returns non-zero on failure.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
cd "$VS_ROOT"

BINFMT=/proc/sys/fs/binfmt_misc
QEMU=/usr/bin/qemu-i386-static
skip() { echo "smoke: skipped: $*"; exit 0; }
# A tool that is not there: skipped too, but failed in the full run, which installs them all.
missing() {
  sh "$VS_ROOT/testing/missing.sh" "$*" | sed 's/^/smoke: /'
  [ "${PIPESTATUS[0]}" = 77 ] && exit 0
  exit 1
}

[ -x "$QEMU" ] || missing "$QEMU is missing (qemu-user-static)"
# Where the kernel allows it, the run goes into a user namespace of its own with a private
# binfmt_misc instance, so the registration is seen by nothing else on the machine.
if [ -z "${VS_SMOKE_NS:-}" ] && unshare --user --map-root-user --mount true 2>/dev/null; then
  VS_SMOKE_NS=1 exec unshare --user --map-root-user --mount bash "$0" "$@"
fi
if [ "${VS_SMOKE_NS:-}" = 1 ]; then
  mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null || skip "no private binfmt_misc here"
  echo "smoke: qemu-i386 registered in a private binfmt_misc (user namespace)"
else
  [ "$(id -u)" -eq 0 ] || skip "registering qemu-i386 in binfmt_misc needs root"
  if [ ! -e "$BINFMT/register" ]; then
    mount binfmt_misc -t binfmt_misc "$BINFMT" 2>/dev/null || skip "binfmt_misc cannot be mounted here"
  fi
  echo "smoke: qemu-i386 registered in the machine's binfmt_misc for this run"
fi
registered_here=0
# Set before the registration: every way out, a skip included, takes the entry away again.
cleanup() {
  if declare -F vs_wine_down >/dev/null; then vs_wine_down; fi
  if [ $registered_here = 1 ]; then echo -1 > "$BINFMT/qemu-i386" 2>/dev/null || true; fi
}
vs_on_exit cleanup
if [ ! -e "$BINFMT/qemu-i386" ]; then
  # i386 ELF executables (e_machine 3); F opens the interpreter now, so it works everywhere.
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$QEMU"':F' \
    > "$BINFMT/register" 2>/dev/null || skip "the kernel refused the qemu-i386 registration"
  registered_here=1
fi

export VS_WINE_ARCH=win64 VS_WINEPREFIX="$VS_ROOT/build/wineprefix-smoke-i686"
export VS_WIN32_BUILD="$VS_ROOT/build/win32" VS_WINE_I686=/usr/lib/wine/wine
# The emulator has been seen to hang: no step may hold the run for ever.
export VS_WINEBOOT_TIMEOUT=${VS_WINEBOOT_TIMEOUT:-900}
rm -rf "$VS_WINEPREFIX"
. scripts/wine-env.sh >/dev/null
[ -x "$VS_WINE_I686" ] || missing "$VS_WINE_I686 (Wine's 32-bit loader) is missing (wine32:i386)"

echo "smoke: making a 64-bit Wine prefix with its 32-bit side under qemu-user (minutes)"
t0=$(date +%s)
vs_wine_up
case $? in
  0) ;;
  2) skip "the emulator did not finish making the prefix within $VS_WINEBOOT_TIMEOUT s (no program of ours ran)" ;;
  *) echo "smoke: FAILED: no Wine prefix"; exit 1 ;;
esac
[ -e "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] \
  || { echo "smoke: FAILED: the prefix has no 32-bit side (syswow64)"; exit 1; }
echo "smoke: prefix ready after $(( $(date +%s) - t0 )) s"

fail=0
for s in scripts/smoke.d/*.sh; do
  [ -e "$s" ] || continue
  echo "smoke: $(basename "$s")"
  t1=$(date +%s)
  if ( . "$s" ); then result=passed; else result=FAILED; fail=1; fi
  echo "smoke: $(basename "$s"): $result after $(( $(date +%s) - t1 )) s"
done
echo "smoke: done after $(( $(date +%s) - t0 )) s"
exit $fail
