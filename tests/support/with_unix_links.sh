#!/usr/bin/env bash
# Runs a Windows test with Unix symbolic links planted in its prefix, as a
# user's program would plant junctions on Windows. Wine 8 shows a Unix
# symbolic link to a folder as a folder with FILE_ATTRIBUTE_REPARSE_POINT
# (and follows it); it cannot make a junction or a Windows symbolic link
# itself (CreateSymbolicLinkA returns TRUE and makes nothing), so the links
# are made here, from the Linux side.
#   with_unix_links.sh <wine-run.sh> <program.exe> [args...]
# Runs in the prefix named by WINEPREFIX. The layout, C:\vantorel-links
# (tests/support/unix_links.h names the same places):
#   system\                                   stands for a system folder; must stay empty
#   allusers\Orvelstane -> system             the maker's folder, planted before the first Install
#   temp\Orvelstane -> system                 the run folder's parent, planted in a TEMP
#   temp2\Orvelstane\Vantorel_Temp\old.txt    a file an earlier run left
#   temp2\Orvelstane\Vantorel_Temp\workdir -> system   a payload folder planted in the run folder
#   work\Orvelstane\Vantorel\workdir -> system         the same in an existing work folder
#   real\, templink -> real                   a TEMP that is itself a link
# While the test runs, a planter beside it makes and takes away links on
# request, so that a test can put a link in the place of a folder it has
# made (tests/support/unix_links.h, PlantUnixLink): a request file in
# requests\ names the link and its target as Unix paths in the prefix (no
# target: take the link away); the planter answers in a .done file.
set -uo pipefail
wine_run=$1
shift
root="$WINEPREFIX/drive_c/vantorel-links"
rm -rf "$root"
mkdir -p "$root/system" "$root/allusers" "$root/temp" "$root/temp2/Orvelstane/Vantorel_Temp" \
  "$root/work/Orvelstane/Vantorel" "$root/real"
echo "left by an earlier run" > "$root/temp2/Orvelstane/Vantorel_Temp/old.txt"
ln -s "$root/system" "$root/allusers/Orvelstane"
ln -s "$root/system" "$root/temp/Orvelstane"
ln -s "$root/system" "$root/temp2/Orvelstane/Vantorel_Temp/workdir"
ln -s "$root/system" "$root/work/Orvelstane/Vantorel/workdir"
ln -s "$root/real" "$root/templink"

requests="$root/requests"
mkdir -p "$requests"
prefix=$(cd "$WINEPREFIX" && pwd -P)
# Only inside the prefix, and a link taken away only when it is one: rm
# never follows a link.
answer() {
  local link=$1 target=$2
  case "$link" in "$WINEPREFIX"/*|"$prefix"/*) ;; *) echo "refused: $link lies outside the prefix"; return ;; esac
  if [ -z "$target" ]; then
    if [ -L "$link" ]; then rm -f -- "$link" && echo ok; else echo "no link at $link"; fi
  elif [ -e "$link" ] || [ -L "$link" ]; then
    echo "something is at $link"
  else
    ln -s -- "$target" "$link" 2>&1 && echo ok
  fi
}
plant() {
  while :; do
    for request in "$requests"/*.request; do
      [ -e "$request" ] || continue
      { IFS= read -r link; IFS= read -r target; } < "$request"
      answer "$link" "${target:-}" > "${request%.request}.part"
      mv -f -- "${request%.request}.part" "${request%.request}.done"
      rm -f -- "$request"
    done
    sleep 0.05
  done
}
plant &
planter=$!
export VANTOREL_LINK_REQUESTS='C:\vantorel-links\requests'

"$wine_run" "$@"
status=$?
kill "$planter" 2>/dev/null
wait "$planter" 2>/dev/null
rm -rf "$root"   # removes the links, never what they point to
exit $status
