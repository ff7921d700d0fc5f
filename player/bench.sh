#!/usr/bin/env bash
# Runs the player's benchmarks under Wine and prints their figures: play to
# first frame (median of ten), CPU while playing with each presenter, memory
# over a hundred channel switches. Its own Xvfb, prefix and wineserver, all
# stopped at the end. Usage: player/bench.sh [BUILD] [first|cpu|memory]...
# BUILD defaults to build/win32; it must hold kavrel_player_bench.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build/win32}"
[ $# -gt 0 ] && shift
build=$(cd "$build" 2>/dev/null && pwd) || { echo "bench.sh: no folder ${build}" >&2; exit 2; }
bench="$build/player/kavrel_player_bench.exe"
[ -f "$bench" ] || { echo "bench.sh: build kavrel_player_bench in $build first" >&2; exit 2; }

export WINEPREFIX="$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
export ALSA_CONFIG_PATH="${ALSA_CONFIG_PATH:-$root/cmake/wine-null-audio.conf}"
display=120
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'wineserver -k >/dev/null 2>&1; kill $xvfb_pid >/dev/null 2>&1; wait >/dev/null 2>&1' EXIT INT TERM
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
  wineserver -w
fi
wineserver -p
/usr/lib/wine/wine "$bench" "$build/player/kavrel_player.manifest" "$build/player/testdata/channel.mp4" "$@"
