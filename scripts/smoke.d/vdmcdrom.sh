# The real i686 VDMCDROM.DLL, loaded and called by its test program, the NTVDM.EXE stand-in
# of cdrom/driver/tests/dll: once with no CD-ROM drive, once with a folder mapped as E:.
# Two program starts under the emulator: Wine's mount manager takes its drives when it
# starts, and mapping one restarts the server, so no one program sees both.
exe=$(ls "$VS_WIN32_BUILD"/cdrom/driver/ntvdm-standin/NTVDM.[eE][xX][eE] 2>/dev/null | head -n 1)
[ -n "$exe" ] || { echo "NTVDM.EXE, the driver's test program, is not built"; return 1; }
timeout 600 "$VS_WINE_I686" "$exe" none || { echo "without a CD-ROM drive: failed ($?)"; return 1; }
cd_dir=$VS_ROOT/build/smoke-cd
mkdir -p "$cd_dir" && echo "VDMCDROM.DLL smoke disc" > "$cd_dir/README.TXT"
vs_map_cdrom e "$cd_dir" || return 1
rc=0
timeout 600 "$VS_WINE_I686" "$exe" E || rc=$?
# The steps after this one find the prefix without the drive, as they found it.
rm -f "$WINEPREFIX/dosdevices/e:"
"$VS_WINE_LOADER" reg delete 'HKLM\Software\Wine\Drives' /v e: /f >/dev/null 2>&1
vs_wine_restart
[ $rc = 0 ] || { echo "with a folder mapped as E:: failed ($rc)"; return 1; }
