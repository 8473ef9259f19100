#!/usr/bin/env bash
# Makes a fresh Wine prefix for the Windows tests.
#   scripts/make-prefix.sh [--themed] [--session] [--locale LOCALE] DIR win64|win32 [VERSION]
# With VANTOREL_KEEP_PREFIXES=1 a complete prefix of the same kind already at
# DIR is kept as it is.
# VERSION (winxp, win7, win10, ...) is Wine's reported Windows version for
# every program in the prefix; without it Wine's default stays.
# The prefix gets the null graphics driver, so dialogs and message boxes are
# real windows that take messages but nothing needs an X server.
# Wine's window theme is switched off unless --themed is given: a themed
# control that another thread updates waits for its repaint, 3-18 ms a
# message here, which made the whole test run eight times slower. Users see
# the theme, so what depends on it runs in a themed prefix as well.
# LOCALE (default ru_RU.UTF-8, ANSI code page 1251; C.UTF-8 gives 1252, as
# a Western Windows) is the Unix locale of every program of the prefix: it
# is kept in the prefix, and the scripts that run programs there take it
# from it (scripts/prefix-locale.sh).
# --session then starts the prefix's persistent Wine session
# (scripts/wine-session.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/prefix-locale.sh"

themed=0 session=0 locale=$vantorel_default_locale
while [ $# -gt 0 ]; do
  case $1 in
    --themed) themed=1; shift ;;
    --session) session=1; shift ;;
    --locale) [ $# -ge 2 ] || { echo "make-prefix: --locale needs a locale" >&2; exit 2; }
              locale=$2; shift 2 ;;
    *) break ;;
  esac
done
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 [--themed] [--session] [--locale LOCALE] DIR win64|win32 [VERSION]" >&2
  exit 2
fi
dir=$1 arch=$2 version=${3:-}
case $arch in
  win64|win32) ;;
  *) echo "make-prefix: ARCH must be win64 or win32, not '$arch'" >&2; exit 2 ;;
esac
case $dir in
  /*) ;;
  *) dir=$(pwd)/$dir ;;  # Wine refuses a relative WINEPREFIX
esac

# A locale that the machine lacks would give Wine's default code page
# without a word (and the Unix file names would no longer be UTF-8).
if [ "$(LC_ALL=$locale locale charmap 2>/dev/null)" != UTF-8 ]; then
  echo "make-prefix: the locale $locale is not installed here (scripts/setup.sh makes the ones the tests use)" >&2
  exit 1
fi

# The kind of prefix, kept in it so that a reused prefix is the one asked for.
stamp="$arch ${version:-default} theme=$([ $themed = 1 ] && echo on || echo off) locale=$locale"
if [ "${VANTOREL_KEEP_PREFIXES:-}" = 1 ] && [ -f "$dir/system.reg" ] \
   && [ "$(cat "$dir/.vantorel-prefix" 2>/dev/null)" = "$stamp" ]; then
  echo "make-prefix: $dir ($stamp) kept"
  if [ $session = 1 ]; then "$here/wine-session.sh" start "$dir"; fi
  exit 0
fi

# Stop a wineserver still serving an old prefix at this place, or the new
# prefix would be booted against the old server's state.
if [ -d "$dir" ]; then
  WINEPREFIX=$dir wineserver -k 2>/dev/null || true
  WINEPREFIX=$dir wineserver -w 2>/dev/null || true
fi
rm -rf "$dir"
mkdir -p "$dir"
# Kept first, so that everything run in the prefix from now on takes it.
echo "$locale" > "$dir/.vantorel-locale"

export WINEPREFIX=$dir WINEARCH=$arch WINEDEBUG=-all
vantorel_use_prefix_locale "$dir"
# Mono and Gecko switched off: wineboot would otherwise offer to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

wineboot -i >/dev/null 2>&1 || { echo "make-prefix: wineboot failed for $dir" >&2; exit 1; }
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 \
  || { echo "make-prefix: cannot set the null graphics driver in $dir" >&2; exit 1; }
# Wine's menu builder would turn every shortcut a test saves into a desktop
# entry in the home folder of the machine, and it runs behind the program
# that saved the shortcut, so it races the test's clean-up.
wine reg add 'HKCU\Software\Wine\DllOverrides' /v winemenubuilder.exe /d '' /f >/dev/null 2>&1 \
  || { echo "make-prefix: cannot switch the menu builder off in $dir" >&2; exit 1; }
if [ $themed = 0 ]; then
  wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' /v ThemeActive /d 0 /f >/dev/null 2>&1 \
    || { echo "make-prefix: cannot switch the window theme off in $dir" >&2; exit 1; }
fi
if [ -n "$version" ]; then
  "$here/wine-version.sh" "$dir" "$version"
fi
# The registry reaches the prefix's files only when its wineserver ends; wait
# for that so that the next program starts from the finished prefix.
wineserver -w
if [ ! -f "$dir/system.reg" ] || ! grep -q '"Graphics"="null"' "$dir/user.reg"; then
  echo "make-prefix: $dir is incomplete after wineboot" >&2
  exit 1
fi
if [ $themed = 0 ] && ! grep -q '"ThemeActive"="0"' "$dir/user.reg"; then
  echo "make-prefix: the window theme is still on in $dir" >&2
  exit 1
fi
echo "$stamp" > "$dir/.vantorel-prefix"
echo "make-prefix: $dir ($stamp) ready"
if [ $session = 1 ]; then "$here/wine-session.sh" start "$dir"; fi
