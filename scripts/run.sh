#!/usr/bin/env bash
# Builds the installer and starts it under Wine, in a prefix of its own
# (build/run-prefix). With a display it opens there; without one it runs in
# Xvfb, saves a picture of the first page to build/first-page.png and ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
installer="$root/build/win/VantorelSetup.exe"
prefix="$root/build/run-prefix"
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all LANG=ru_RU.UTF-8 WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$prefix/system.reg" ]; then
  echo "run: making the Wine prefix $prefix (once)"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

if [ -n "${DISPLAY:-}" ]; then
  status=0
  wine "$installer" || status=$?
  echo "run: the installer has ended (exit code $status)"
  exit 0
fi

# No display: a virtual screen, and Wine's own desktop window so that the
# page is drawn with its frame and caption.
display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'WINEPREFIX=$prefix wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
wine explorer /desktop=VantorelSetup,800x600 "$installer" >/dev/null 2>&1 &
picture="$root/build/first-page.png"
# The first page is up once its window exists; give Wine time to paint it.
sleep "${RUN_SCREENSHOT_DELAY:-8}"
import -window root -crop 800x600+0+0 +repage "$picture"
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
echo "run: no display, so the installer ran in Xvfb and has ended; its first page is saved to ${picture#$root/}"
