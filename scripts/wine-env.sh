# Source it: makes (once per run) a fresh Wine prefix of the project's own, set to Windows XP,
# starts one Xvfb display and one persistent wineserver for the whole test run, and exports
# what scripts/wine-run needs. It never touches the user's own prefix.
# shellcheck source=lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
vs_choose_wine_path

export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer, no menu entries, and no debugger for a program that crashes
# (a test then fails at once instead of waiting on a crash dialog).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export WINEPREFIX=${VS_WINEPREFIX:-$VS_ROOT/build/wineprefix-$VS_WINE_ARCH}
export WINEARCH=$VS_WINE_ARCH
if [ "$VS_WINE_ARCH" = win64 ]; then
  export VS_WINE_LOADER=/usr/lib/wine/wine64
else
  export VS_WINE_LOADER=/usr/lib/wine/wine
fi
export VS_WINESERVER=/usr/lib/wine/wineserver64
[ -x "$VS_WINESERVER" ] || VS_WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
# The loaders start this server too (the native 64-bit one also serves 32-bit programs, so
# an emulated 32-bit loader never has to start an emulated server).
export WINESERVER=$VS_WINESERVER

vs_start_xvfb() {
  if [ -n "${VS_XVFB_PID:-}" ] && kill -0 "$VS_XVFB_PID" 2>/dev/null; then return 0; fi
  local n
  for n in $(seq 91 120); do
    [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    VS_XVFB_PID=$!
    sleep 0.5
    if kill -0 "$VS_XVFB_PID" 2>/dev/null; then
      export DISPLAY=:$n VS_XVFB_PID
      return 0
    fi
  done
  echo "wine: could not start Xvfb" >&2
  return 1
}

# Makes the prefix unless it is ready, under a lock beside it: the Wine tests of one ctest
# run start in parallel, and each of them comes here first.
vs_make_prefix() {
  mkdir -p "$(dirname "$WINEPREFIX")"
  local rc=0
  { flock 9 && vs_make_prefix_now; } 9>"$WINEPREFIX.lock" || rc=$?
  return $rc
}

vs_make_prefix_now() {
  if [ -f "$WINEPREFIX/.vs-ready" ]; then
    # A prefix kept from a run before these were made here (the demo's) gets them now.
    vs_prefix_own_folders
    vs_prefix_fonts 2>/dev/null
    vs_prefix_mend_colours
    return 0
  fi
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  echo "wine: making a fresh prefix in $WINEPREFIX ($VS_WINE_ARCH, Windows XP)"
  # wineboot has been seen to end now and then without making the prefix, and to hang: one
  # more try, then its own words. VS_WINEBOOT_TIMEOUT (seconds, 300 by default, 0 for none) bounds each try;
  # a try that runs out ends the function with 2. The programs of Wine do not inherit the
  # lock (fd 9): a server that outlived this function would hold it.
  local try log="$WINEPREFIX.boot.log" limit=${VS_WINEBOOT_TIMEOUT:-300}
  for try in 1 2; do
    local rc=0
    # --foreground: the try stays in the script's process group, so Ctrl-C reaches it.
    timeout --foreground "$limit" "$VS_WINE_LOADER" wineboot -i >"$log" 2>&1 </dev/null 9>&- || rc=$?
    [ $rc = 124 ] || { rc=0; timeout --foreground "$limit" "$VS_WINESERVER" -w 9>&- || rc=$?; }
    if [ $rc = 124 ]; then
      echo "wine: wineboot did not end within $limit s" >&2
      "$VS_WINESERVER" -k >/dev/null 2>&1 9>&- || true
      return 2
    fi
    [ -f "$WINEPREFIX/user.reg" ] && break
    echo "wine: wineboot made no prefix (try $try)" >&2
    "$VS_WINESERVER" -k >/dev/null 2>&1 9>&- || true
    rm -rf "$WINEPREFIX" && mkdir -p "$WINEPREFIX"
  done
  if [ ! -f "$WINEPREFIX/user.reg" ]; then
    tail -n 20 "$log" >&2
    return 1
  fi
  rm -f "$log"
  vs_prefix_own_folders
  vs_prefix_fonts
  python3 "$VS_ROOT/scripts/classic-colours.py" write "$WINEPREFIX/user.reg" || return 1
  # Windows XP, written into the user hive while no server runs: one program start less,
  # which counts where every start is emulated.
  local ver=winxp
  [ "$VS_WINE_ARCH" = win64 ] && ver=winxp64
  python3 - "$WINEPREFIX/user.reg" "$ver" <<'PY' || return 1
import re, sys
path, version = sys.argv[1], sys.argv[2]
text = open(path, encoding="latin-1").read()
head = re.search(r"^\[Software\\\\Wine\][^\n]*\n", text, re.M)
line = f'"Version"="{version}"\n'
if head is None:
    text += f"\n[Software\\\\Wine] 0\n{line}"
else:
    text = text[:head.end()] + line + text[head.end():]
open(path, "w", encoding="latin-1").write(text)
PY
  touch "$WINEPREFIX/.vs-ready"
}

# wineboot links the user's Desktop, Documents, Downloads, Music, Pictures, Videos and
# Templates to $HOME (or its XDG folders): every desktop file a test wrote would land in the
# home folder. Each link of the users' folders becomes an empty folder of the prefix.
vs_prefix_own_folders() {
  local link
  while IFS= read -r -d '' link; do
    rm -f "$link" && mkdir "$link"
  done < <(find "$WINEPREFIX/drive_c/users" -type l -print0 2>/dev/null)
}

# Wine's own Tahoma and MS Sans Serif (Debian's fonts-wine), which this Wine does not find by
# itself: without them the forms fall back to a wider face and clip their texts.
vs_prefix_fonts() {
  local src=/usr/share/wine/fonts f missing=""
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  for f in tahoma.ttf tahomabd.ttf ms_sans_serif.ttf; do
    [ -f "$WINEPREFIX/drive_c/windows/Fonts/$f" ] && continue
    if [ -f "$src/$f" ]; then cp "$src/$f" "$WINEPREFIX/drive_c/windows/Fonts/"; else missing+=" $f"; fi
  done
  [ -z "$missing" ] || echo "wine: no$missing in $src (fonts-wine): the forms fall back to another face" >&2
}

# Windows' classic colours (scripts/classic-colours.py): a new prefix has them written into
# its user hive while no server runs; an older one that lacks them gets them through the
# server, which may be serving programs of the prefix meanwhile.
vs_prefix_mend_colours() {
  local file="$WINEPREFIX/classic-colours.reg"
  python3 "$VS_ROOT/scripts/classic-colours.py" check "$WINEPREFIX/user.reg" && return 0
  python3 "$VS_ROOT/scripts/classic-colours.py" reg "$file" || return 1
  "$VS_WINE_LOADER" reg import "Z:${file//\//\\}" >/dev/null 2>&1 </dev/null 9>&- || {
    echo "wine: the classic colours could not be written into $WINEPREFIX" >&2
    return 1
  }
}

# Maps a folder as a CD-ROM drive of the prefix: vs_map_cdrom LETTER FOLDER
# Wine's mount manager reads the drive types when it starts, so the server is restarted;
# then the drive is asked its type as programs see it, and anything but a CD-ROM fails here.
vs_map_cdrom() {
  local l=${1,,} dir=$2 type
  if [ ! -d "$dir" ]; then
    echo "wine: $l: cannot be mapped as a CD-ROM drive: no folder $dir" >&2
    return 1
  fi
  ln -sfn "$dir" "$WINEPREFIX/dosdevices/$l:" || return 1
  "$VS_WINE_LOADER" reg add 'HKLM\Software\Wine\Drives' /v "$l:" /d cdrom /f >/dev/null 2>&1 </dev/null || {
    echo "wine: $l: cannot be mapped as a CD-ROM drive: HKLM\Software\Wine\Drives was not written" >&2
    return 1
  }
  vs_wine_restart
  type=$(vs_drive_type "$l") || type=""
  if [ "$type" != 5 ]; then
    echo "wine: $l: is no CD-ROM drive after mapping $dir to it (its drive type is ${type:-not known}; 5 is a CD-ROM)" >&2
    return 1
  fi
}

# A drive's type as Windows programs see it (GetDriveType: 3 a fixed disk, 5 a CD-ROM), from
# Wine's wmic, which writes UTF-16: vs_drive_type LETTER
vs_drive_type() {
  "$VS_WINE_LOADER" wmic logicaldisk get deviceid,drivetype 2>/dev/null </dev/null |
    iconv -f UTF-16 -t UTF-8 2>/dev/null | tr -d '\r' | awk -v d="${1^^}:" '$1 == d { print $2 }'
}

# Starts Wine's background services with their output thrown away: started by the first
# test program instead, they would hold CTest's output pipe open after it ends.
vs_wine_warm() {
  "$VS_WINE_LOADER" wineboot >/dev/null 2>&1 </dev/null || true
}

vs_wine_restart() {
  "$VS_WINESERVER" -k >/dev/null 2>&1 || true
  "$VS_WINESERVER" -w >/dev/null 2>&1 || true
  "$VS_WINESERVER" -p >/dev/null 2>&1 || true
  vs_wine_warm
}

vs_wine_up() {
  vs_start_xvfb
  vs_make_prefix || return $?
  "$VS_WINESERVER" -p >/dev/null 2>&1 || true   # one persistent server for the whole run
  vs_wine_warm
}

vs_wine_down() {
  "$VS_WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "${VS_XVFB_PID:-}" ]; then kill "$VS_XVFB_PID" 2>/dev/null || true; fi
}
