#!/usr/bin/env bash
# Sets the Windows version that Wine reports to every program in a prefix.
#   scripts/wine-version.sh DIR VERSION      VERSION: winxp, win7, win10, ...
#   scripts/wine-version.sh DIR default      removes the setting again
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 DIR VERSION|default" >&2
  exit 2
fi
export WINEPREFIX=$1 WINEDEBUG=-all
. "$(dirname "$0")/prefix-locale.sh"
vantorel_use_prefix_locale "$1"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -d "$WINEPREFIX" ]; then
  echo "wine-version: no prefix at $WINEPREFIX" >&2
  exit 1
fi
if [ "$2" = default ]; then
  wine reg delete 'HKCU\Software\Wine' /v Version /f >/dev/null 2>&1 || true
else
  wine reg add 'HKCU\Software\Wine' /v Version /d "$2" /f >/dev/null 2>&1 \
    || { echo "wine-version: cannot set Version=$2 in $WINEPREFIX" >&2; exit 1; }
fi
