#!/usr/bin/env bash
# The demo: the service emulator with the demo scenario, an installation's
# config.ini pointed at it, and the client's own service code talking to it
# through kavrel-cli: handshake, catalogue, guide, sign-in, a paid channel
# played with session pulses, the upgrade check and the account's channels.
# The emulator then keeps serving until Ctrl-C.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin="${KAVREL_NATIVE_BUILD:-$root/build/native}"
demo="$root/build/demo"
mkdir -p "$demo"
log="$demo/requests.jsonl"
: >"$log"

"$bin/tools/service-emulator/kavrel-service" --scenario "$root/tools/service-emulator/scenarios/demo.json" \
  --log "$log" --write-config "$demo/config.ini" >"$demo/emulator.out" 2>&1 &
emulator=$!
trap 'kill $emulator 2>/dev/null; wait $emulator 2>/dev/null' EXIT INT TERM
for _ in $(seq 50); do grep -q '^ready' "$demo/emulator.out" 2>/dev/null && break; sleep 0.1; done
grep '^server ' "$demo/emulator.out"

cli() {
  echo
  echo "\$ kavrel-cli $*"
  "$bin/tools/kavrel-cli/kavrel-cli" --config "$demo/config.ini" \
    --lang "$root/install/languages/language.xml" --ansi-code-page 949 "$@" || echo "(exit status $?)"
}

echo
echo "config.ini, deciphered by kavrel-config:"
"$bin/tools/kavrel-config/kavrel-config" --file "$demo/config.ini" get ServerUrl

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

base=$(awk '/^server /{print $3; exit}' "$demo/emulator.out")
echo
echo "The emulator keeps serving at $base (request log: $log). Ctrl-C stops it."
wait $emulator
