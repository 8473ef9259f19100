#!/usr/bin/env bash
# Shows that the uninstaller's copy, and the folder of its own below the
# temporary folder that it ran from, go at the next restart: Wine carries out PendingFileRenameOperations when a new session
# of the prefix starts, which is as close to a restart as a prefix has.
#   restart_deletes_worker_copy.sh <wine-run.sh> <demo_uninstaller_test.exe> <Uninstall.exe>
# Runs in the prefix named by WINEPREFIX; ends the prefix's Wine session.
set -euo pipefail
wine_run=$1 test_exe=$2 uninstaller=$3
record_unix=$(mktemp -d)/copies.txt
trap 'rm -rf "$(dirname "$record_unix")"' EXIT
record_windows="Z:${record_unix//\//\\}"

DEMO_WORKER_COPY_RECORD="$record_windows" "$wine_run" "$test_exe" "$uninstaller" \
  --gtest_filter='WorkFolder/UninstallerPlacement.RemovesEverythingTheInstallationWrote/elsewhere'
if [ ! -s "$record_unix" ]; then
  echo "FAIL: the uninstaller run left no copy in the temporary folder to look at" >&2
  exit 1
fi

copies=()
while IFS= read -r line; do
  line=${line%$'\r'}
  [ -n "$line" ] && copies+=("$(WINEDEBUG=-all winepath -u "$line" 2>/dev/null)")
done < "$record_unix"
for copy in "${copies[@]}"; do
  if [ ! -f "$copy" ]; then
    echo "FAIL: $copy is already gone before the restart (nothing shown)" >&2
    exit 1
  fi
done

# The prefix's session ends and a new one starts (scripts/wine-session.sh).
"$(dirname "$wine_run")/wine-session.sh" restart "$WINEPREFIX"
status=0
for copy in "${copies[@]}"; do
  for gone in "$copy" "$(dirname "$copy")"; do
    if [ -e "$gone" ]; then
      echo "FAIL: $gone is still there after the restart" >&2
      status=1
    else
      echo "deleted at restart: $gone"
    fi
  done
  rm -rf "$(dirname "$copy")"
done
exit $status
