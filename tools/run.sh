#!/bin/bash
# `make run`: starts the built launcher under Wine in a prefix of its own (BUILD/run-prefix), with
# our Chromium bridge at Chrome's per-user path, so the page is installed into that Wine profile
# and handed to a browser as on Windows. Then it watches the browser the bridge started until its
# 1280x800 app window is up. Without a display it runs under xvfb-run, saves a screenshot of the
# app window to BUILD/run.png and asks the browser to close again. Whatever stands in the way
# ends the run with one line on stderr naming it (and where Chromium ran, its log) and exit 1.
#
# Environment: RUN_WAIT_SECONDS, how long each step of the browser may take: the bridge's start,
# the window, the page drawn (default 120; each is a few seconds on a quiet machine, far more
# only under heavy load).
set -eu
build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
exe=$build/dist/VexmoorRP.exe
[ -f "$exe" ] || { echo "run: $exe is missing; build first (make)" >&2; exit 1; }
. "$build/page.env" # PAGE_NAME, the page's file name for the version built

. "$root/tools/wine-env.sh"
wine_env "$build/run-prefix"
log=$build/run-chromium.log
export CHROME_BRIDGE_PROFILE=$build/run-chromium CHROME_BRIDGE_LOG=$log
export CHROME_BRIDGE_PIDFILE=$build/run-chromium.pid
wait_seconds=${RUN_WAIT_SECONDS:-120}

stop() { echo "run: $*" >&2; exit 1; }

if [ "${2:-}" != --inside-xvfb ]; then
  if [ -n "${DISPLAY:-}" ] && ! xwininfo -root >/dev/null 2>&1; then
    stop "no X server answers on DISPLAY=$DISPLAY; start one, or unset DISPLAY to run on a virtual screen (xvfb-run)"
  fi
  # A prefix left broken (by hand, or by a wineboot cut short) is made again. Its registry files
  # are no sign: the wineserver writes them only when it ends, a few seconds after a run.
  broken=""
  if [ -e "$WINEPREFIX" ] || [ -L "$WINEPREFIX" ]; then
    if [ ! -d "$WINEPREFIX" ]; then broken="it is not a folder"
    elif [ ! -d "$WINEPREFIX/drive_c" ]; then broken="it has no drive_c"
    fi
  fi
  if [ -n "$broken" ]; then
    echo "run: the Wine prefix $WINEPREFIX is not whole ($broken); making it again"
    [ ! -d "$WINEPREFIX" ] || wineserver -k 2>/dev/null || true
    rm -rf "$WINEPREFIX" 2>/dev/null || stop "cannot remove the broken Wine prefix $WINEPREFIX; remove it by hand"
  fi
  [ -d "$WINEPREFIX/drive_c" ] || echo "run: creating the Wine prefix $WINEPREFIX"
  wine_boot
  [ -d "$WINEPREFIX/drive_c/users" ] ||
    stop "wineboot did not make the Wine prefix $WINEPREFIX (try: WINEPREFIX=$WINEPREFIX wineboot -i)"
  local_win=$(wine cmd /c echo %LOCALAPPDATA% 2>"$build/run-wine.log" | tr -d '\r')
  case $local_win in
    [A-Za-z]:\\*) ;;
    *) stop "Wine gives no Local AppData folder in $WINEPREFIX (%LOCALAPPDATA% is '${local_win}'; what Wine said: ${build#"$PWD/"}/run-wine.log)" ;;
  esac
  local_host=$(realpath -m "$(winepath -u "$local_win" 2>/dev/null)")
  # Candidates 1 to 3 must be absent so that the launcher reaches Chrome's per-user path.
  for n in 1 2 3; do rm -f "$(wine_host_path "$(wine_candidate $n)")"; done
  bridge=$(wine_host_path "$(wine_candidate 4 "$local_win")")
  mkdir -p "${bridge%/*}"
  install -m 755 "$root/tools/chrome-bridge" "$bridge"
  echo "$local_host/VexmoorRP-Demo/$PAGE_NAME" >"$build/run-page.txt"
  if [ -z "${DISPLAY:-}" ]; then
    # The screen is larger than the window, so the window's own size shows in the tree below.
    # xvfb-run hands its authority file to Xvfb unquoted and by default makes it under TMPDIR,
    # which may hold a space: it gets a file of ours in the build tree instead.
    : >"$build/run-xauthority"
    exec xvfb-run -a -f "$build/run-xauthority" -s "-screen 0 1600x1000x24 -nolisten tcp" \
      "$0" "$build" --inside-xvfb
  fi
fi

rm -f "$CHROME_BRIDGE_PIDFILE"
touch "$log"
log_start=$(stat -c %s "$log")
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

# The browser: the process the bridge wrote down before it became Chromium. The launcher has
# started the bridge before it exits, so its note follows at once; none within the wait means the
# launcher started something else.
shown_log=${log#"$PWD/"}
end=$((SECONDS + wait_seconds))
until [ -s "$CHROME_BRIDGE_PIDFILE" ]; do
  [ "$SECONDS" -lt "$end" ] || stop "the launcher started no browser bridge (its log: $shown_log)"
  sleep 0.1
done
pid=$(cat "$CHROME_BRIDGE_PIDFILE")
running() { kill -0 "$pid" 2>/dev/null; }
# What the bridge and Chromium wrote in this run.
run_log() { tail -c +$((log_start + 1)) "$log" | grep -v '^page: ' | grep -v '^[[:space:]]*$'; }
# Why a browser ended before its time: the last fatal error Chromium logged, else the last line
# (a subprocess's complaint may follow the fatal one).
last_words() {
  local said
  said=$(run_log | grep ':FATAL:' | tail -n 1)
  [ -n "$said" ] || said=$(run_log | tail -n 1)
  said=$(echo "$said" | sed 's/^\[[0-9:./]*:[A-Z]*:[^]]*\] //')
  echo "${said:-it wrote nothing}"
}
# Asks the browser to close (SIGTERM: Chromium shuts down as on a session's end, its profile
# saved) and waits for it; only a browser still there after 20 s is killed.
close_browser() {
  kill -TERM "$pid" 2>/dev/null || return 0
  local end=$((SECONDS + 20))
  while running; do
    if [ "$SECONDS" -ge "$end" ]; then
      echo "run: Chromium was still running 20 s after it was asked to close; killed it" >&2
      kill -KILL "$pid" 2>/dev/null || true
      return 0
    fi
    sleep 0.1
  done
}
# The browser's own 1280x800 window, by the process id Chromium sets on its top-level windows.
browser_window() {
  local w
  for w in $(xwininfo -root -tree 2>/dev/null | awk '/ 1280x800\+/ { print $1 }'); do
    if [ "$(xprop -id "$w" _NET_WM_PID 2>/dev/null)" = "_NET_WM_PID(CARDINAL) = $pid" ]; then
      echo "$w"
      return
    fi
  done
}

window=""
end=$((SECONDS + wait_seconds))
while :; do
  window=$(browser_window)
  [ -n "$window" ] && break
  if ! running; then
    # With a display, a Chromium already open on this profile takes the page into a window of
    # its own and the new process ends at once: the page is shown all the same.
    if [ "${2:-}" != --inside-xvfb ] && run_log | grep -qxF 'Opening in existing browser session.'; then
      echo "Browser: the page went to the Chromium already running on $CHROME_BRIDGE_PROFILE"
      exit 0
    fi
    stop "Chromium ended before its window appeared: $(last_words) (its log: $shown_log)"
  fi
  if [ "$SECONDS" -ge "$end" ]; then
    close_browser
    stop "Chromium (process $pid) showed no 1280x800 window in $wait_seconds s (its log: $shown_log)"
  fi
  sleep 0.2
done
echo "Browser window: $window, 1280x800 (Chromium, process $pid)"
[ "${2:-}" = --inside-xvfb ] || exit 0

# No display of our own: wait for the page to be drawn, shoot the window and close the browser.
# Drawn means more than a few colours, and the same picture three shots running: the page has
# stopped changing as far as a picture can tell (the demo counter changes only every 21 s or more).
shot=$build/run.png
rm -f "$shot" "$build/run-shot"-*.png
drawn=0 n=0
end=$((SECONDS + wait_seconds))
while [ "$drawn" -lt 3 ] && [ "$SECONDS" -lt "$end" ]; do
  running || stop "Chromium ended before the page was drawn: $(last_words) (its log: $shown_log)"
  n=$((n + 1))
  if import -window "$window" "$build/run-shot-$n.png" 2>/dev/null &&
    [ "$(identify -format '%k' "$build/run-shot-$n.png" 2>/dev/null || echo 0)" -gt 64 ]; then
    if [ "$drawn" -gt 0 ] &&
      [ "$(compare -metric AE "$build/run-shot-$n.png" "$shot" null: 2>&1)" = 0 ]; then
      drawn=$((drawn + 1))
    else
      drawn=1
    fi
    mv "$build/run-shot-$n.png" "$shot"
  fi
  rm -f "$build/run-shot-$n.png"
  [ "$drawn" -ge 3 ] || sleep 0.5
done
[ -f "$shot" ] || { close_browser; stop "the page never showed in Chromium's window (its log: $shown_log)"; }
echo "Screenshot: $shot ($(identify -format '%wx%h' "$shot"))"
close_browser
wineserver -k 2>/dev/null || true
