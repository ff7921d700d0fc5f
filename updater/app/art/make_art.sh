#!/bin/sh
# Draws the updater's picture (164 x 290, left of its window) and its icon
# with ImageMagick. The results are kept beside this script; run it again
# only to change them.
set -e
cd "$(dirname "$0")"
font=/usr/share/fonts/truetype/nanum/NanumSquareRoundB.ttf

# The picture: a night-blue panel with a television screen carrying a
# circular "renew" arrow, and the product name below.
convert -size 164x290 gradient:'#123A6B'-'#0A1A30' \
  -fill '#1E5FA8' -draw 'roundrectangle 22,60 142,150 10,10' \
  -fill '#0B2A4D' -draw 'roundrectangle 30,68 134,142 6,6' \
  -fill '#1E5FA8' -draw 'rectangle 72,150 92,162' -draw 'roundrectangle 52,162 112,168 3,3' \
  -stroke '#7FD3FF' -strokewidth 7 -fill none -draw 'arc 58,79 106,127 200,520' \
  -stroke none -fill '#7FD3FF' -draw 'polygon 96,78 112,92 92,98' \
  -font "$font" -fill white -pointsize 24 -gravity north -annotate +0+196 'Kavrel' \
  -fill '#9FC3E8' -pointsize 13 -annotate +0+230 'Update' \
  -type TrueColor BMP3:picture.bmp

# The icon: the same screen and arrow, in 48, 32 and 16 pixels.
convert -size 256x256 xc:none \
  -fill '#1E5FA8' -draw 'roundrectangle 8,28 248,212 28,28' \
  -fill '#0B2A4D' -draw 'roundrectangle 24,44 232,196 16,16' \
  -stroke '#7FD3FF' -strokewidth 20 -fill none -draw 'arc 78,70 178,170 200,520' \
  -stroke none -fill '#7FD3FF' -draw 'polygon 158,56 192,88 146,100' \
  -fill '#1E5FA8' -draw 'roundrectangle 88,216 168,240 8,8' \
  -define icon:auto-resize=48,32,16 renewick.ico
