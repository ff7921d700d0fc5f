#!/usr/bin/env bash
# Runs one Windows executable under 64-bit Wine. CTest calls this for every
# test of the win64 build. The prefix, display and server come from the
# environment that scripts/wine-tests.sh sets up; the defaults let a developer
# run a single test by hand from the build folder.
set -u
: "${WINEPREFIX:=${KAVREL_WINE_PREFIX:-$PWD/wineprefix}}"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export DISPLAY="${DISPLAY:-:99}"

# Now and then, in a new prefix, Wine fails to start a program at all: it
# ends with status 1 before the program wrote a byte. A test program always
# writes something first, so that case alone is tried once more.
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for attempt in 1 2; do
  /usr/lib/wine/wine64 "$@" | tee "$out"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ "$attempt" -eq 2 ]; then break; fi
  echo "wine-run: $1 ended with status $status before writing anything; starting it once more" >&2
done
exit "$status"
