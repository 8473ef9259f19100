#!/usr/bin/env bash
# Builds, then runs every test: the host tests natively, the Windows tests
# under Wine in fresh prefixes made inside build/win (cmake/WineTests.cmake
# lists them). Ends with the slowest entries of the Wine run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
win=$root/build/win
# The includes first: an arrow between rooms that docs/architecture.md does
# not allow fails here, before anything is built.
"$root/scripts/check-rooms.sh"
"$root/scripts/build.sh"
ctest --test-dir "$root/build/host" --output-on-failure -j "${JOBS:-$(nproc)}"

log=$(mktemp)
# Each prefix's Wine session ends with its last test; one that an
# interrupted run left is ended here.
end_sessions() {
  for stamp in "$win"/prefixes/*/.vantorel-prefix; do
    [ -e "$stamp" ] && "$root/scripts/wine-session.sh" stop "$(dirname "$stamp")"
  done
  rm -f "$log"
}
trap end_sessions EXIT
set +e
ctest --test-dir "$win" --output-on-failure -j "${JOBS:-8}" | tee "$log"
status=${PIPESTATUS[0]}
set -e
echo "The slowest entries:"
sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" \
  | sort -rn | head -n 10 | awk '{ printf "  %7.1f s  %s\n", $1, $2 }'
exit $status
