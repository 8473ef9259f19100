#!/usr/bin/env bash
# Checks of the test bench: every Wine process of the prefix's session (the
# wineserver and Wine's daemons, which scripts/wine-session.sh started) runs
# with the Unix locale that the CTest entry names. Wine takes each process's
# ANSI code page from its locale, and a daemon started with another one
# would hand the test programs texts in another code page than theirs.
# Run with WINEPREFIX and VANTOREL_PREFIX_LOCALE set (cmake/WineTests.cmake).
set -uo pipefail
: "${WINEPREFIX:?run through ctest}" "${VANTOREL_PREFIX_LOCALE:?run through ctest}"

seen=0 wrong=0
for proc in /proc/[0-9]*; do
  exe=$(readlink "$proc/exe" 2>/dev/null) || continue
  case $exe in
    */wine*) ;;
    *) continue ;;
  esac
  environment=$(tr '\0' '\n' < "$proc/environ" 2>/dev/null) || continue
  grep -qxF "WINEPREFIX=$WINEPREFIX" <<<"$environment" || continue
  seen=$((seen + 1))
  lang=$(sed -n 's/^LANG=//p' <<<"$environment")
  lc_all=$(sed -n 's/^LC_ALL=//p' <<<"$environment")
  if [ "$lang" != "$VANTOREL_PREFIX_LOCALE" ] || [ -n "$lc_all" ]; then
    echo "FAIL: $(cat "$proc/comm" 2>/dev/null) (process ${proc#/proc/}) runs with LANG=$lang LC_ALL=$lc_all, expected LANG=$VANTOREL_PREFIX_LOCALE"
    wrong=$((wrong + 1))
  fi
done
if [ $seen = 0 ]; then
  echo "FAIL: no Wine process of the session of $WINEPREFIX"
  exit 1
fi
echo "$seen Wine processes of the session, $wrong with another locale than $VANTOREL_PREFIX_LOCALE"
[ $wrong = 0 ]
