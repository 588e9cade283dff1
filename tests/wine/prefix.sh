#!/bin/bash
# Makes the Wine prefix template that every Wine test case copies: one wineboot per test run,
# and the relay trace limited to the two calls the cases read (MessageBoxW, ShellExecuteW).
set -eu
. "$(dirname "$0")/../../tools/wine-env.sh"
wine_env "$1"
wine_headless
if [ -d "$WINEPREFIX" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
fi
wine_boot
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'user32.MessageBoxW;shell32.ShellExecuteW' /f >/dev/null 2>&1
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] && [ -d "$WINEPREFIX/drive_c/users" ]
echo "prefix ready: $WINEPREFIX ($(wine_user))"
