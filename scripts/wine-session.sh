#!/usr/bin/env bash
# One Wine session per test prefix, kept for a whole test run.
#   scripts/wine-session.sh start   DIR   a persistent wineserver and Wine's
#                                         own daemons, detached from the caller
#   scripts/wine-session.sh stop    DIR   ends them; the registry is then
#                                         written to DIR's *.reg files
#   scripts/wine-session.sh restart DIR   stop, then start (a new session, as
#                                         close to a reboot as a prefix has)
#
# Why: a wineserver that starts with a test program and lingers after it
# holds the test's output pipe, and CTest waits for that pipe to close, so
# every test paid the server's start and linger (2.3 s against 0.06 s here).
# The daemons (services.exe, explorer.exe, winedevice.exe, rpcss.exe ...)
# are started here too, with their output going nowhere: one started by a
# test would inherit that test's pipe and, with a server that never ends,
# keep CTest waiting until the test's timeout.
#
# The server keeps the registry in memory and writes it out only every so
# often and when it ends: whatever reads DIR/system.reg or DIR/user.reg from
# outside Wine runs "restart" (or "stop") first.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 start|stop|restart DIR" >&2
  exit 2
fi
action=$1 dir=$2
case $dir in
  /*) ;;
  *) dir=$(pwd)/$dir ;;
esac
export WINEPREFIX=$dir WINEDEBUG=-all
# The daemons with the prefix's locale, as every test program of it.
. "$(dirname "$0")/prefix-locale.sh"
vantorel_use_prefix_locale "$dir"
unset DISPLAY WAYLAND_DISPLAY

stop() {
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
}

start() {
  if [ ! -f "$dir/system.reg" ]; then
    echo "wine-session: $dir is not a Wine prefix" >&2
    exit 1
  fi
  # A server left by an interrupted run would hold daemons tied to its
  # output; a session of our own starts clean.
  stop
  wineserver -p </dev/null >/dev/null 2>&1
  # wineboot without options starts the daemons of a booted prefix.
  wine wineboot </dev/null >/dev/null 2>&1 \
    || { echo "wine-session: wineboot failed in $dir" >&2; stop; exit 1; }
}

case $action in
  start) start ;;
  stop) stop ;;
  restart) stop; start ;;
  *) echo "usage: $0 start|stop|restart DIR" >&2; exit 2 ;;
esac
