#!/usr/bin/env bash
# Renders the installer's pages and main message boxes under Xvfb, with
# Wine's virtual desktop drawing the window frames, into docs/*.png.
# Needs a built tree (scripts/build.sh). Uses a prefix of its own that it
# makes afresh: build/screenshots-prefix.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
installer=$build/win/VantorelSetup.exe
walker=$build/win/screenshots/screenshot_walk.exe
prefix=$build/screenshots-prefix
out=$root/docs
[ -f "$installer" ] && [ -f "$walker" ] || { echo "take: build first (scripts/build.sh)" >&2; exit 1; }

export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all LANG=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
rm -rf "$prefix"
wineboot -i >/dev/null 2>&1
wineserver -w

display=:$(( 120 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1

shake=$prefix/drive_c/shots
mkdir -p "$shake" "$out"
cp "$installer" "$prefix/drive_c/VantorelSetup.exe"
wine explorer /desktop=Shots,800x600 "$walker" 'C:\VantorelSetup.exe' 'C:\shots' >/dev/null 2>&1 &
walk=$!

taken=0
while kill -0 $walk 2>/dev/null; do
  for ready in "$shake"/*.ready; do
    [ -e "$ready" ] || continue
    name=$(basename "$ready" .ready)
    import -window root -crop 800x600+0+0 +repage "$out/$name.png"
    echo "take: docs/$name.png"
    rm -f "$ready"
    touch "$shake/$name.done"
    taken=$((taken + 1))
  done
  sleep 0.2
done
wait $walk || { echo "take: the walk through the pages failed" >&2; exit 1; }
echo "take: $taken pictures"
