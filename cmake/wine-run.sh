#!/usr/bin/env bash
# Runs one Windows executable under Wine, with the loader that matches the
# program: /usr/lib/wine/wine for the 32-bit release, wine64 for the x86_64
# twin. Both share one WoW64 prefix. CTest calls this for every Windows test.
# The prefix, display and server come from the environment that
# scripts/wine-tests.sh sets up; the defaults let a developer run a single
# test by hand from the build folder.
set -u
: "${WINEPREFIX:=${KAVREL_WINE_PREFIX:-$PWD/wineprefix}}"
export WINEPREFIX
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY="${DISPLAY:-:99}"
# A prefix made here, by hand, gets the settings of the driver's.
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$(dirname "$0")/wine-prefix.sh" >&2 || exit 1
fi

# The PE header's machine field: 0x014c is i386, 0x8664 x86_64.
pe_machine() {
  local offset
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$offset" ] || return 1
  od -An -tx2 -j$((offset + 4)) -N2 "$1" 2>/dev/null | tr -d ' '
}
loader=/usr/lib/wine/wine64
if [ "$(pe_machine "$1")" = "014c" ]; then loader=/usr/lib/wine/wine; fi

# Now and then, in a new prefix, Wine fails to start a program at all: it
# ends with status 1 before the program wrote a byte. A test program always
# writes something first, so that case alone is tried once more.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  "$loader" "$@" | tee "$out"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -eq 2 ]; then break; fi
  echo "wine-run: $1 ended with status $status before writing anything; starting it once more" >&2
done
exit "$status"
