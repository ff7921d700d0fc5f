#!/usr/bin/env bash
# The demo: the service emulator with the demo scenario, and the real client,
# kavrel.exe of the 32-bit release build, run under Wine from an installation
# folder (build/demo/install) whose config.ini points at the emulator.
#
# On the user's display (DISPLAY set and reachable) the viewer drives the
# client; the demo goes on when the client is closed. Without a display the
# client runs under Xvfb and the demo drives it as a viewer would: it signs in
# with the store account by a double click on the first channel, plays it,
# closes the client, and leaves screenshots in build/demo/.
#
# Then the client's own service code talks to the emulator through kavrel-cli:
# handshake, catalogue, guide, sign-in, a paid channel played with session
# pulses, the upgrade check and the account's channels.
#
#   scripts/demo.sh [--cli-only] [--client-only] [--serve]
#     --cli-only     only the kavrel-cli conversation (no Wine)
#     --client-only  only the client under Wine
#     --serve        at the end, keep the emulator serving until Ctrl-C
#
# KAVREL_NATIVE_BUILD and KAVREL_WINE_BUILD name the build folders (default
# build/native and build/win32).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${KAVREL_NATIVE_BUILD:-$root/build/native}"
win32="${KAVREL_WINE_BUILD:-$root/build/win32}"
demo="$root/build/demo"
run_client=1 run_cli=1 serve=0
for option in "$@"; do
  case "$option" in
    --cli-only) run_client=0 ;;
    --client-only) run_cli=0 ;;
    --serve) serve=1 ;;
    *) echo "usage: scripts/demo.sh [--cli-only] [--client-only] [--serve]" >&2; exit 2 ;;
  esac
done

mkdir -p "$demo"
log="$demo/requests.jsonl"
: >"$log"
install="$demo/install"
rm -rf "$install"
mkdir -p "$install"

emulator="" xvfb="" wineserver_started=0
cleanup() {
  if [ "$wineserver_started" = 1 ]; then WINEPREFIX="$demo/wineprefix" wineserver -k >/dev/null 2>&1 || true; fi
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  [ -n "$emulator" ] && kill "$emulator" 2>/dev/null
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

"$bin/tools/service-emulator/kavrel-service" --scenario "$root/tools/service-emulator/scenarios/demo.json" \
  --log "$log" --write-config "$install/config.ini" >"$demo/emulator.out" 2>&1 &
emulator=$!
for _ in $(seq 50); do grep -q '^ready' "$demo/emulator.out" 2>/dev/null && break; sleep 0.1; done
grep '^server ' "$demo/emulator.out"
base=$(awk '/^server /{print $3; exit}' "$demo/emulator.out")

# --- the client under Wine ---------------------------------------------------

# The installation as it ships: the program, the updater, and our player
# control with its manifest beside it (the client creates the control through
# that manifest; nothing is registered).
lay_out_installation() {
  cp "$client" "$install/kavrel.exe"
  local extra
  for extra in "$win32/updater/app/renewick.exe" "$win32/player/kavrel_player.dll" \
               "$win32/player/kavrel_player.manifest"; do
    [ -f "$extra" ] && cp "$extra" "$install/"
  done
  if [ ! -f "$install/kavrel_player.dll" ] || [ ! -f "$install/kavrel_player.manifest" ]; then
    echo "demo: no player control built; the client runs without video"
  fi
  cp -r "$root/install/skin" "$root/install/languages" "$install/"
  printf '[version]\r\nupdateinfo=%s/update/version.xml\r\nUpdateServerListURL=%s/update/servers.xml\r\nsoftwareversion=1.5.0.5\r\n' \
    "$base" "$base" >"$install/update.ini"
}

start_wine() {
  export WINEPREFIX="$demo/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
  # Made on the first run, with the fonts for Korean texts (the skins' and
  # those of the system's own windows: tray balloons, menus, message boxes).
  "$root/cmake/wine-prefix.sh"
  wineserver -p
  wineserver_started=1
}

# Xvfb has no window manager: Wine then places and sizes the client's windows
# itself (maximising, for one, is otherwise left to the window manager).
unmanaged_windows() {
  /usr/lib/wine/wine64 reg add 'HKCU\Software\Wine\AppDefaults\kavrel.exe\X11 Driver' /v Managed /d N /f \
    >/dev/null 2>&1 </dev/null
}

# The first visible window of the client whose title is "Kavrel".
main_window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name '^Kavrel$' 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Clicks at a position relative to the main window's top-left corner.
click_at() {  # window x y [repeat]
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove --sync $((X + $2)) $((Y + $3)) click --repeat "${4:-1}" --delay 80 1
}

shot() {
  import -window root "$demo/$1.png" && echo "demo: screenshot build/demo/$1.png"
}

# New visible windows of the client, beside those listed in $1.
new_client_window() {
  comm -13 <(echo "$1") <(xdotool search --onlyvisible --class kavrel.exe | sort) | head -n 1
}

# Positions are those of the main window's skin and layout at its start size
# (936 x 529): the caption strip's login and close buttons, and the first row
# of the channel list.
drive_client_headless() {
  local window before login
  window=$(main_window) || { echo "demo: the client's main window did not appear" >&2; return 1; }
  sleep 2
  shot 01-main-window
  before=$(xdotool search --onlyvisible --class kavrel.exe | sort)
  click_at "$window" 728 12
  for _ in $(seq 50); do
    login=$(new_client_window "$before")
    [ -n "$login" ] && break
    sleep 0.2
  done
  if [ -z "$login" ]; then
    echo "demo: no login window opened" >&2
  else
    shot 02-login-window
    # The user field has the focus; Tab goes to the password.
    xdotool type --delay 60 store
    xdotool key Tab
    xdotool type --delay 60 store123
    xdotool key Return
    sleep 3
    shot 03-signed-in
    # A double click on the first channel plays it.
    click_at "$window" 648 117 2
    sleep 7
    shot 04-playing
    sleep 1
    shot 05-playing-a-second-later
  fi
  click_at "$window" 921 12
}

client_part() {
  client="$win32/client/app/kavrel.exe"
  if [ ! -f "$client" ]; then
    echo "demo: $client is not built (make win32); showing the kavrel-cli conversation only"
    return 0
  fi
  lay_out_installation
  if [ -n "${DISPLAY:-}" ] && xdotool getmouselocation >/dev/null 2>&1; then
    start_wine
    echo "demo: kavrel.exe runs on your display $DISPLAY; close it to go on"
    (cd "$install" && /usr/lib/wine/wine kavrel.exe >"$demo/kavrel.out" 2>&1) || true
  else
    local fifo="$demo/.xvfb-display"
    rm -f "$fifo" && mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
    xvfb=$!
    export DISPLAY=":$(head -n 1 "$fifo")"
    rm -f "$fifo"
    # No sound card either: the player's media engine gets a null device.
    export ALSA_CONFIG_PATH="${ALSA_CONFIG_PATH:-$root/cmake/wine-null-audio.conf}"
    start_wine
    unmanaged_windows
    echo "demo: no display; kavrel.exe runs under Xvfb on $DISPLAY, screenshots go to build/demo/"
    rm -f "$demo"/0*.png
    # A Korean viewer's Windows: the service's texts come in its code page.
    (cd "$install" && LC_ALL=ko_KR.UTF-8 exec /usr/lib/wine/wine kavrel.exe >"$demo/kavrel.out" 2>&1) &
    local client_pid=$!
    drive_client_headless || true
    for _ in $(seq 200); do kill -0 "$client_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$client_pid" 2>/dev/null && echo "demo: the client did not end after its close button" >&2
  fi
  echo
  echo "What the client asked the emulator (request log $log):"
  python3 - "$log" <<'EOF'
import collections, json, sys
counts = collections.Counter()
for line in open(sys.argv[1], encoding="utf-8"):
    try:
        counts[json.loads(line)["path"]] += 1
    except (ValueError, KeyError):
        pass
for path, count in counts.most_common():
    print(f"  {count:3d}  {path}")
EOF
}

# --- the client's service code through kavrel-cli ------------------------------

cli() {
  echo
  echo "\$ kavrel-cli $*"
  "$bin/tools/kavrel-cli/kavrel-cli" --config "$install/config.ini" \
    --lang "$root/install/languages/language.xml" --ansi-code-page 949 "$@" || echo "(exit status $?)"
}

cli_part() {
  echo
  echo "config.ini, deciphered by kavrel-config:"
  "$bin/tools/kavrel-config/kavrel-config" --file "$install/config.ini" get ServerUrl
  cli handshake
  cli groups
  cli channels g1
  cli guide now | head -n 8
  cli login store store store123
  cli login store store wrong-password
  cli play 1211 --user store --password store123 --pulses 2 --pulse-interval 1000
  cli play 1221 --user store --password store123
  cli upgrade
  cli userchannels --user store --password store123 --type paid
}

[ "$run_client" = 1 ] && client_part
[ "$run_cli" = 1 ] && cli_part
if [ "$serve" = 1 ]; then
  echo
  echo "The emulator keeps serving at $base (request log: $log). Ctrl-C stops it."
  wait "$emulator"
fi
