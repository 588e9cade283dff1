#!/bin/bash
# `make run`: starts the built launcher under Wine in a prefix of its own (BUILD/run-prefix), with
# our Chromium bridge at Chrome's per-user path, so the page is installed into that Wine profile
# and handed to a browser as on Windows. Without a display it runs under xvfb-run, saves a
# screenshot of the app window to BUILD/run.png and closes the browser again.
set -eu
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$build/dist/VexmoorRP.exe
[ -f "$exe" ] || { echo "run: $exe is missing; build first (make)" >&2; exit 1; }
. "$build/page.env" # PAGE_NAME, the page's file name for the version built

. "$root/tools/wine-env.sh"
wine_env "$build/run-prefix"
export CHROME_BRIDGE_PROFILE=$build/run-chromium CHROME_BRIDGE_LOG=$build/run-chromium.log
export CHROME_BRIDGE_PIDFILE=$build/run-chromium.pid

if [ "${2:-}" != --inside-xvfb ]; then
  [ -f "$WINEPREFIX/system.reg" ] || echo "run: creating the Wine prefix $WINEPREFIX"
  wine_boot
  local_win=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
  local_host=$(realpath -m "$(winepath -u "$local_win" 2>/dev/null)")
  # Candidates 1 to 3 must be absent so that the launcher reaches Chrome's per-user path.
  for n in 1 2 3; do rm -f "$(wine_host_path "$(wine_candidate $n)")"; done
  bridge=$(wine_host_path "$(wine_candidate 4 "$local_win")")
  mkdir -p "${bridge%/*}"
  install -m 755 "$root/tools/chrome-bridge" "$bridge"
  echo "$local_host/VexmoorRP-Demo/$PAGE_NAME" >"$build/run-page.txt"
  if [ -z "${DISPLAY:-}" ]; then
    # The screen is larger than the window, so the window's own size shows in the tree below.
    exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" "$0" "$build" --inside-xvfb
  fi
fi

rm -f "$CHROME_BRIDGE_PIDFILE"
set +e
if [ "${2:-}" = --inside-xvfb ]; then
  # A browser left open on a real display must not take the Xvfb run's page: its own profile.
  # A launcher that fails shows its message box, which nobody could close on Xvfb: the launcher
  # runs with no display, where the box returns at once, and the bridge opens Chromium on Xvfb's.
  export CHROME_BRIDGE_PROFILE=$build/run-chromium-xvfb CHROME_BRIDGE_DISPLAY=$DISPLAY
  (wine_headless && wine "$exe" 2>/dev/null)
else
  wine "$exe" 2>/dev/null
fi
rc=$?
set -e
page=$(cat "$build/run-page.txt")
[ "$rc" = 0 ] || { echo "run: the launcher exited with $rc" >&2; exit "$rc"; }
echo "Installed page: $page"
[ "${2:-}" = --inside-xvfb ] || exit 0

# No display of our own: wait for Chromium's 1280x800 app window, then for the page to paint,
# shoot the window and close the browser.
shot=$build/run.png
window=""
for _ in $(seq 120); do
  window=$(xwininfo -root -tree 2>/dev/null | grep -i chromium | grep ' 1280x800+' | awk 'NR == 1 { print $1 }')
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || { echo "run: no 1280x800 Chromium window appeared" >&2; exit 1; }
for _ in $(seq 40); do
  sleep 0.5
  import -window "$window" "$shot" 2>/dev/null || continue
  if [ "$(identify -format '%k' "$shot")" -gt 64 ]; then
    sleep 1 # something is drawn; give the rest of the page a moment, then shoot again
    import -window "$window" "$shot"
    break
  fi
done
echo "Screenshot: $shot ($(identify -format '%wx%h' "$shot"))"
if [ -s "$CHROME_BRIDGE_PIDFILE" ]; then
  pid=$(cat "$CHROME_BRIDGE_PIDFILE")
  kill "$pid" 2>/dev/null || true
  timeout 20 tail --pid="$pid" -f /dev/null || kill -9 "$pid" 2>/dev/null || true
fi
wineserver -k 2>/dev/null || true
