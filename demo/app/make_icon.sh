#!/usr/bin/env bash
# Draws the application's icon (a blue page with a folded corner and a "V")
# and writes vantorel_app.ico with 48, 32 and 16 pixel bitmaps. Run by hand
# when the drawing changes; the result is kept beside the script so that the
# build needs no image tools.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 96x96 xc:none \
  -fill '#2b6cb0' -stroke '#123a66' -strokewidth 4 -draw 'polygon 14,4 62,4 84,26 84,92 14,92' \
  -fill '#9cc3ee' -stroke '#123a66' -strokewidth 3 -draw 'polygon 62,4 62,26 84,26' \
  -fill white -stroke none -draw 'polygon 26,36 38,36 49,68 60,36 72,36 55,82 43,82' \
  PNG32:"$tmp/big.png"
for size in 48 32 16; do
  convert "$tmp/big.png" -resize ${size}x${size} PNG32:"$tmp/icon$size.png"
done
icotool -c -o vantorel_app.ico "$tmp/icon48.png" "$tmp/icon32.png" "$tmp/icon16.png"
icotool -l vantorel_app.ico
