#!/usr/bin/env bash
# Makes the Wine prefix named by WINEPREFIX (a WoW64 prefix) when it does not
# exist yet, and gives it the font settings every prefix of ours needs; both
# once: a prefix that has them is left alone without starting Wine.
# scripts/wine-tests.sh, scripts/demo.sh and the end-to-end kit call this
# before they make the prefix's wineserver persistent (cmake/wine-run.sh when
# it is to run a program in a prefix that does not exist): the script waits
# for the server to end, so that no program of the prefix (explorer, which
# draws the tray balloons, for one) still runs with the fonts it read before.
#
#   cmake/wine-prefix.sh            make or complete the prefix
#   cmake/wine-prefix.sh --print    print the font replacements, one
#                                   "name=font" a line, and nothing else
#
# Korean. The prefix has no font with Hangul: Wine's default for the system's
# own windows (message boxes, menus, tooltips and tray balloons, dialogs in
# "MS Shell Dlg") is Tahoma, which Debian's Wine does not ship, so those fall
# back on a Latin font and draw Korean as empty boxes. Wine's font
# replacements make these names (those of a Korean Windows too, and the
# skins' "Malgun Gothic") stand for Nanum Gothic of Debian's fonts-nanum,
# which Wine finds through fontconfig. A replacement only applies to a name
# no installed font has, and it is read when a program starts.
set -euo pipefail

korean_font=NanumGothic
replaced=("Tahoma" "MS Sans Serif" "Microsoft Sans Serif" "Segoe UI" "Malgun Gothic" "Gulim" "Dotum")

if [ "${1:-}" = --print ]; then
  for name in "${replaced[@]}"; do echo "$name=$korean_font"; done
  exit 0
fi
if [ $# -ne 0 ]; then
  echo "usage: cmake/wine-prefix.sh [--print]" >&2
  exit 2
fi

: "${WINEPREFIX:?WINEPREFIX names the prefix}"
export WINEPREFIX WINEARCH=win64 WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="mscoree,mshtml="
wine64=/usr/lib/wine/wine64

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-prefix: creating the Wine prefix $WINEPREFIX (once, about half a minute)"
  "$wine64" wineboot --init </dev/null >/dev/null 2>&1
  wineserver -w
fi

# The replacements that user.reg lacks.
section='[Software\\Wine\\Fonts\\Replacements]'
missing=()
for name in "${replaced[@]}"; do
  line="\"$name\"=\"$korean_font\""
  if ! SECTION="$section" LINE="$line" awk '
      index($0, "[") == 1 { inside = index($0, ENVIRON["SECTION"] " ") == 1 || $0 == ENVIRON["SECTION"] }
      inside && $0 == ENVIRON["LINE"] { found = 1 }
      END { exit !found }' "$WINEPREFIX/user.reg"; then
    missing+=("$name")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

settings=$(mktemp --suffix=.reg)
trap 'rm -f "$settings"' EXIT
{
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for name in "${missing[@]}"; do printf '"%s"="%s"\r\n' "$name" "$korean_font"; done
} >"$settings"
# Drive Z: is the root of the file system.
if ! "$wine64" reg import "Z:${settings//\//\\}" </dev/null >/dev/null 2>&1; then
  echo "wine-prefix: cannot write the font replacements into $WINEPREFIX" >&2
  exit 1
fi
wineserver -w
