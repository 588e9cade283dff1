#!/bin/sh
# Installs what the build and the tests need on a fresh Debian machine, then the npm packages
# from the committed lock file. Quiet when everything is already there.
set -e
cd "$(dirname "$0")/.."

# command -> Debian package that provides it
need="cmake:cmake g++:g++ make:make x86_64-w64-mingw32-g++:g++-mingw-w64-x86-64
x86_64-w64-mingw32-windres:binutils-mingw-w64-x86-64 wine:wine wine64:wine64 icotool:icoutils
wrestool:icoutils chromium:chromium rsvg-convert:librsvg2-bin lame:lame zopflipng:zopfli
xvfb-run:xvfb xauth:xauth xwininfo:x11-utils import:imagemagick node:nodejs npm:npm
ffmpeg:ffmpeg strace:strace osslsigncode:osslsigncode openssl:openssl softhsm2-util:softhsm2"

missing=""
for pair in $need; do
  cmd=${pair%%:*}; pkg=${pair#*:}
  if [ "$cmd" = wine64 ]; then
    [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || missing="$missing $pkg"
  else
    command -v "$cmd" >/dev/null 2>&1 || missing="$missing $pkg"
  fi
done
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
fc-list 2>/dev/null | grep -qi dejavu || missing="$missing fonts-dejavu-core"
# OpenSSL's PKCS#11 engine, through which osslsigncode reaches a key on a token.
engines=$(openssl version -e 2>/dev/null | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')
[ -n "$engines" ] && [ -f "$engines/pkcs11.so" ] || missing="$missing libengine-pkcs11-openssl"
missing=$(printf '%s\n' $missing | sort -u | tr '\n' ' ')

if [ -n "${missing% }" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "bootstrap: installing $missing"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    # shellcheck disable=SC2086
    apt-get install -y -qq --no-install-recommends $missing >/dev/null
  else
    echo "bootstrap: missing packages; run as root: apt-get install -y $missing" >&2
    exit 1
  fi
fi

# npm ci only when the installed tree is older than the lock file (or absent).
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "bootstrap: npm ci"
  npm ci --ignore-scripts --no-audit --no-fund >/dev/null
fi
