#!/usr/bin/env bash
# A read-only file that holds against root as well, for the extraction's
# read-only case: Wine lets root write a file whose write permission is off,
# but not one with the immutable flag.
#   extract_readonly.sh make   DIR    DIR/blocked.bin, 700 bytes 'E', read-only
#                                     (and immutable when run as root)
#   extract_readonly.sh remove DIR
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 make|remove DIR" >&2
  exit 2
fi
action=$1 dir=$2 file=$2/blocked.bin

remove() {
  [ -e "$file" ] && chattr -i "$file" 2>/dev/null
  rm -rf "$dir"
}

case $action in
  make)
    remove
    if [ "$(id -u)" != 0 ]; then
      echo "extract_readonly: not root; the test makes its own read-only file"
      exit 0
    fi
    mkdir -p "$dir" || exit 1
    head -c 700 /dev/zero | tr '\0' 'E' > "$file" || exit 1
    chmod a-w "$file"
    if ! chattr +i "$file" 2>/dev/null; then
      echo "extract_readonly: $(stat -f -c %T "$dir") keeps no immutable flag; the read-only case will skip"
      remove
      exit 0
    fi
    echo "extract_readonly: $file is immutable"
    ;;
  remove) remove ;;
  *) echo "usage: $0 make|remove DIR" >&2; exit 2 ;;
esac
