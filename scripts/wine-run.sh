#!/usr/bin/env bash
# Runs one Windows program under Wine in the prefix named by WINEPREFIX and
# returns the program's exit code. The cross build's test emulator: CTest
# calls it with the test exe and its arguments.
set -uo pipefail
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run: WINEPREFIX is not set; the Windows tests run in a prefix made by scripts/make-prefix.sh" >&2
  exit 125
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine-run: $WINEPREFIX is not a Wine prefix (make it with scripts/make-prefix.sh)" >&2
  exit 125
fi
if [ $# -lt 1 ]; then
  echo "usage: WINEPREFIX=DIR $0 PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
export WINEDEBUG=${WINE_RUN_DEBUG:--all}
# The prefix's locale, which gives its programs their ANSI code page.
. "$(dirname "$0")/prefix-locale.sh"
vantorel_use_prefix_locale "$WINEPREFIX"
unset DISPLAY WAYLAND_DISPLAY
wine "$@"
