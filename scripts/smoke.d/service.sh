# The real i686 VSDSSVCS.EXE registers its service with the quoted program path and removes it
# again (two program starts under the emulator, install and uninstall; Wine's reg runs natively).
exe=$(ls "$VS_WIN32_BUILD"/service/VSDSSVCS.[eE][xX][eE] 2>/dev/null | head -n 1)
[ -n "$exe" ] || { echo "VSDSSVCS.EXE is not built"; return 1; }
key='HKLM\System\CurrentControlSet\Services\VsdsHelper'
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
win_exe="Z:${exe//\//\\}"   # Wine's drive Z: is the root folder
# Any box (an install error shows one even with -silent) would wait for a click: give up after 10 min.
timeout 600 "$VS_WINE_I686" "$exe" -install -silent || { echo "-install -silent failed ($?)"; return 1; }
image=$(timeout 600 "$VS_WINE_LOADER" reg query "$key" /v ImagePath 2>/dev/null | tr -d '\r' \
        | sed -n 's/^ *ImagePath *REG_[A-Z_]* *//p')
timeout 600 "$VS_WINE_I686" "$exe" -uninstall -silent || { echo "-uninstall -silent failed ($?)"; return 1; }
left=$(timeout 600 "$VS_WINE_LOADER" reg query "$key" 2>/dev/null | grep -c ImagePath)
[ "$image" = "\"$win_exe\"" ] || { echo "ImagePath is [$image], not [\"$win_exe\"]"; return 1; }
[ "$left" = 0 ] || { echo "the service is still registered after -uninstall -silent"; return 1; }
echo "installed with ImagePath $image, removed again"
