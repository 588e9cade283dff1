#!/bin/sh
# Installs what the build and the tests need on a fresh Debian machine, then the npm packages
# from the committed lock file. Quiet when everything is already there.
#   tools/bootstrap.sh          install what is missing
#   tools/bootstrap.sh --list   print the list: each package and what shows it is installed
set -e
cd "$(dirname "$0")/.."

# A Debian package, then what shows that it is installed: a command on PATH, or a file. The
# newcomer tier checks that every program the build, the tests and make run call comes from a
# package here (or from one that these depend on, or from Debian's required set).
packages='
cmake                      cmake
g++                        g++
make                       make
python3                    python3
g++-mingw-w64-x86-64       x86_64-w64-mingw32-g++
binutils-mingw-w64-x86-64  x86_64-w64-mingw32-windres
libgtest-dev               /usr/include/gtest/gtest.h
wine                       wine
wine64                     /usr/lib/wine/wine64
icoutils                   icotool
librsvg2-bin               rsvg-convert
zopfli                     zopflipng
lame                       lame
nodejs                     node
npm                        npm
chromium                   chromium
firefox-esr                firefox-esr
fonts-dejavu-core          /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
ffmpeg                     ffmpeg
strace                     strace
xvfb                       xvfb-run
xauth                      xauth
x11-utils                  xwininfo
imagemagick                import
osslsigncode               osslsigncode
openssl                    openssl
softhsm2                   softhsm2-util
faketime                   faketime
libengine-pkcs11-openssl   /usr/lib/x86_64-linux-gnu/engines-3/pkcs11.so
'

if [ "${1:-}" = --list ]; then
  printf '%s\n' "$packages" | while read -r package probe; do [ -z "$package" ] || echo "$package $probe"; done
  exit 0
fi

missing=$(printf '%s\n' "$packages" | while read -r package probe; do
  [ -n "$package" ] || continue
  case $probe in
    /*) [ -e "$probe" ] || echo "$package" ;;
    *) command -v "$probe" >/dev/null 2>&1 || echo "$package" ;;
  esac
done | sort -u | tr '\n' ' ')
missing=${missing% }

if [ -n "$missing" ]; then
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
