# The Wine environment of every script here that runs Wine (make run, the Wine tier's prefix and
# cases, the launcher benchmark), sourced by each:
#   wine_env PREFIX   use PREFIX, with Wine's debug output off and neither the Mono and Gecko
#                     installers (mscoree, mshtml) nor desktop menu entries (winemenubuilder)
#   wine_headless     no display: Wine opens no window, and a message box returns at once
#   wine_boot         create the prefix (wineboot -i, without a display) unless it is there
#   wine_user         the prefix's user: the one folder under drive_c/users besides Public
#   wine_candidate N LOCAL
#                     the launcher's browser candidate N (1 to 4, in the order it tries them) as a
#                     Windows path, where LOCAL is the Local AppData folder (C:\users\...\Local)
#   wine_host_path P  a Windows path on C: as the path of that file inside the prefix
wine_env() {
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}
wine_headless() { unset DISPLAY WAYLAND_DISPLAY; }
wine_boot() {
  [ -f "$WINEPREFIX/system.reg" ] || (wine_headless; wineboot -i >/dev/null 2>&1)
}
wine_user() { ls "$WINEPREFIX/drive_c/users" | grep -vx Public; }
wine_candidate() {
  case $1 in
    1) echo 'C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe' ;;
    2) echo 'C:\Program Files\Microsoft\Edge\Application\msedge.exe' ;;
    3) echo 'C:\Program Files\Google\Chrome\Application\chrome.exe' ;;
    4) echo "$2\\Google\\Chrome\\Application\\chrome.exe" ;;
  esac
}
wine_host_path() {
  local p=${1#C:}
  echo "$WINEPREFIX/drive_c${p//\\//}"
}
