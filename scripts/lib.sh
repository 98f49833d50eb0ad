# Shared shell functions of the build and test scripts. Source it; it changes nothing by itself.

VS_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
VS_JOBS=$(nproc 2>/dev/null || echo 2)

# True when this machine runs 32-bit x86 Linux programs natively. An emulator registered in
# binfmt_misc counts as no: it runs them, but far too slowly for a test suite. The entry is
# seen only where binfmt_misc is mounted, and it may be registered where it is not, so the
# tiny program also names the machine it runs on: natively the kernel's own (x86_64 on a
# 64-bit kernel), under qemu-user the emulated one (i686).
vs_runs_32bit() {
  if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then return 1; fi
  local d; d=$(mktemp -d)
  # uname(2) into a buffer, then write(2) of its machine field (the fifth of six 65-byte fields).
  cat > "$d/t.asm" <<'ASM'
global _start
section .bss
uts: resb 390
section .text
_start:
  mov eax, 122
  mov ebx, uts
  int 0x80
  mov eax, 4
  mov ebx, 1
  mov ecx, uts + 260
  mov edx, 65
  int 0x80
  mov eax, 1
  xor ebx, ebx
  int 0x80
ASM
  local machine=""
  if nasm -f elf32 -o "$d/t.o" "$d/t.asm" 2>/dev/null && ld -m elf_i386 -o "$d/t" "$d/t.o" 2>/dev/null; then
    machine=$("$d/t" 2>/dev/null | tr '\000' '\n' | head -n 1) || machine=""
  fi
  rm -rf "$d"
  [ -n "$machine" ] && [ "$machine" = "$(uname -m)" ]
}

# Decides once which Windows programs the Wine tests run, and exports the choice:
#   VS_WINE_ARCH  win32 (the i686 programs) or win64 (their x86_64 twins)
#   VS_WIN_BUILD  the cross build folder whose programs the Wine tests use
# VS_FORCE_TWIN=1 takes the twin path on a machine that runs 32-bit code too.
vs_choose_wine_path() {
  if [ -n "${VS_WINE_ARCH:-}" ]; then
    export VS_WIN_BUILD=${VS_WIN_BUILD:-$VS_ROOT/build/$VS_WINE_ARCH}
    return 0
  fi
  if [ "${VS_FORCE_TWIN:-0}" != 1 ] && vs_runs_32bit; then
    export VS_WINE_ARCH=win32 VS_WIN_BUILD="$VS_ROOT/build/win32"
    echo "wine: this machine runs 32-bit programs: the Wine tests use the i686 programs"
  else
    export VS_WINE_ARCH=win64 VS_WIN_BUILD="$VS_ROOT/build/win64"
    if [ "${VS_FORCE_TWIN:-0}" = 1 ]; then
      echo "wine: VS_FORCE_TWIN=1: the Wine tests use the x86_64 twins under wine64"
    else
      echo "wine: this machine runs no 32-bit program: the Wine tests use the x86_64 twins under wine64"
    fi
  fi
}

# Makes CMD the script's clean-up, run however the script ends: at its end, on an error under
# set -e, on a kill (TERM, HUP) and on Ctrl-C. Wine and ctest take Ctrl-C themselves and
# return, which would let the script go on: INT ends it once the step it hit is back. The
# children still running then (a ctest whose script alone was killed) are ended first.
vs_on_exit() { # CMD
  trap "vs_end_children; $1" EXIT
  trap 'exit 130' INT
}

vs_end_children() {
  pkill -TERM -P $$ 2>/dev/null || true
}

vs_configure() { # build-dir [toolchain]
  local dir=$1 tc=${2:-}
  local args=(-S "$VS_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  [ -n "$tc" ] && args+=(-DCMAKE_TOOLCHAIN_FILE="$VS_ROOT/cmake/$tc")
  [ -n "${VS_PAYLOAD_DIR:-}" ] && args+=(-DVS_PAYLOAD_DIR="$VS_PAYLOAD_DIR")
  cmake "${args[@]}" >/dev/null
}

vs_build() { # build-dir
  cmake --build "$1" -j "$VS_JOBS"
}
