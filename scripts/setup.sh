#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian machine.
# Run as root, or as a user who may use sudo: it then runs itself through
# sudo. Safe to run again: when all is present it only checks.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: run as root (there is no sudo here)" >&2; exit 1; }
  exec sudo "$0" "$@"
fi

packages=(
  cmake make g++ pkg-config
  g++-mingw-w64-i686 binutils-mingw-w64-i686
  wine wine32:i386 wine64
  xvfb x11-apps imagemagick
  locales
  googletest
  osslsigncode openssl
  liblnk-utils icoutils pev nsis
)

missing=()
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine takes its ANSI code page from LANG; Russian texts need 1251.
if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf-\?8$'; then
  sed -i 's/^# *ru_RU.UTF-8/ru_RU.UTF-8/' /etc/locale.gen
  grep -q '^ru_RU.UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi

# The mingw posix/win32 thread variants: take the win32 one so that no
# winpthread DLL is needed (it is linked statically anyway).
for t in g++ gcc; do
  if update-alternatives --list i686-w64-mingw32-$t >/dev/null 2>&1; then
    alt=$(update-alternatives --list i686-w64-mingw32-$t | grep -- '-win32$' | head -n1 || true)
    [ -n "$alt" ] && update-alternatives --set i686-w64-mingw32-$t "$alt" >/dev/null
  fi
done
echo "setup: all present"
