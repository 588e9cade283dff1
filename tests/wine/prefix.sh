#!/bin/bash
# Makes the Wine prefix template that every Wine test case copies: one wineboot per test run,
# and the relay trace limited to the two calls the cases read (MessageBoxW, ShellExecuteW).
set -eu
export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ -d "$WINEPREFIX" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
fi
wineboot -i 2>/dev/null
wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d 'user32.MessageBoxW;shell32.ShellExecuteW' /f >/dev/null 2>&1
wineserver -w
[ -f "$WINEPREFIX/system.reg" ] && [ -d "$WINEPREFIX/drive_c/users" ]
echo "prefix ready: $WINEPREFIX ($(ls "$WINEPREFIX/drive_c/users" | grep -vx Public))"
