#!/usr/bin/env bash
# A maker's build, as README describes it, from a small maker folder without
# an uninstaller:
#   1. two checkouts in different folders (names of different lengths) build
#      the installer of the same payload folders; the installers and the
#      uninstallers they carry are the same bytes;
#   2. the configure says that the project's uninstaller is added; a maker's
#      own Uninstall.exe is said to be kept and is packed as it is;
#   3. a changed icon rebuilds the installer's resources (the bytes change)
#      and the icon put back gives the first bytes again;
#   4. a folder without Vantorel.exe at its root, or a work-data folder
#      that is missing, stops the configure with a message naming it;
#   5. signing with a certificate made here: osslsigncode verifies the
#      installer and the uninstaller it carries, and the key's content is in
#      no build log; the signing step alone: its time follows
#      SOURCE_DATE_EPOCH, an encrypted key takes its password from a file,
#      and a failed signing leaves no file behind.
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

configure "$first" "$out/configure-a.log" &
configure "$second" "$out/configure-b.log" &
wait %1; wait %2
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
    if cmake -S "$first" -B "$out/refusal-$n" -DCMAKE_TOOLCHAIN_FILE="$first/cmake/i686-w64-mingw32.cmake"          -DVPACK="$vpack" -DVANTOREL_APP_DIR="$app" -DVANTOREL_WORK_DIR="$work" >"$log" 2>&1; then
      fail "the configure accepted VANTOREL_APP_DIR=$app VANTOREL_WORK_DIR=$work"
    fi
    # CMake wraps long messages; compare the words.
    tr -s ' \n' ' ' <"$log" | grep -qF "$message" || { cat "$log"; fail "the configure did not say: $message"; }
  done
}

# A folder with its own uninstaller: only the payload is built.
own_uninstaller() {
  local app=$out/own-app build=$out/own-build
  mkdir -p "$app"
  cp "$out/maker/app/Vantorel.exe" "$app/Vantorel.exe"
  printf 'MZ the maker'"'"'s own uninstaller' > "$app/Uninstall.exe"
  cmake -S "$first" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$first/cmake/i686-w64-mingw32.cmake" -DVPACK="$vpack" \
    -DVANTOREL_APP_DIR="$app" -DVANTOREL_WORK_DIR="$out/maker/work" >"$out/own-configure.log" 2>&1 \
    || { cat "$out/own-configure.log"; fail "the configure refused a folder with its own Uninstall.exe"; }
  tr -s ' \n' ' ' <"$out/own-configure.log" | grep -qF "Uninstall.exe: the maker's own, from $app" \
    || { cat "$out/own-configure.log"; fail "the configure does not say that it keeps the maker's Uninstall.exe"; }
  cmake --build "$build" --target vantorel_payload >"$out/own-build.log" 2>&1 \
    || { cat "$out/own-build.log"; fail "the payload of a folder with its own Uninstall.exe was not packed"; }
  local size offset
  read -r size offset < <("$vpack" list "$build/payload/payload109.bin" | awk '$NF == "Uninstall.exe" { print $1, $2 }')
  [ -n "${size:-}" ] || fail "the payload of a folder with its own Uninstall.exe has none"
  [ "$size" = "$(stat -c %s "$app/Uninstall.exe")" ] \
    && cmp -s -i "$offset:0" -n "$size" "$build/payload/payload109.bin" "$app/Uninstall.exe" \
    || fail "the payload's Uninstall.exe is not the maker's own"
}

build "$first" "$out/build-a.log" &
build "$second" "$out/build-b.log" &
refusals &
own_uninstaller &
wait %1; wait %2; wait %3; wait %4

same() {  # what, file, file
  cmp -s "$2" "$3" && return 0
  echo "maker_builds: $1 differ between the two checkouts; the first differences (offset, bytes):" >&2
  cmp -l "$2" "$3" | head -n 10 >&2 || true
  exit 1
}
same "the installers" "$first/build/win/VantorelSetup.exe" "$second/build/win/VantorelSetup.exe"
same "the uninstallers" "$first/build/win/demo/Uninstall.exe" "$second/build/win/demo/Uninstall.exe"
same "the payloads" "$first/build/win/payload/payload109.bin" "$second/build/win/payload/payload109.bin"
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

# The icon, changed and put back.
cp "$second/resources/vantorel.ico" "$out/icon.keep"
cp "$second/demo/app/vantorel_app.ico" "$second/resources/vantorel.ico"
build "$second" "$out/build-icon.log"
cmp -s "$first/build/win/VantorelSetup.exe" "$second/build/win/VantorelSetup.exe" \
  && fail "a changed icon left the installer as it was"
cp "$out/icon.keep" "$second/resources/vantorel.ico"
build "$second" "$out/build-icon-back.log"
same "the installers with the icon put back" "$first/build/win/VantorelSetup.exe" "$second/build/win/VantorelSetup.exe"
echo "maker_builds: a changed icon rebuilt the resources"

# Signing, in the second checkout.
sign=$out/sign
mkdir -p "$sign"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$sign/key.pem" -out "$sign/cert.pem" -days 30 \
  -subj "/CN=Vantorel test signer" >"$sign/openssl.log" 2>&1 || { cat "$sign/openssl.log"; fail "openssl failed"; }
configure "$second" "$out/configure-signed.log" -DVANTOREL_SIGN_CERT="$sign/cert.pem" -DVANTOREL_SIGN_KEY="$sign/key.pem"
build "$second" "$out/build-signed.log"
for program in "$second/build/win/VantorelSetup.exe" "$second/build/win/demo/Uninstall.exe"; do
  osslsigncode verify -CAfile "$sign/cert.pem" -in "$program" >"$sign/verify.log" 2>&1 \
    || { cat "$sign/verify.log"; fail "osslsigncode verify fails for $program"; }
  grep -q 'Message digest algorithm *: SHA256' "$sign/verify.log" || { cat "$sign/verify.log"; fail "$program is not signed with SHA-256"; }
done
# The packed uninstaller is the signed one.
cmp -s "$second/build/win/demo/Uninstall.exe" "$first/build/win/demo/Uninstall.exe" \
  && fail "the signed build's uninstaller is the unsigned one"
key_line=$(sed -n 2p "$sign/key.pem")
if grep -rqF -- "$key_line" "$out"/*.log "$second/build/win/CMakeCache.txt"; then
  fail "a build log shows the private key's content"
fi
# With SOURCE_DATE_EPOCH the signing time is that one, so a signed build
# can be reproduced: the build's signing step, run on its own.
cp "$first/build/win/VantorelSetup.exe" "$sign/epoch.exe"
SOURCE_DATE_EPOCH=1700000000 cmake -DFILE="$sign/epoch.exe" -DCERT="$sign/cert.pem" -DKEY="$sign/key.pem" \
  -DTOOL="$(command -v osslsigncode)" -P "$first/cmake/Signing.cmake"
osslsigncode verify -CAfile "$sign/cert.pem" -in "$sign/epoch.exe" >"$sign/verify.log" 2>&1 \
  || { cat "$sign/verify.log"; fail "osslsigncode verify fails for the installer signed at SOURCE_DATE_EPOCH"; }
grep -q 'Signing time: Nov 14 22:13:20 2023 GMT' "$sign/verify.log" \
  || { cat "$sign/verify.log"; fail "the signing time is not SOURCE_DATE_EPOCH's"; }
# An encrypted key with its password in a file; and a key that is not the
# certificate's, which must leave no file that looks signed.
printf 'a password of the test\n' > "$sign/pass.txt"
openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -aes-256-cbc -pass "file:$sign/pass.txt" \
  -out "$sign/encrypted-key.pem" >"$sign/openssl.log" 2>&1 || { cat "$sign/openssl.log"; fail "openssl failed"; }
openssl req -x509 -new -key "$sign/encrypted-key.pem" -passin "file:$sign/pass.txt" -out "$sign/encrypted-cert.pem" \
  -days 30 -subj "/CN=Vantorel test signer, encrypted key" >"$sign/openssl.log" 2>&1 \
  || { cat "$sign/openssl.log"; fail "openssl failed"; }
cp "$first/build/win/VantorelSetup.exe" "$sign/encrypted.exe"
cmake -DFILE="$sign/encrypted.exe" -DCERT="$sign/encrypted-cert.pem" -DKEY="$sign/encrypted-key.pem" \
  -DPASS_FILE="$sign/pass.txt" -DTOOL="$(command -v osslsigncode)" -P "$first/cmake/Signing.cmake" \
  >"$sign/encrypted.log" 2>&1 || { cat "$sign/encrypted.log"; fail "signing with an encrypted key and its password file failed"; }
osslsigncode verify -CAfile "$sign/encrypted-cert.pem" -in "$sign/encrypted.exe" >"$sign/verify.log" 2>&1 \
  || { cat "$sign/verify.log"; fail "osslsigncode verify fails for the installer signed with an encrypted key"; }
cp "$first/build/win/VantorelSetup.exe" "$sign/mismatched.exe"
if cmake -DFILE="$sign/mismatched.exe" -DCERT="$sign/cert.pem" -DKEY="$sign/encrypted-key.pem" \
     -DPASS_FILE="$sign/pass.txt" -DTOOL="$(command -v osslsigncode)" -P "$first/cmake/Signing.cmake" \
     >"$sign/mismatched.log" 2>&1; then
  fail "signing with a key that is not the certificate's succeeded"
fi
[ ! -e "$sign/mismatched.exe" ] && [ ! -e "$sign/mismatched.exe.signed" ] \
  || fail "a failed signing left $sign/mismatched.exe behind"
echo "maker_builds: the signed installer verifies"
