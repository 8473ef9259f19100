#!/usr/bin/env bash
# Reads the shortcuts that the e2e driver copied out of the prefix with
# lnkinfo (liblnk-utils), a parser that shares no code with Wine's shell
# link object, and checks them against the lines the driver expected.
#   check_shortcuts.sh DIR LABEL...
# For each LABEL: DIR/LABEL.lnk is the shortcut, DIR/LABEL.expect holds
# "Field: value" lines that lnkinfo must print and "!text" lines it must not.
set -uo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 DIR LABEL..." >&2
  exit 2
fi
if ! command -v lnkinfo >/dev/null; then
  echo "check_shortcuts: lnkinfo is not installed (Debian: liblnk-utils)" >&2
  exit 1
fi
dir=$1
shift
failed=0
for label in "$@"; do
  bad=0
  lnk=$dir/$label.lnk expect=$dir/$label.expect
  if [ ! -f "$lnk" ] || [ ! -f "$expect" ]; then
    echo "FAIL $label: the driver left no $lnk with its $expect"
    failed=1
    continue
  fi
  # lnkinfo aligns its fields with tabs: "\tLocal path\t\t\t: C:\...".
  if ! out=$(lnkinfo "$lnk" 2>&1); then
    echo "FAIL $label: lnkinfo cannot read $lnk:"
    echo "$out"
    failed=1
    continue
  fi
  fields=$(printf '%s\n' "$out" | sed -e 's/^\t*//' -e 's/\t*: /: /')
  while IFS= read -r line; do
    [ -z "$line" ] && continue
    if [ "${line:0:1}" = "!" ]; then
      if grep -qxF -- "${line:1}" <<<"$fields"; then
        echo "FAIL $label: lnkinfo shows \"${line:1}\""
        bad=1
      fi
    elif ! grep -qxF -- "$line" <<<"$fields"; then
      echo "FAIL $label: lnkinfo does not show \"$line\"; it shows:"
      printf '%s\n' "$fields" | grep -E '^(Local path|Working directory|Icon location|Icon index|Hot Key value|Contains)'
      bad=1
    fi
  done <"$expect"
  if [ $bad = 0 ]; then echo "PASS $label ($lnk)"; else failed=1; fi
done
exit $failed
