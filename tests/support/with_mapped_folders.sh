#!/usr/bin/env bash
# Runs a Windows test with a network share and a drive letter that Wine maps
# onto folders of the prefix, as a file server and a second disk would be on
# Windows. Wine serves \\SERVER\SHARE\... from a link
# $WINEPREFIX/dosdevices/unc/SERVER/SHARE to a folder, and drive X: from the
# link dosdevices/x:; neither needs a server or a disk. The elevated
# installer sees no mapped network drive, so a share is named by its UNC
# path only.
#   with_mapped_folders.sh <wine-run.sh> <program.exe> [args...]
# Runs in the prefix named by WINEPREFIX. The layout (tests/support/
# mapped_folders.h names the same places):
#   \\vantorel-nas\setup   C:\vantorel-mapped\share
#   R:\                    C:\vantorel-mapped\drive
set -uo pipefail
wine_run=$1
shift
root="$WINEPREFIX/drive_c/vantorel-mapped"
server="$WINEPREFIX/dosdevices/unc/vantorel-nas"
drive="$WINEPREFIX/dosdevices/r:"
unmap() {
  rm -f "$server/setup" "$drive"
  rmdir "$server" 2>/dev/null
  rm -rf "$root"
}
unmap
mkdir -p "$root/share" "$root/drive" "$server"
ln -s "$root/share" "$server/setup"
ln -s "$root/drive" "$drive"
"$wine_run" "$@"
status=$?
unmap
exit $status
