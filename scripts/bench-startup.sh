#!/usr/bin/env bash
# Start-up benchmark: start to main window shown for kavrel.exe under Wine
# against the service emulator, beside a trivial windowed program started the
# same way; prints the median and spread of each and their ratio.
#
#   scripts/bench-startup.sh [RUNS]        (default 7, at least 5)
#
# KAVREL_WINE_BUILD names the win32 build folder (default build/win32),
# KAVREL_NATIVE_BUILD the native one with the emulator (default build/native).
# It uses its own Xvfb, wineserver and a prefix in the win32 build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win32="${KAVREL_WINE_BUILD:-$root/build/win32}"
native="${KAVREL_NATIVE_BUILD:-$root/build/native}"
export KAVREL_SERVICE_EMULATOR="${KAVREL_SERVICE_EMULATOR:-$native/tools/service-emulator/kavrel-service}"
export KAVREL_E2E_OWN_DISPLAY=1
client=$(find "$win32/client/app" -maxdepth 2 -name kavrel.exe -print -quit 2>/dev/null || true)
stand_in="$win32/testing/e2e/stand-in-window.exe"
for program in "$client" "$stand_in" "$KAVREL_SERVICE_EMULATOR"; do
  if [ -z "$program" ] || [ ! -f "$program" ]; then
    echo "bench-startup: missing ${program:-kavrel.exe in $win32/client/app}; build the win32 client and stand-ins and the native emulator first" >&2
    exit 2
  fi
done
# Our player control, when built, is installed for the run with its manifest
# beside it (nothing is registered): without one the client waits for it at
# every start.
player=()
[ -f "$win32/player/kavrel_player.dll" ] && player=(--player "$win32/player/kavrel_player.dll")
exec python3 "$root/testing/e2e/bench_startup.py" --client "$client" --window-stand-in "$stand_in" \
  --artefacts "$win32/testing/e2e/artefacts/bench-startup" --runs "${1:-7}" "${player[@]}"
