#!/usr/bin/env bash
# A short smoke run of the real i686 programs on a machine that runs no 32-bit code:
# qemu-user registered for i386 ELF through binfmt_misc runs Wine's 32-bit loader, slowly
# (minutes per program start), so this starts each program once and checks what it shows.
# Each scripts/smoke.d/*.sh is sourced with WINEPREFIX, VS_WINE_LOADER, DISPLAY and
# VS_WIN32_BUILD set; it returns non-zero on failure.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
cd "$VS_ROOT"

BINFMT=/proc/sys/fs/binfmt_misc
QEMU=/usr/bin/qemu-i386-static
skip() { echo "smoke: skipped: $*"; exit 0; }

[ -x "$QEMU" ] || skip "$QEMU is missing"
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
if [ ! -e "$BINFMT/qemu-i386" ]; then
  # i386 ELF executables (e_machine 3); F opens the interpreter now, so it works everywhere.
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$QEMU"':F' \
    > "$BINFMT/register" 2>/dev/null || skip "the kernel refused the qemu-i386 registration"
  registered_here=1
fi

export VS_WINE_ARCH=win32 VS_WINEPREFIX="$VS_ROOT/build/wineprefix-smoke-i686" VS_WINE_NO_WARM=1
export VS_WIN32_BUILD="$VS_ROOT/build/win32"
rm -rf "$VS_WINEPREFIX"
. scripts/wine-env.sh >/dev/null
cleanup() {
  vs_wine_down
  if [ $registered_here = 1 ]; then echo -1 > "$BINFMT/qemu-i386" 2>/dev/null || true; fi
}
trap cleanup EXIT

echo "smoke: making a 32-bit Wine prefix under qemu-user (this takes minutes)"
t0=$(date +%s)
vs_wine_up
echo "smoke: prefix ready after $(( $(date +%s) - t0 )) s"

fail=0
for s in scripts/smoke.d/*.sh; do
  [ -e "$s" ] || continue
  echo "smoke: $(basename "$s")"
  if ( . "$s" ); then echo "smoke: $(basename "$s"): passed"; else echo "smoke: $(basename "$s"): FAILED"; fail=1; fi
done
exit $fail
