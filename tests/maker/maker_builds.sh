#!/usr/bin/env bash
# A maker's build, as README describes it, from a small maker folder without
# an uninstaller:
#   1. two checkouts in different folders (names of different lengths) build
#      the installer of the same payload folders, the first through the
#      configure's settings (scripts/build.sh's way), the second through
#      scripts/make-installer.sh: the installers and the uninstallers they
#      carry are the same bytes; the command built nothing but what ships,
#      and its summary tells the installer's size, checksum and contents;
#   2. the configure says that the project's uninstaller is added; a maker's
#      own Uninstall.exe is said to be kept and is packed as it is, and
#      without a work-data folder the installer carries no work data;
#   3. the command refuses, with every problem on a line of its own, before
#      it compiles anything and without making an installer: a tree of bad
#      names, a path too deep for the default folders (with the room it
#      has), a folder named Uninstall.exe; without --work it makes an
#      installer without work data and says so, and it says an empty
#      folder once;
#   4. a changed icon rebuilds the installer's resources (the bytes change)
#      and the icon put back gives the first bytes again;
#   5. a folder without Vantorel.exe at its root, or a work-data folder
#      that is missing, stops the configure with a message naming it;
#   6. signing through the command, time-stamped by a time-stamping server
#      started here on 127.0.0.1: osslsigncode verifies the installer and
#      the uninstaller it carries, also at a time after the certificate has
#      expired, and the key's content is in no build log; the signing step
#      alone: its time follows SOURCE_DATE_EPOCH, an encrypted key takes its
#      password from a file, and a failed signing (a key that is not the
#      certificate's, a time-stamping server that does not answer) leaves
#      no file behind.
# Only the installer and what it needs are built (target VantorelSetup).
# The first build's installer and the signed one are left for the
# end-to-end scenarios (tests/maker/CMakeLists.txt).
#
#   maker_builds.sh SOURCE_ROOT VPACK DEMO_APP_EXE OUT
set -euo pipefail
if [ $# -ne 4 ]; then
  echo "usage: $0 SOURCE_ROOT VPACK DEMO_APP_EXE OUT" >&2
  exit 2
fi
src=$1 vpack=$2 demo_app=$3 out=$4
jobs=${JOBS:-4}

fail() { echo "maker_builds: $*" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out/maker/app/docs/ru" "$out/maker/work/data" "$out/maker/work/workdir"
cp "$demo_app" "$out/maker/app/Vantorel.exe"
printf 'Read me\r\n' > "$out/maker/app/readme.txt"
printf 'Справка\r\n' > "$out/maker/app/docs/ru/Справка.txt"
printf '[settings]\r\nlevel=2\r\n' > "$out/maker/work/data/settings.ini"
# The demo application, standing in for the maker's, reads this.
printf 'serviceinfo = updates.maker.example\r\nsitesinfo = www.maker.example:80\r\n' > "$out/maker/work/workdir/serviceinfo"

# A checkout: the tracked tree as it is on disk, without build folders.
checkout() {
  mkdir -p "$1"
  tar -C "$src" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$1" -xf -
}
first=$out/a/src
second=$out/checkout-in-a-longer-folder/vantorel-source
checkout "$first"
checkout "$second"

configure() {  # checkout, log, extra settings...
  local tree=$1 log=$2
  shift 2
  cmake -S "$tree" -B "$tree/build/win" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/i686-w64-mingw32.cmake" -DVPACK="$vpack" \
    -DVANTOREL_APP_DIR="$out/maker/app" -DVANTOREL_WORK_DIR="$out/maker/work" "$@" >"$log" 2>&1 \
    || { cat "$log"; fail "the configure of $tree failed"; }
}
build() {  # checkout, log
  cmake --build "$1/build/win" --target VantorelSetup -j "$jobs" --verbose >"$2" 2>&1 \
    || { tail -n 40 "$2"; fail "the build in $1 failed"; }
}
# The maker's command, in the second checkout, with its build folder.
made=$second/build/maker
make_installer() {  # log, options...
  local log=$1
  shift
  JOBS=$jobs "$second/scripts/make-installer.sh" "$@" >"$log" 2>&1 \
    || { cat "$log"; fail "make-installer.sh $* failed"; }
}
# A line of the command's summary, whole.
summary_says() {  # log, name, value
  grep -qxF -- "$(printf '  %-14s %s' "$2" "$3")" "$1" || { cat "$1"; fail "the summary does not say: $2  $3"; }
}

configure "$first" "$out/configure-a.log"
grep -q "Uninstall.exe: $out/maker/app has none; the build adds the project's uninstaller" "$out/configure-a.log" \
  || { cat "$out/configure-a.log"; fail "the configure does not say that it adds the uninstaller"; }

# What the configure refuses: settings, and the message it must give.
refusals() {
  mkdir -p "$out/no-app/docs"
  printf 'x' > "$out/no-app/docs/Vantorel.exe"  # not at the root
  local cases=(
    "$out/no-app|$out/maker/work|VANTOREL_APP_DIR: $out/no-app has no Vantorel.exe at its root"
    "$out/maker/app|$out/missing-work|VANTOREL_WORK_DIR: $out/missing-work is not a folder"
    "$out/missing-app|$out/maker/work|VANTOREL_APP_DIR: $out/missing-app is not a folder"
  )
  local n=0 item app work message log
  for item in "${cases[@]}"; do
    IFS='|' read -r app work message <<<"$item"
    n=$((n + 1))
    log=$out/refusal-$n.log
    if cmake -S "$first" -B "$out/refusal-$n" -DCMAKE_TOOLCHAIN_FILE="$first/cmake/i686-w64-mingw32.cmake" \
         -DVPACK="$vpack" -DVANTOREL_APP_DIR="$app" -DVANTOREL_WORK_DIR="$work" >"$log" 2>&1; then
      fail "the configure accepted VANTOREL_APP_DIR=$app VANTOREL_WORK_DIR=$work"
    fi
    # CMake wraps long messages; compare the words.
    tr -s ' \n' ' ' <"$log" | grep -qF "$message" || { cat "$log"; fail "the configure did not say: $message"; }
  done
}

# A folder with its own uninstaller, configured without a work-data folder:
# only the payload is built. The demo's work data must not stand in for
# the maker's.
own_uninstaller() {
  local app=$out/own-app build=$out/own-build
  mkdir -p "$app"
  cp "$out/maker/app/Vantorel.exe" "$app/Vantorel.exe"
  printf 'MZ the maker'"'"'s own uninstaller' > "$app/Uninstall.exe"
  cmake -S "$first" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$first/cmake/i686-w64-mingw32.cmake" -DVPACK="$vpack" \
    -DVANTOREL_APP_DIR="$app" >"$out/own-configure.log" 2>&1 \
    || { cat "$out/own-configure.log"; fail "the configure refused a folder with its own Uninstall.exe"; }
  tr -s ' \n' ' ' <"$out/own-configure.log" | grep -qF "Uninstall.exe: the maker's own, from $app" \
    || { cat "$out/own-configure.log"; fail "the configure does not say that it keeps the maker's Uninstall.exe"; }
  tr -s ' \n' ' ' <"$out/own-configure.log" | grep -qF "Work data: none; VANTOREL_WORK_DIR is not set" \
    || { cat "$out/own-configure.log"; fail "the configure does not say that there is no work data"; }
  cmake --build "$build" --target vantorel_payload >"$out/own-build.log" 2>&1 \
    || { cat "$out/own-build.log"; fail "the payload of a folder with its own Uninstall.exe was not packed"; }
  local size offset
  read -r size offset < <("$vpack" list "$build/payload/payload109.bin" | awk '$NF == "Uninstall.exe" { print $1, $2 }')
  [ -n "${size:-}" ] || fail "the payload of a folder with its own Uninstall.exe has none"
  [ "$size" = "$(stat -c %s "$app/Uninstall.exe")" ] \
    && cmp -s -i "$offset:0" -n "$size" "$build/payload/payload109.bin" "$app/Uninstall.exe" \
    || fail "the payload's Uninstall.exe is not the maker's own"
  [ "$(od -An -tx1 "$build/payload/payload110.bin" | tr -d ' \n')" = 00000000 ] \
    || fail "without VANTOREL_WORK_DIR the payload carries work data: $("$vpack" list "$build/payload/payload110.bin")"
}

build "$first" "$out/build-a.log" &
make_installer "$out/make-b.log" --app "$out/maker/app" --work "$out/maker/work" --out "$out/made/VantorelSetup.exe" &
refusals &
own_uninstaller &
wait %1; wait %2; wait %3; wait %4

same() {  # what, file, file
  cmp -s "$2" "$3" && return 0
  echo "maker_builds: $1 differ; the first differences (offset, bytes):" >&2
  cmp -l "$2" "$3" | head -n 10 >&2 || true
  exit 1
}
same "the installers of the two checkouts" "$first/build/win/VantorelSetup.exe" "$out/made/VantorelSetup.exe"
same "the uninstallers of the two checkouts" "$first/build/win/demo/Uninstall.exe" "$made/win/demo/Uninstall.exe"
same "the payloads of the two checkouts" "$first/build/win/payload/payload109.bin" "$made/win/payload/payload109.bin"
# Two builds may link in the same second; a link time must not be there at
# all (PE header: e_lfanew at 0x3C, the time 8 bytes after it).
link_time() {
  local pe
  pe=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  od -An -tu4 -j $((pe + 8)) -N 4 "$1" | tr -d ' '
}
for program in "$first/build/win/VantorelSetup.exe" "$first/build/win/demo/Uninstall.exe"; do
  [ "$(link_time "$program")" = 0 ] || fail "$program records the link time $(link_time "$program")"
done
"$vpack" list "$first/build/win/payload/payload109.bin" | grep -q 'Uninstall.exe' \
  || fail "the payload carries no Uninstall.exe"
echo "maker_builds: the two checkouts built the same installer ($(stat -c %s "$first/build/win/VantorelSetup.exe") bytes)"

# The command built what ships and nothing else: no test program,
# benchmark or picture, not even their build rules.
# (CMake's own probes of the compilers aside.)
built=$(cd "$made" && find . -name CMakeFiles -prune -o -type f \( -name '*.exe' -o -name '*.png' \) -print \
          | sort | tr '\n' ' ')
[ "$built" = "./win/VantorelSetup.exe ./win/demo/Uninstall.exe " ] || fail "the command built more than ships: $built"
for part in host/tests win/tests win/bench win/screenshots win/demo/tests; do
  [ ! -e "$made/$part" ] || fail "the command configured $part"
done
# Its summary: the installer, and what each folder put in (the program
# files with the added uninstaller).
files_and_bytes() {  # folder, more files...
  local folder=$1
  shift
  { find "$folder" -type f -printf '%s\n'; [ $# -eq 0 ] || stat -c %s "$@"; } \
    | awk '{ n++; b += $1 } END { printf "%d %s, %d bytes", n, n == 1 ? "file" : "files", b }'
}
summary_says "$out/make-b.log" Installer "$out/made/VantorelSetup.exe"
summary_says "$out/make-b.log" Size "$(stat -c %s "$out/made/VantorelSetup.exe") bytes"
summary_says "$out/make-b.log" SHA-256 "$(sha256sum "$out/made/VantorelSetup.exe" | cut -d' ' -f1)"
summary_says "$out/make-b.log" "Program files" \
  "$(files_and_bytes "$out/maker/app" "$made/win/demo/Uninstall.exe"), from $out/maker/app and the added Uninstall.exe"
summary_says "$out/make-b.log" Uninstall.exe \
  "the project's uninstaller, added: made with the folders' list of files, it removes what the installation wrote"
summary_says "$out/make-b.log" "Work data" "$(files_and_bytes "$out/maker/work"), from $out/maker/work"
summary_says "$out/make-b.log" Signed no
echo "maker_builds: make-installer.sh built only what ships, and said what it built"

# What the command refuses: each tree gets every problem on a line of its
# own, in the tree's order, then their count; the build step is never
# reached and no installer is made.
command_refusals() {
  local trees=$out/bad tree
  mkdir -p "$trees/names/docs" "$trees/deep/a" "$trees/uninstaller-folder/Uninstall.exe"
  for tree in names deep uninstaller-folder; do cp "$out/maker/app/Vantorel.exe" "$trees/$tree/"; done
  printf 'x' > "$trees/names/a<b.txt"
  printf 'x' > "$trees/names/docs/Readme.txt"
  printf 'x' > "$trees/names/docs/README.TXT"
  printf 'x' > "$trees/names/docs/nul.txt"
  printf 'x' > "$trees/names/docs/notes."
  printf 'x' > "$trees/names/文件.txt"
  ln -s Vantorel.exe "$trees/names/link.exe"
  # "\a\" and 201 characters: 204, one past the room beneath the longest
  # default folder.
  local deep_name
  deep_name=$(printf 'n%.0s' $(seq 201))
  printf 'x' > "$trees/deep/a/$deep_name"
  printf 'x' > "$trees/uninstaller-folder/Uninstall.exe/readme.txt"
  local cases=(
    "names|vpack: $trees/names/a<b.txt: name has the character '<'
vpack: $trees/names/docs: holds two names that differ only in letter case
vpack: $trees/names/docs/notes.: name ends with a dot
vpack: $trees/names/docs/nul.txt: name is a reserved device name
vpack: $trees/names/link.exe: is a symbolic link
vpack: $trees/names/文件.txt: name has a character that code page 1251 cannot represent
vpack: 6 problems; nothing was written"
    "deep|vpack: $trees/deep/a/$deep_name: path inside the payload is 204 characters; beneath the default install folder it has room for 203
vpack: 1 problem; nothing was written"
    "uninstaller-folder|vpack: $trees/uninstaller-folder/Uninstall.exe: is a folder; Remove starts Uninstall.exe from the install folder's root
vpack: 1 problem; nothing was written"
  )
  local item expected log n before
  before=$(sha256sum <"$made/build.log")
  for item in "${cases[@]}"; do
    tree=${item%%|*} expected=${item#*|}
    log=$out/refused-$tree.log
    if JOBS=$jobs "$second/scripts/make-installer.sh" --app "$trees/$tree" --work "$out/maker/work" \
         --out "$trees/$tree.exe" >"$log" 2>&1; then
      fail "make-installer.sh accepted $trees/$tree"
    fi
    n=$(wc -l <<<"$expected")
    # Each expected text begins the output's line at its place, and the
    # command's own last line follows them.
    paste -d '\n' <(head -n "$n" "$log") <(printf '%s\n' "$expected") \
      | awk 'NR % 2 { got = $0; next } index(got, $0) != 1 { bad = 1 } END { exit bad }' \
      || { cat "$log"; fail "make-installer.sh did not say, line by line: $expected"; }
    [ "$(wc -l <"$log")" = $((n + 1)) ] \
      && [ "$(tail -n 1 "$log")" = "make-installer: the folders cannot make an installer; nothing was built (the whole log: $made/configure.log)" ] \
      || { cat "$log"; fail "make-installer.sh said more or less than the problems of $tree"; }
    [ ! -e "$trees/$tree.exe" ] || fail "make-installer.sh made an installer of $trees/$tree"
  done
  [ "$(sha256sum <"$made/build.log")" = "$before" ] || fail "a refused tree reached the build step"
}
command_refusals
# Without --work: no work data, and the summary says so. This application
# folder holds an empty folder too, which the payload cannot carry: said
# once, though the configure's check, the list of files and the packing
# all read the folder.
cp -r "$out/maker/app" "$out/with-empty-folder"
mkdir "$out/with-empty-folder/logs"
make_installer "$out/make-no-work.log" --app "$out/with-empty-folder" --out "$out/no-work/VantorelSetup.exe"
summary_says "$out/make-no-work.log" "Work data" "no work data (no --work given)"
[ "$(od -An -tx1 "$made/win/payload/payload110.bin" | tr -d ' \n')" = 00000000 ] \
  || fail "without --work the installer carries work data: $("$vpack" list "$made/win/payload/payload110.bin")"
[ "$(grep -c '^vpack: warning: ' "$out/make-no-work.log")" = 1 ] \
  && grep -qxF "vpack: warning: $out/with-empty-folder/logs: empty folder; the payload carries only files, so it will not be created" \
       "$out/make-no-work.log" || { cat "$out/make-no-work.log"; fail "the empty folder is not said once"; }
echo "maker_builds: make-installer.sh refused the bad trees, each problem named, said when it had no work data and an empty folder once"

# The icon, changed and put back, through the command.
cp "$second/resources/vantorel.ico" "$out/icon.keep"
cp "$second/demo/app/vantorel_app.ico" "$second/resources/vantorel.ico"
make_installer "$out/make-icon.log" --app "$out/maker/app" --work "$out/maker/work" --out "$out/icon/VantorelSetup.exe"
cmp -s "$first/build/win/VantorelSetup.exe" "$out/icon/VantorelSetup.exe" \
  && fail "a changed icon left the installer as it was"
cp "$out/icon.keep" "$second/resources/vantorel.ico"
make_installer "$out/make-icon-back.log" --app "$out/maker/app" --work "$out/maker/work" --out "$out/icon/VantorelSetup.exe"
same "the installers with the icon put back" "$first/build/win/VantorelSetup.exe" "$out/icon/VantorelSetup.exe"
echo "maker_builds: a changed icon rebuilt the resources"

# Signing through the command, time-stamped by a time-stamping authority of
# this test: a root of its own, and the authority's certificate, for time
# stamping only.
sign=$out/sign
tsa=$sign/tsa
mkdir -p "$tsa"
openssl_quietly() {
  openssl "$@" >"$sign/openssl.log" 2>&1 || { cat "$sign/openssl.log"; fail "openssl $1 failed"; }
}
openssl_quietly req -x509 -newkey rsa:2048 -nodes -keyout "$sign/key.pem" -out "$sign/cert.pem" -days 30 \
  -subj "/CN=Vantorel test signer"
openssl_quietly req -x509 -newkey rsa:2048 -nodes -keyout "$tsa/root-key.pem" -out "$tsa/root.pem" -days 30 \
  -subj "/CN=Vantorel test time-stamping root" -addext "basicConstraints=critical,CA:TRUE" \
  -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl_quietly req -new -newkey rsa:2048 -nodes -keyout "$tsa/key.pem" -out "$tsa/request.pem" \
  -subj "/CN=Vantorel test time-stamping authority"
printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n' \
  >"$tsa/extensions.cnf"
openssl_quietly x509 -req -in "$tsa/request.pem" -CA "$tsa/root.pem" -CAkey "$tsa/root-key.pem" -set_serial 1 \
  -out "$tsa/cert.pem" -days 30 -extfile "$tsa/extensions.cnf"
echo 01 >"$tsa/serial"
printf '%s\n' "[ tsa ]" "default_tsa = test_tsa" "[ test_tsa ]" "serial = $tsa/serial" \
  "signer_cert = $tsa/cert.pem" "certs = $tsa/cert.pem" "signer_key = $tsa/key.pem" "signer_digest = sha256" \
  "default_policy = 1.2.3.4.1" "digests = sha256, sha384, sha512" "accuracy = secs:1" "ordering = yes" \
  "tsa_name = yes" "ess_cert_id_chain = no" "ess_cert_id_alg = sha256" >"$tsa/tsa.cnf"
/usr/bin/python3 "$src/tests/maker/timestamp_server.py" "$tsa" 2>"$tsa/server.log" &
tsa_server=$!
trap 'kill "$tsa_server" 2>/dev/null || true' EXIT
# It listens once it has written its port.
while [ ! -e "$tsa/port" ]; do
  kill -0 "$tsa_server" 2>/dev/null || { cat "$tsa/server.log"; fail "the time-stamping server did not start"; }
  sleep 0.1
done
stamper=http://127.0.0.1:$(cat "$tsa/port")
make_installer "$out/make-signed.log" --app "$out/maker/app" --work "$out/maker/work" \
  --out "$out/signed/VantorelSetup.exe" --sign-cert "$sign/cert.pem" --sign-key "$sign/key.pem" --timestamp "$stamper"
summary_says "$out/make-signed.log" Signed "yes, SHA-256, by CN = Vantorel test signer, time-stamped by $stamper"
grep -qx 'Signing Uninstall.exe' "$made/build.log" && grep -qx 'Signing VantorelSetup.exe' "$made/build.log" \
  || { grep -i signing "$made/build.log"; fail "the build log does not name the files it signs"; }
# A time stamp keeps a signature valid after its certificate has expired:
# checked now and 60 days on (the certificate is good for 30).
later=$(($(date +%s) + 60 * 86400))
for program in "$out/signed/VantorelSetup.exe" "$made/win/demo/Uninstall.exe"; do
  for at in now "$later"; do
    at_option=()
    [ "$at" = now ] || at_option=(-time "$at")
    osslsigncode verify -CAfile "$sign/cert.pem" -TSA-CAfile "$tsa/root.pem" "${at_option[@]}" -in "$program" \
      >"$sign/verify.log" 2>&1 || { cat "$sign/verify.log"; fail "osslsigncode verify fails for $program (at $at)"; }
    grep -q 'Message digest algorithm *: SHA256' "$sign/verify.log" \
      || { cat "$sign/verify.log"; fail "$program is not signed with SHA-256"; }
    grep -q 'Timestamp Server Signature verification: ok' "$sign/verify.log" \
      || { cat "$sign/verify.log"; fail "$program has no time stamp that verifies"; }
  done
done
# The packed uninstaller is the signed one.
cmp -s "$made/win/demo/Uninstall.exe" "$first/build/win/demo/Uninstall.exe" \
  && fail "the signed build's uninstaller is the unsigned one"
key_line=$(sed -n 2p "$sign/key.pem")
if grep -rqF -- "$key_line" "$out"/*.log "$made"/*.log "$made/win/CMakeCache.txt"; then
  fail "a build log shows the private key's content"
fi
# With SOURCE_DATE_EPOCH the signing time is that one, so a signed build
# can be reproduced: the build's signing step, run on its own. Without a
# time stamp that signature stops verifying when the certificate expires.
cp "$first/build/win/VantorelSetup.exe" "$sign/epoch.exe"
SOURCE_DATE_EPOCH=1700000000 cmake -DFILE="$sign/epoch.exe" -DCERT="$sign/cert.pem" -DKEY="$sign/key.pem" \
  -DTOOL="$(command -v osslsigncode)" -P "$first/cmake/Signing.cmake"
osslsigncode verify -CAfile "$sign/cert.pem" -in "$sign/epoch.exe" >"$sign/verify.log" 2>&1 \
  || { cat "$sign/verify.log"; fail "osslsigncode verify fails for the installer signed at SOURCE_DATE_EPOCH"; }
grep -q 'Signing time: Nov 14 22:13:20 2023 GMT' "$sign/verify.log" \
  || { cat "$sign/verify.log"; fail "the signing time is not SOURCE_DATE_EPOCH's"; }
if osslsigncode verify -CAfile "$sign/cert.pem" -time "$later" -in "$sign/epoch.exe" >"$sign/verify.log" 2>&1; then
  fail "a signature without a time stamp verifies after its certificate has expired"
fi
# An encrypted key with its password in a file.
printf 'a password of the test\n' >"$sign/pass.txt"
openssl_quietly genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -aes-256-cbc -pass "file:$sign/pass.txt" \
  -out "$sign/encrypted-key.pem"
openssl_quietly req -x509 -new -key "$sign/encrypted-key.pem" -passin "file:$sign/pass.txt" \
  -out "$sign/encrypted-cert.pem" -days 30 -subj "/CN=Vantorel test signer, encrypted key"
cp "$first/build/win/VantorelSetup.exe" "$sign/encrypted.exe"
cmake -DFILE="$sign/encrypted.exe" -DCERT="$sign/encrypted-cert.pem" -DKEY="$sign/encrypted-key.pem" \
  -DPASS_FILE="$sign/pass.txt" -DTOOL="$(command -v osslsigncode)" -P "$first/cmake/Signing.cmake" \
  >"$sign/encrypted.log" 2>&1 || { cat "$sign/encrypted.log"; fail "signing with an encrypted key and its password file failed"; }
osslsigncode verify -CAfile "$sign/encrypted-cert.pem" -in "$sign/encrypted.exe" >"$sign/verify.log" 2>&1 \
  || { cat "$sign/verify.log"; fail "osslsigncode verify fails for the installer signed with an encrypted key"; }
# Failed signings leave no file that looks signed: a key that is not the
# certificate's, and a time-stamping server that no longer answers.
kill "$tsa_server"
wait "$tsa_server" 2>/dev/null || true
failed_signings=(
  "mismatched|-DKEY=$sign/encrypted-key.pem|-DPASS_FILE=$sign/pass.txt"
  "unstamped|-DKEY=$sign/key.pem|-DTIMESTAMP=$stamper"
)
for item in "${failed_signings[@]}"; do
  IFS='|' read -r name key_setting other_setting <<<"$item"
  cp "$first/build/win/VantorelSetup.exe" "$sign/$name.exe"
  if cmake -DFILE="$sign/$name.exe" -DCERT="$sign/cert.pem" "$key_setting" "$other_setting" \
       -DTOOL="$(command -v osslsigncode)" -P "$first/cmake/Signing.cmake" >"$sign/$name.log" 2>&1; then
    fail "the $name signing succeeded"
  fi
  [ ! -e "$sign/$name.exe" ] && [ ! -e "$sign/$name.exe.signed" ] || fail "a failed signing left $sign/$name.exe behind"
done
echo "maker_builds: the signed and time-stamped installer verifies"
