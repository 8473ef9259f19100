#!/usr/bin/env bash
# Drive T: for the disk-full tests of the extraction: a 1 MB tmpfs linked
# into a Wine prefix as a drive letter, and as the network share
# \\vantorel-full\disk (dosdevices/unc/vantorel-full/disk).
#   extract_tmpfs.sh mount   MOUNT_DIR PREFIX
#   extract_tmpfs.sh unmount MOUNT_DIR PREFIX
# Mounting needs root. Without it there is no drive, and the tests that need
# one skip and say why.
set -uo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 mount|unmount MOUNT_DIR PREFIX" >&2
  exit 2
fi
action=$1 dir=$2 prefix=$3
link=$prefix/dosdevices/t:
share=$prefix/dosdevices/unc/vantorel-full/disk

unmount() {
  rm -f "$link" "$share"
  rmdir "$(dirname "$share")" 2>/dev/null
  if mountpoint -q "$dir" 2>/dev/null; then
    umount "$dir" || { echo "extract_tmpfs: cannot unmount $dir" >&2; return 1; }
  fi
  rmdir "$dir" 2>/dev/null
  return 0
}

case $action in
  mount)
    if [ "$(id -u)" != 0 ]; then
      echo "extract_tmpfs: not root, so no drive T:; the disk-full tests will skip"
      exit 0
    fi
    if [ ! -d "$prefix/dosdevices" ]; then
      echo "extract_tmpfs: $prefix is not a Wine prefix" >&2
      exit 1
    fi
    unmount || exit 1  # what a killed run left behind
    mkdir -p "$dir"
    mount -t tmpfs -o size=1M tmpfs "$dir" || { echo "extract_tmpfs: cannot mount a tmpfs at $dir" >&2; exit 1; }
    ln -sfn "$dir" "$link"
    mkdir -p "$(dirname "$share")"
    ln -sfn "$dir" "$share"
    echo "extract_tmpfs: T: and \\\\vantorel-full\\disk are a 1 MB tmpfs at $dir"
    ;;
  unmount)
    unmount
    ;;
  *)
    echo "usage: $0 mount|unmount MOUNT_DIR PREFIX" >&2
    exit 2
    ;;
esac
