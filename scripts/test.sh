#!/usr/bin/env bash
# Builds, then runs every test: the host tests natively, the Windows tests
# under Wine in fresh prefixes made inside build/win (64-bit and 32-bit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh"
ctest --test-dir "$root/build/host" --output-on-failure -j "${JOBS:-$(nproc)}"
ctest --test-dir "$root/build/win" --output-on-failure -j "${JOBS:-8}"
