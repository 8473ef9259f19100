#!/usr/bin/env bash
# A maker's installer in one command:
#
#   scripts/make-installer.sh --app DIR --work DIR [--out FILE]
#                             [--sign-cert PEM --sign-key PEM [--timestamp URL]]
#
#   --app DIR        the application's folder, Vantorel.exe at its root (resource 109)
#   --work DIR       the work data's folder (resource 110); left out, the
#                    installer carries no work data, and the summary says so
#   --out FILE       where the installer goes (default build/maker/VantorelSetup.exe)
#   --sign-cert PEM, --sign-key PEM
#                    sign the installer and the project's uninstaller (Authenticode, SHA-256)
#   --timestamp URL  an RFC 3161 time-stamping server for the signatures, so
#                    that they stay valid after the certificate expires
#
# It builds only what ships, in build/maker of its own (host: the packer;
# win: the installer and, for a folder without one, the project's
# uninstaller), checks both folders before it compiles anything (every
# problem, one line each), and ends with a summary: the installer's path,
# size and SHA-256, what each folder put in, which Uninstall.exe was packed
# and whether it was signed. The same folders give the installer that
# scripts/build.sh -DVANTOREL_APP_DIR=... -DVANTOREL_WORK_DIR=... gives,
# byte for byte. The logs of each step stay in build/maker.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/maker
jobs=${JOBS:-$(nproc)}
started=$(date +%s%N)

# The comment above, from the command line to the options, is the usage.
usage() {  # status, problem...
  local status=$1
  shift
  [ $# -eq 0 ] || echo "make-installer: $*" >&2
  { echo usage:; sed -n '4,14s/^# \{0,1\}//p' "$0"; } | if [ "$status" = 0 ]; then cat; else cat >&2; fi
  exit "$status"
}
fail() { echo "make-installer: $*" >&2; exit 1; }

app='' work='' out='' cert='' key='' timestamp=''
while [ $# -gt 0 ]; do
  case $1 in
    --app|--work|--out|--sign-cert|--sign-key|--timestamp)
      [ $# -ge 2 ] || usage 2 "$1 needs a value"
      case $1 in
        --app) app=$2 ;; --work) work=$2 ;; --out) out=$2 ;;
        --sign-cert) cert=$2 ;; --sign-key) key=$2 ;; --timestamp) timestamp=$2 ;;
      esac
      shift 2 ;;
    -h|--help) usage 0 ;;
    *) usage 2 "unknown option $1" ;;
  esac
done
[ -n "$app" ] || usage 2 "--app is missing"
{ [ -n "$cert" ] && [ -n "$key" ]; } || { [ -z "$cert" ] && [ -z "$key" ]; } \
  || usage 2 "signing needs both --sign-cert and --sign-key"
[ -z "$timestamp" ] || [ -n "$cert" ] || usage 2 "--timestamp needs --sign-cert and --sign-key"

# Absolute paths: the build runs elsewhere, and the summary names them.
absolute() { realpath -m -- "$1"; }
app=$(absolute "$app")
[ -z "$work" ] || work=$(absolute "$work")
out=$(absolute "${out:-$build/VantorelSetup.exe}")
[ -z "$cert" ] || { cert=$(absolute "$cert"); key=$(absolute "$key"); }

[ -d "$app" ] || fail "--app: $app is not a folder"
[ -z "$work" ] || [ -d "$work" ] || fail "--work: $work is not a folder"

mkdir -p "$build"
# An installer that a failed run left at --out would not be that of these
# folders.
rm -f -- "$out"
# Runs a step with its output in a log of its own. A failed step shows the
# packer's lines (every problem of the folders, and their count) and
# CMake's errors, or else the end of its log.
step() {  # log, what a failure means, command...
  local log=$build/$1 failure=$2 errors
  shift 2
  "$@" >"$log" 2>&1 && return 0
  errors=$(awk '/^CMake Error/ { on = 1; next } /^(Call Stack|-- )/ { on = 0 } on && NF { sub(/^  /, ""); print }' \
             "$log" | grep -v '^The packer refused the folders' || true)
  grep '^vpack: ' "$log" >&2 || [ -n "$errors" ] || grep -v '^-- ' "$log" | tail -n 40 >&2
  [ -z "$errors" ] || echo "$errors" >&2
  fail "$failure (the whole log: $log)"
}

step host-configure.log "the packer's configure failed" \
  cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_TESTS=OFF
step host-build.log "the packer's build failed" cmake --build "$build/host" --target vpack -j "$jobs"
# Every setting is given, the empty ones too: the cache would otherwise
# keep what an earlier run of this command set.
step configure.log "the folders cannot make an installer; nothing was built" \
  cmake -S "$root" -B "$build/win" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" -DVPACK="$build/host/tools/packer/vpack" \
  -DVANTOREL_TESTS=OFF --log-level=NOTICE \
  -DVANTOREL_APP_DIR="$app" -DVANTOREL_WORK_DIR="$work" \
  -DVANTOREL_SIGN_CERT="$cert" -DVANTOREL_SIGN_KEY="$key" -DVANTOREL_SIGN_PASS_FILE= \
  -DVANTOREL_SIGN_TIMESTAMP="$timestamp"
step build.log "the installer's build failed" cmake --build "$build/win" --target VantorelSetup -j "$jobs"

built=$build/win/VantorelSetup.exe
if [ "$out" != "$built" ]; then
  mkdir -p "$(dirname "$out")"
  cp -- "$built" "$out"
fi

# The summary. The packer's warnings come first, once each.
grep '^vpack: warning: ' "$build/build.log" >&2 || true
vpack=$build/host/tools/packer/vpack
packed() {  # container: "N files, B bytes", from its listing's last line
  "$vpack" list "$1" | tail -n 1 | awk '{ printf "%d %s, %s bytes", $2, $3, $1 }'
}
line() { printf '  %-14s %s\n' "$1" "$2"; }
tenths=$(( ($(date +%s%N) - started) / 100000000 ))
echo "make-installer: made in $((tenths / 10)).$((tenths % 10)) s"
line Installer "$out"
line Size "$(stat -c %s "$out") bytes"
line SHA-256 "$(sha256sum "$out" | cut -d' ' -f1)"
if grep -q "^Uninstall.exe: the maker's own" "$build/configure.log"; then
  line "Program files" "$(packed "$build/win/payload/payload109.bin"), from $app"
  line Uninstall.exe "the maker's own, from $app"
else
  line "Program files" "$(packed "$build/win/payload/payload109.bin"), from $app and the added Uninstall.exe"
  line Uninstall.exe "the project's uninstaller, added: made with the folders' list of files, it removes what the installation wrote"
fi
if [ -n "$work" ]; then
  line "Work data" "$(packed "$build/win/payload/payload110.bin"), from $work"
else
  line "Work data" "no work data (no --work given)"
fi
if [ -z "$cert" ]; then
  line Signed no
else
  signer=$(openssl x509 -noout -subject -in "$cert" | sed 's/^subject= *//')
  if [ -n "$timestamp" ]; then
    line Signed "yes, SHA-256, by $signer, time-stamped by $timestamp"
  else
    line Signed "yes, SHA-256, by $signer, without a time stamp (it stops verifying when the certificate expires)"
  fi
fi
