# Sourced by scripts/wine-run and scripts/isolate.
# Creates the prefix $1 unless it is there. Under Xvfb there is no window manager: unmanaged
# windows spare wine its wait for one at every window close.
prepare_prefix() {
  [ -f "$1/system.reg" ] && grep -q '"Managed"="N"' "$1/user.reg" 2>/dev/null && return 0
  mkdir -p "$1"
  (
    flock 9
    [ -f "$1/system.reg" ] || { WINEPREFIX=$1 wineboot -i >/dev/null 2>&1 || true; WINEPREFIX=$1 wineserver -w || true; }
    grep -q '"Managed"="N"' "$1/user.reg" 2>/dev/null ||
      { WINEPREFIX=$1 wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
        WINEPREFIX=$1 wineserver -w || true; }
  ) 9>"$1.lock"
}
