#!/usr/bin/env bash
# Draws the installer's icon (a box with an arrow going into it) and writes
# vantorel.ico with two images: 256x256 stored as PNG, 128x128 as a 32-bit
# uncompressed bitmap. Run by hand when the drawing changes; the result is
# committed so that the build needs no image tools.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
  -fill '#1f5fa8' -stroke '#0d3566' -strokewidth 6 -draw 'roundrectangle 28,96 228,236 18,18' \
  -fill '#3f86d6' -stroke '#0d3566' -strokewidth 6 -draw 'polygon 28,96 64,56 192,56 228,96' \
  -fill '#f2a516' -stroke '#8a5a00' -strokewidth 5 -draw 'polygon 104,14 152,14 152,110 186,110 128,172 70,110 104,110' \
  -fill white -stroke none -draw 'rectangle 60,196 196,206' \
  PNG32:"$tmp/icon256.png"
convert "$tmp/icon256.png" -resize 128x128 PNG32:"$tmp/icon128.png"
# icotool stores images of 256 pixels as PNG when asked (-r), the others
# as bitmaps.
icotool -c -o vantorel.ico -r "$tmp/icon256.png" "$tmp/icon128.png"
icotool -l vantorel.ico
