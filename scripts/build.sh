#!/usr/bin/env bash
# Builds everything: the host tools (build/host) and the Windows programs
# (build/win, or the folder VANTOREL_BUILD names). Extra arguments go to the
# cross build's configure step; an installer of your own application is best
# built in a folder of its own, so that the demo build and its tests stay:
#   VANTOREL_BUILD=build/myapp scripts/build.sh -DVANTOREL_APP_DIR=/path/to/app -DVANTOREL_WORK_DIR=/path/to/work
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-$(nproc)}
# Configure quietly, but with its warnings and notices (what the build adds
# to a maker's folder, whether it signs).
cmake -S "$root" -B "$root/build/host" -DCMAKE_BUILD_TYPE=Release --log-level=NOTICE
cmake --build "$root/build/host" -j "$jobs"
win=${VANTOREL_BUILD:-$root/build/win}
cmake -S "$root" -B "$win" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
  -DVPACK="$root/build/host/tools/packer/vpack" --log-level=NOTICE "$@"
cmake --build "$win" -j "$jobs"
