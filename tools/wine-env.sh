# The Wine environment of every script here that runs Wine (make run, the Wine tier's prefix and
# cases, the launcher benchmark), sourced by each:
#   wine_env PREFIX   use PREFIX, with Wine's debug output off and neither the Mono and Gecko
#                     installers (mscoree, mshtml) nor desktop menu entries (winemenubuilder)
#   wine_headless     no display: Wine opens no window, and a message box returns at once
#   wine_boot         create the prefix (wineboot -i, without a display) unless it is there
#   wine_user         the prefix's user: the one folder under drive_c/users besides Public
wine_env() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}
wine_headless() { unset DISPLAY WAYLAND_DISPLAY; }
wine_boot() {
  [ -f "$WINEPREFIX/system.reg" ] || (wine_headless; wineboot -i >/dev/null 2>&1)
}
wine_user() { ls "$WINEPREFIX/drive_c/users" | grep -vx Public; }
