# The real i686 VS1SETUP.EXE comes up with its window caption (read from the X window).
exe=$(ls "$VS_WIN32_BUILD"/installer/VS1SETUP.[eE][xX][eE] 2>/dev/null | head -n 1)
[ -n "$exe" ] || { echo "VS1SETUP.EXE is not built"; return 1; }
caption="Vault Seeker Deluxe Setup v1.06 (build 1.0.6.92)"
"$VS_WINE_I686" "$exe" >/dev/null 2>&1 &
pid=$!
found=0
for _ in $(seq 1 240); do
  if xdotool search --name "^${caption//(/\\(}" >/dev/null 2>&1 \
     || xwininfo -root -tree 2>/dev/null | grep -qF "\"$caption\""; then
    found=1; break
  fi
  sleep 1
done
mkdir -p "$VS_ROOT/build/artifacts"
import -display "$DISPLAY" -window root "$VS_ROOT/build/artifacts/smoke-i686-wizard.png" 2>/dev/null || true
kill $pid 2>/dev/null; wait $pid 2>/dev/null
if [ $found = 1 ]; then echo "window \"$caption\" is up"; return 0; fi
echo "no window \"$caption\" within 240 s"; xwininfo -root -tree 2>/dev/null | grep -F '"' | head -n 10
return 1
