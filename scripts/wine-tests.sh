#!/usr/bin/env bash
# Runs the Windows tests of one build folder under Wine: one WoW64 prefix
# inside the build folder, one Xvfb and one persistent wineserver for the whole
# run, all stopped at the end whatever the tests did. Extra arguments go to
# ctest. cmake/wine-run.sh picks the 32-bit or 64-bit loader per program.
# KAVREL_WINE_BUILD chooses the build folder (default build/win32, the
# release); KAVREL_WIN64_BUILD is still understood for the x86_64 twin.
# Tests against the service emulator start the native program named by
# KAVREL_SERVICE_EMULATOR (default: the one the build folder was configured
# with, else the native build's).
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="${KAVREL_WINE_BUILD:-${KAVREL_WIN64_BUILD:-$root/build/win32}}"
if [ -z "${KAVREL_SERVICE_EMULATOR:-}" ]; then
  KAVREL_SERVICE_EMULATOR=$(sed -n 's/^KAVREL_SERVICE_EMULATOR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
fi
export KAVREL_SERVICE_EMULATOR="${KAVREL_SERVICE_EMULATOR:-$root/build/native/tools/service-emulator/kavrel-service}"
export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
# A null sound device: the media engine of the player needs one.
export ALSA_CONFIG_PATH="${ALSA_CONFIG_PATH:-$root/cmake/wine-null-audio.conf}"

# A display number nobody else uses.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"

xvfb_pid=""
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
  wait >/dev/null 2>&1
}
trap cleanup EXIT INT TERM

Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!

# Made once per build folder, with the fonts for Korean texts.
"$root/cmake/wine-prefix.sh" || exit 1
# Wine's explorer draws the tray icons in a window of its own on a display
# without a tray; managed, with no window manager to withdraw it, hiding it as
# the last icon goes waits 2 s, and a client's NIM_DELETE at exit with it.
# Unmanaged like the programs under test; read when explorer starts, so set
# before the services start (once per prefix).
if ! grep -q 'AppDefaults\\\\explorer.exe\\\\X11 Driver' "$WINEPREFIX/user.reg"; then
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\AppDefaults\explorer.exe\X11 Driver' \
    /v Managed /d N /f >/dev/null 2>&1
  wineserver -w
fi
wineserver -p
# Start the prefix's background services now, with their output detached:
# started by a test, they would inherit its pipes and CTest would wait for
# them to close.
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1
/usr/lib/wine/wine cmd /c exit </dev/null >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure -j2 "$@"
