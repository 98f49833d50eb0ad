#!/usr/bin/env bash
# Installs every package the two builds and their tests need on a Debian machine.
# Idempotent: quiet and quick when everything is already there.
set -euo pipefail

# clang links -fsanitize=fuzzer only with its runtime, libclang-rt-dev, which it merely
# recommends (and recommendations are not installed here).
PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-dev python3 googletest
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
  nasm libunicorn-dev xorriso
  wine wine64 wine32:i386 fonts-wine xvfb x11-utils xdotool imagemagick
  qemu-user-static liblnk-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
