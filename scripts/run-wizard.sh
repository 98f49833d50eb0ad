#!/usr/bin/env bash
# Builds the wizard and starts it under Wine, in the project's own Wine prefix, with a
# generated sample CD folder mapped as CD-ROM drive D:. Where this machine runs no 32-bit
# program it starts the x86_64 twin of VS1SETUP.EXE (built from the same sources) and says so.
# Without a DISPLAY it runs under Xvfb and saves a screenshot after a few seconds. Wine's
# server and the Xvfb end with the wizard.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
cd "$VS_ROOT"
bash scripts/setup.sh
vs_choose_wine_path
if [ "$VS_WINE_ARCH" = win64 ]; then
  vs_configure build/win64 toolchain-mingw-x86_64.cmake
else
  vs_configure build/win32 toolchain-mingw-i686.cmake
fi
cmake --build "$VS_WIN_BUILD" -j "$VS_JOBS" --target VS1SETUP
exe=$(ls "$VS_WIN_BUILD"/installer/VS1SETUP.[eE][xX][eE] | head -n 1)

export VS_WINEPREFIX=${VS_WINEPREFIX:-$VS_ROOT/build/wineprefix-demo-$VS_WINE_ARCH}
had_display=${DISPLAY:-}
. scripts/wine-env.sh >/dev/null
# When the wizard closes, on Ctrl-C or a failure: the prefix's server ends (and with it the
# wizard, if it still runs, and Wine's own services), and so does the Xvfb started here.
unset VS_XVFB_PID
vs_on_exit vs_wine_down
[ -n "$had_display" ] || vs_start_xvfb
vs_make_prefix
cd_dir=$(bash scripts/make-sample-cd.sh "$VS_ROOT/build/sample-cd")
vs_map_cdrom d "$cd_dir"
echo "wizard: starting $(basename "$exe") (${VS_WINE_ARCH}) with the sample CD as D: ($cd_dir)"
# Started in the background and waited for, so that Ctrl-C reaches this script at once (Wine
# takes it itself and goes on).
"$VS_WINE_LOADER" "$exe" &
wizard=$!
if [ -z "$had_display" ]; then
  sleep 8
  mkdir -p build/artifacts
  import -display "$DISPLAY" -window root build/artifacts/wizard.png
  echo "wizard: no DISPLAY here: it runs under Xvfb $DISPLAY; screenshot in build/artifacts/wizard.png"
  echo "wizard: press Ctrl-C to end it"
fi
wait $wizard
