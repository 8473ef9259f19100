#!/bin/sh
# Lists the products that Vantorel has recorded, one per line, from the
# work folder given as the first argument.
dir=${1:-.}
if [ ! -f "$dir/workdir/serviceinfo" ]; then
  echo "no Vantorel work folder: $dir" >&2
  exit 1
fi
sed -n 's/^serviceinfo = //p' "$dir/workdir/serviceinfo"
