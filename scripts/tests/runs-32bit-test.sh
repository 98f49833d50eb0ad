#!/usr/bin/env bash
# vs_runs_32bit against an emulator that this mount namespace cannot see: in a user namespace
# of its own, qemu-i386 is registered in a private binfmt_misc mounted at a folder of its
# own, so /proc/sys/fs/binfmt_misc shows no entry while every i386 program runs emulated.
# The answer must be no. With the private instance left empty, the answer must be whether
# an i386 program runs at all. Exits 77 (skipped) where the kernel allows neither, and
# without qemu-user-static, which fails the full run instead (testing/missing.sh).
set -uo pipefail
LIB=$(cd "$(dirname "$0")/.." && pwd)/lib.sh
QEMU=/usr/bin/qemu-i386-static
[ -x "$QEMU" ] || exec sh "$(dirname "$0")/../../testing/missing.sh" "$QEMU is missing (qemu-user-static)"
unshare --user --map-root-user --mount true 2>/dev/null || { echo "skipped: no user namespaces here"; exit 77; }

# In a new user namespace: mounts a private binfmt_misc at a temporary folder, registers
# qemu-i386 there when asked, and prints "<an i386 program ran> <vs_runs_32bit answered yes>".
probe() { # register: 0 or 1
  unshare --user --map-root-user --mount bash -s "$1" "$LIB" "$QEMU" <<'SH'
register=$1 lib=$2 qemu=$3
d=$(mktemp -d)
trap 'umount "$d" 2>/dev/null; rm -rf "$d"' EXIT
mount -t binfmt_misc binfmt_misc "$d/" 2>/dev/null || { echo skip; exit 0; }
if [ "$register" = 1 ]; then
  printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':F' \
    > "$d/register" 2>/dev/null || { echo skip; exit 0; }
fi
mkdir "$d.t"
printf 'global _start\n_start: mov eax,1\nxor ebx,ebx\nint 0x80\n' > "$d.t/t.asm"
ran=0
nasm -f elf32 -o "$d.t/t.o" "$d.t/t.asm" && ld -m elf_i386 -o "$d.t/t" "$d.t/t.o" && "$d.t/t" 2>/dev/null && ran=1
rm -rf "$d.t"
[ -e /proc/sys/fs/binfmt_misc/qemu-i386 ] && { echo "skip: binfmt_misc shows the entry here"; exit 0; }
. "$lib"
yes=0
vs_runs_32bit && yes=1
echo "$ran $yes"
SH
}

fail=0
read -r ran yes < <(probe 1)
case "$ran" in
  skip*) echo "skipped: no private binfmt_misc here"; exit 77 ;;
esac
if [ "$ran" != 1 ]; then
  echo "skipped: the registered emulator did not run an i386 program"; exit 77
fi
if [ "$yes" = 1 ]; then
  echo "FAILED: with qemu-i386 registered out of sight, vs_runs_32bit says the machine runs 32-bit programs"
  fail=1
else
  echo "ok: an emulator registered out of sight counts as no"
fi

read -r ran yes < <(probe 0)
if [ "$ran" != "$yes" ]; then
  echo "FAILED: with no emulator, an i386 program ran: $ran, vs_runs_32bit: $yes"
  fail=1
else
  echo "ok: with no emulator, vs_runs_32bit says $yes as the machine does"
fi
exit $fail
