#!/bin/bash
# make run as a newcomer meets it: tools/run.sh on a scratch copy of the build, each group of cases
# in a scratch build of its own.
#   make-run.sh shown    With no display, so that it goes through xvfb-run: it creates its Wine
#                        prefix, the launcher installs the page, the bridge opens it in a headed
#                        Chromium with a fresh profile, and run.sh waits for the 1280x800 app window
#                        and shoots it: the shot must be the page, with no offer, bar or first-run
#                        screen over it, and the browser must close when asked. A second make run
#                        shows the page again. Then what stands in its way, in the same prefix:
#                        a browser that exits at once, one that never shows its window, launchers
#                        that fail; each must end the run with its one line and exit code.
#   make-run.sh prefix   A display with no X server behind it; a run prefix that is a plain file,
#                        with a TMPDIR whose path holds a space; a display of its own, where the
#                        run leaves the browser open and a second run hands it the page; a
#                        prefix without drive_c. Each broken prefix is made again and the page
#                        shown.
#
# Environment (set by CMake): SOURCE_DIR, LAUNCHER_EXE, FAILING_EXE (exits 3), PAGE_HTML,
# PAGE_NAME, PAGE_ENV, STRACE, WORK, TRACE_DIR. In the shown group the second run is traced (each
# program executed) and every run notes each command bash found nowhere, into TRACE_DIR for the
# package check.
set -u
group=$1
. "$SOURCE_DIR/tools/wine-env.sh"
build=$WORK/build
wine_env "$build/run-prefix"
export LC_ALL=C.UTF-8

. "$SOURCE_DIR/tests/checks.sh"

# Ends what a run left behind in the scratch prefix (Xvfb, Chromium and Wine all carry its
# WINEPREFIX), as a run that timed out does.
end_run_processes() {
  local environ pid
  wineserver -k 2>/dev/null
  for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/} pid=${pid%/environ}
    [ "$pid" = $$ ] || kill -9 "$pid" 2>/dev/null
  done
  return 0
}
trap end_run_processes EXIT

end_run_processes
rm -rf "$WORK"
[ "$group" = shown ] && rm -rf "$TRACE_DIR"
mkdir -p "$build/dist" "$TRACE_DIR"
cp "$LAUNCHER_EXE" "$build/dist/VexmoorRP.exe"
cp "$PAGE_ENV" "$build/page.env"
not_found_dir=$([ "$group" = shown ] && echo "$TRACE_DIR" || echo "$WORK")

# make_run NAME SECONDS [traced]: run.sh on the scratch build, from the folder that holds it as a
# newcomer runs it from the clone, without a display (unless RUN_ENV, an array of NAME=VALUE
# words, sets one), its waits for the browser raised to half an hour for a loaded machine; its
# output in WORK/NAME.out and NAME.err, its exit code in $rc. SECONDS only ends a run that hangs.
RUN_ENV=()
make_run() {
  local tracer=()
  [ "${3:-}" = traced ] && tracer=("$STRACE" -ff -z --seccomp-bpf -qq -e trace=execve,execveat -e signal=none -o "$TRACE_DIR/$1")
  (cd "$WORK" && env -u DISPLAY -u WAYLAND_DISPLAY BASH_ENV="$SOURCE_DIR/tests/newcomer/not-found.bash" \
    NOT_FOUND_LOG="$not_found_dir/$1.not-found" RUN_WAIT_SECONDS=1800 "${RUN_ENV[@]}" \
    timeout -k 5 "$2" "${tracer[@]}" "$SOURCE_DIR/tools/run.sh" build >"$WORK/$1.out" 2>"$WORK/$1.err")
  rc=$?
  [ "$rc" = 124 ] && { echo "run.sh still running after $2 s"; end_run_processes; }
  sed "s/^/  $1: /" "$WORK/$1.out" "$WORK/$1.err"
}

# The page as it is, drawn by a headless Chromium at the same size. A shot of the app window
# agrees with it but for the demo counter's digits and sub-pixel placing of the hero's text; over
# the header, the top 80 rows, where an offer to translate, an info bar or a first-run screen of
# the browser would stand, it agrees to the pixel.
root=$([ "$(id -u)" = 0 ] && echo --no-sandbox)
chromium --headless --hide-scrollbars $root --user-data-dir="$WORK/reference-profile" --no-first-run \
  --disable-background-networking --disable-component-update --disable-sync --disable-quic \
  --window-size=1280,800 --screenshot="$WORK/reference.png" "file://$PAGE_HTML" >"$WORK/reference.log" 2>&1 &
reference=$!
differing() { # geometry: pixels of that part of the shot more than 10 % off the reference
  convert "$shot" -crop "$1" +repage "$WORK/part.png" && convert "$WORK/reference.png" -crop "$1" +repage "$WORK/part-reference.png" &&
    compare -metric AE -fuzz 10% "$WORK/part.png" "$WORK/part-reference.png" null: 2>&1 | grep -xE '[0-9]+'
}

shot=$build/run.png
profile=$build/run-chromium-xvfb
installed() { echo "$build/run-prefix/drive_c/users/$(wine_user)/AppData/Local/VexmoorRP-Demo/$PAGE_NAME"; }
# How Chromium last left the profile: "SessionEnded" once it shut down on a close request; a
# browser killed leaves the "Crashed" it wrote at its start, or nothing it had not saved yet.
exit_type() { grep -o '"exit_type":"[A-Za-z]*"' "$profile/Default/Preferences" 2>/dev/null; }
# Before a run on a profile that has seen one: its last exit marked plain "Normal", a state no
# run leaves, so that only this run's close can write SessionEnded.
mark_profile() {
  [ -f "$profile/Default/Preferences" ] &&
    sed -i 's/"exit_type":"[A-Za-z]*"/"exit_type":"Normal"/' "$profile/Default/Preferences"
  return 0
}

# shown NAME: run NAME ended well, reported the installed page and a shot of the app window
# showing it, with nothing over it, and the browser closed on run.sh's request.
shown() {
  local pid whole top
  check "$1: exit code" 0 "$rc"
  check "$1: the page it reports" "Installed page: $(installed)" "$(grep '^Installed page: ' "$WORK/$1.out")"
  check "$1: the screenshot it reports" "Screenshot: $shot (1280x800)" "$(grep '^Screenshot: ' "$WORK/$1.out")"
  check "$1: screenshot size" 1280x800 "$(identify -format '%wx%h' "$shot" 2>&1)"
  whole=$(differing 1280x800+0+0)
  top=$(differing 1280x80+0+0)
  if [ -n "$whole" ] && [ "$whole" -lt 51200 ]; then
    echo "ok: $1: the shot is the page ($whole of 1024000 pixels differ)"
  else
    fail "$1: the shot is not the page: ${whole:-?} of 1024000 pixels differ"
  fi
  if [ -n "$top" ] && [ "$top" -lt 64 ]; then
    echo "ok: $1: nothing over the top of the window ($top of 102400 pixels differ)"
  else
    fail "$1: something covers the top of the window: ${top:-?} of its 102400 pixels differ"
  fi
  pid=$(cat "$build/run-chromium.pid" 2>/dev/null)
  [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && echo "ok: $1: the browser is closed" || fail "$1: the browser ($pid) is still running"
  check "$1: the browser shut down on the close request, not killed" '"exit_type":"SessionEnded"' "$(exit_type)"
  check "$1: nothing on stderr" "" "$(cat "$WORK/$1.err")"
}
# refused NAME CODE LINE: run NAME ended with CODE, LINE its only word on stderr, no screenshot.
refused() {
  check "$1: exit code" "$2" "$rc"
  check "$1: what it says" "$3" "$(cat "$WORK/$1.err")"
  check "$1: no screenshot" absent "$([ -e "$shot" ] && echo present || echo absent)"
}
# fake_chromium NAME SCRIPT: a folder holding a `chromium` that runs SCRIPT, for RUN_ENV's PATH.
fake_chromium() {
  mkdir -p "$WORK/$1"
  printf '#!/bin/sh\n%s\n' "$2" >"$WORK/$1/chromium"
  chmod +x "$WORK/$1/chromium"
  echo "$WORK/$1"
}

case $group in

shown)
  # ---- The first run: the prefix made, the page installed and shown in a fresh profile -------
  make_run first 3600
  wait "$reference"
  shown first
  cmp -s "$(installed)" "$PAGE_HTML" && echo "ok: first: the installed page is the built one" || fail "first: the installed page differs from $PAGE_HTML"
  check "first: the page the bridge opened" "page: $(installed)" "$(head -n 1 "$build/run-chromium.log" 2>/dev/null)"

  # ---- make run again: the page already there, shown again -----------------------------------
  # This run is traced for the package check. It runs every program of the first but wineboot
  # and what wineboot starts to make the prefix, all Wine's own; tracing those is slow.
  rm -f "$shot"
  mark_profile
  make_run again 3600 traced
  shown again

  # ---- What stands in the way -----------------------------------------------------------------
  # exits: a Chromium that exits at once with a word on stderr: the run names it and the log.
  # hangs: a Chromium that runs on but never opens a window, with the wait cut to 5 s: the run
  #        names it and the log, and ends that browser.
  log=build/run-chromium.log
  for name in exits hangs; do
    rm -f "$shot"
    case $name in
      exits)
        RUN_ENV=(PATH="$(fake_chromium exits 'echo "the stand-in browser cannot start" >&2; exit 1')":$PATH)
        make_run exits 3600
        refused exits 1 "run: Chromium ended before its window appeared: the stand-in browser cannot start (its log: $log)" ;;
      hangs)
        RUN_ENV=(PATH="$(fake_chromium hangs 'exec sleep 3600')":$PATH RUN_WAIT_SECONDS=5)
        make_run hangs 3600
        refused hangs 1 "run: Chromium (process $(cat "$build/run-chromium.pid" 2>/dev/null)) showed no 1280x800 window in 5 s (its log: $log)"
        pid=$(cat "$build/run-chromium.pid" 2>/dev/null)
        [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && echo "ok: hangs: the browser is ended" || fail "hangs: the browser ($pid) is still running" ;;
    esac
    RUN_ENV=()
  done

  # ---- Launchers that fail --------------------------------------------------------------------
  # name | what stands in the launcher's way | the exit code it ends with
  # blocked: a file where the page's folder goes, so the install cannot create its file; the
  #          launcher shows its message and exits 1 (with no display to show it on, at once).
  # exits-3: the stand-in that exits 3.
  for row in blocked:1 exits-3:3; do
    name=${row%%:*} code=${row#*:}
    case $name in
      blocked)
        folder=$(dirname "$(installed)")
        rm -rf "$folder" && : >"$folder" ;;
      exits-3)
        cp "$FAILING_EXE" "$build/dist/VexmoorRP.exe" ;;
    esac
    rm -f "$shot"
    make_run "$name" 3600
    refused "$name" "$code" "run: the launcher exited with $code"
    check "$name: no page reported" "" "$(grep '^Installed page' "$WORK/$name.out")"
  done
  ;;

prefix)
  # ---- A display named, with no X server there: the run ends before it starts anything --------
  n=87
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  RUN_ENV=(DISPLAY=:$n)
  make_run no-display 3600
  RUN_ENV=()
  refused no-display 1 "run: no X server answers on DISPLAY=:$n; start one, or unset DISPLAY to run on a virtual screen (xvfb-run)"
  check "no-display: no prefix made" absent "$([ -e "$WINEPREFIX" ] && echo present || echo absent)"
  wait "$reference"

  # ---- A prefix that is a plain file, and a TMPDIR with a space: made again, the page shown ----
  # display: on a display of the test's own (an Xvfb), in the prefix the file run made again:
  #          the run waits for the window and ends, leaving the browser open; a second run hands
  #          the page to that browser, which opens a second window for it.
  # no-drive-c: that prefix without its drive_c: made again, the page shown.
  for name in file display no-drive-c; do
    if [ "$name" = display ]; then
      Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
      xvfb=$!
      wait_for 1800 test -s "$WORK/display" || fail "display: Xvfb gave no display number"
      RUN_ENV=(DISPLAY=:$(head -n 1 "$WORK/display"))
      make_run display 3600
      pid=$(cat "$build/run-chromium.pid" 2>/dev/null)
      check "display: exit code" 0 "$rc"
      check "display: what it says of the window" 1 "$(grep -c "^Browser window: 0x[0-9a-f]*, 1280x800 (Chromium, process $pid)\$" "$WORK/display.out")"
      browser_windows() { # the browser's 1280x800 windows on the display
        local w n=0
        for w in $(env "${RUN_ENV[@]}" xwininfo -root -tree | awk '/ 1280x800\+/ { print $1 }'); do
          [ "$(env "${RUN_ENV[@]}" xprop -id "$w" _NET_WM_PID)" = "_NET_WM_PID(CARDINAL) = $pid" ] && n=$((n + 1))
        done
        echo "$n"
      }
      check "display: the browser left open with its window" "yes 1" "$(kill -0 "$pid" 2>/dev/null && echo yes) $(browser_windows)"
      make_run display-again 3600
      check "display-again: exit code" 0 "$rc"
      check "display-again: what it says" "Browser: the page went to the Chromium already running on $build/run-chromium" \
        "$(grep '^Browser' "$WORK/display-again.out")"
      two_windows() { [ "$(browser_windows)" = 2 ]; }
      [ "$rc" = 0 ] && wait_for 1800 two_windows
      check "display-again: the running browser's windows" 2 "$(browser_windows)"
      kill "$pid" "$xvfb" 2>/dev/null
      RUN_ENV=()
      continue
    fi
    case $name in
      file)
        : >"$WINEPREFIX"
        # Short: Chromium's own sockets go under TMPDIR, within a socket path's 107 bytes.
        spaced=$(mktemp -d "/tmp/vexmoor run.XXXXXX")
        RUN_ENV=(TMPDIR="$spaced")
        why="it is not a folder" ;;
      no-drive-c)
        rm -rf "$WINEPREFIX/drive_c"
        why="it has no drive_c" ;;
    esac
    rm -f "$shot"
    mark_profile
    make_run "$name" 3600
    RUN_ENV=()
    [ "$name" = file ] && rm -rf "$spaced"
    shown "$name"
    check "$name: what it says of the prefix" "run: the Wine prefix $WINEPREFIX is not whole ($why); making it again" \
      "$(grep '^run: the Wine prefix' "$WORK/$name.out")"
  done
  ;;

*)
  echo "unknown group: $group" >&2
  exit 2
  ;;
esac

finish "make run: $group" "$WORK"
