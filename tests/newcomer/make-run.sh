#!/bin/bash
# make run as a newcomer meets it: tools/run.sh on a scratch copy of the build, with no display,
# so that it goes through xvfb-run. It creates its Wine prefix, the launcher installs the page, the
# bridge opens it in a headed Chromium with a fresh profile, and run.sh waits for the 1280x800 app
# window and shoots it: the shot must be the page, with no offer, bar or first-run screen over it.
# A second make run shows the page again. Then launchers that fail, in the same prefix: run.sh
# must end with the launcher's exit code and report no page.
#
# Environment (set by CMake): SOURCE_DIR, LAUNCHER_EXE, FAILING_EXE (exits 3), PAGE_HTML,
# PAGE_NAME, PAGE_ENV, STRACE, WORK, TRACE_DIR. The second run is traced (each program executed)
# and every run notes each command bash found nowhere, into TRACE_DIR for the package check.
set -u
. "$SOURCE_DIR/tools/wine-env.sh"
build=$WORK/build
wine_env "$build/run-prefix"
export LC_ALL=C.UTF-8

. "$SOURCE_DIR/tests/checks.sh"

# Ends what a run left behind in the scratch prefix (Xvfb, Chromium and Wine all carry its
# WINEPREFIX), as a run that timed out does.
end_run_processes() {
  local environ pid
  [ -d "$WINEPREFIX" ] || return 0
  wineserver -k 2>/dev/null
  for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/} pid=${pid%/environ}
    [ "$pid" = $$ ] || kill -9 "$pid" 2>/dev/null
  done
  return 0
}
trap end_run_processes EXIT

end_run_processes
rm -rf "$WORK" "$TRACE_DIR"
mkdir -p "$build/dist" "$TRACE_DIR"
cp "$LAUNCHER_EXE" "$build/dist/VexmoorRP.exe"
cp "$PAGE_ENV" "$build/page.env"

# make_run NAME SECONDS [traced]: run.sh on the scratch build without a display; its output in
# WORK/NAME.out and NAME.err, its exit code in $rc.
make_run() {
  local tracer=()
  [ "${3:-}" = traced ] && tracer=("$STRACE" -ff -z --seccomp-bpf -qq -e trace=execve,execveat -e signal=none -o "$TRACE_DIR/$1")
  env -u DISPLAY -u WAYLAND_DISPLAY BASH_ENV="$SOURCE_DIR/tests/newcomer/not-found.bash" \
    NOT_FOUND_LOG="$TRACE_DIR/$1.not-found" \
    timeout -k 5 "$2" "${tracer[@]}" "$SOURCE_DIR/tools/run.sh" "$build" >"$WORK/$1.out" 2>"$WORK/$1.err"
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

# shown NAME: run NAME ended well, reported the installed page ($installed) and a shot of the app
# window showing it, with nothing over it, and closed the browser.
shot=$build/run.png
shown() {
  local pid whole top
  check "$1: exit code" 0 "$rc"
  check "$1: the page it reports" "Installed page: $installed" "$(grep '^Installed page: ' "$WORK/$1.out")"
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
}

# ---- The first run: the prefix made, the page installed and shown in a fresh profile -------
# run.sh waits up to a minute for the window and 20 s for a painted frame before it gives up.
make_run first 300
wait "$reference"
installed=$build/run-prefix/drive_c/users/$(wine_user)/AppData/Local/VexmoorRP-Demo/$PAGE_NAME
shown first
cmp -s "$installed" "$PAGE_HTML" && echo "ok: first: the installed page is the built one" || fail "first: the installed page differs from $PAGE_HTML"
check "first: the page the bridge opened" "page: $installed" "$(head -n 1 "$build/run-chromium.log" 2>/dev/null)"

# ---- make run again: the page already there, shown again -------------------------------------
# This run is traced for the package check. It runs every program of the first but wineboot
# and what wineboot starts to make the prefix, all Wine's own; tracing those is slow.
rm -f "$shot"
make_run again 300 traced
shown again

# ---- Launchers that fail --------------------------------------------------------------------
# name | what stands in the launcher's way | the exit code it ends with
# blocked: a file where the page's folder goes, so the install cannot create its file; the
#          launcher shows its message and exits 1 (with no display to show it on, at once).
# exits-3: the stand-in that exits 3.
for row in blocked:1 exits-3:3; do
  name=${row%%:*} code=${row#*:}
  case $name in
    blocked)
      folder=${installed%/*}
      rm -rf "$folder" && : >"$folder" ;;
    exits-3)
      cp "$FAILING_EXE" "$build/dist/VexmoorRP.exe" ;;
  esac
  rm -f "$shot"
  make_run "$name" 150
  check "$name: exit code" "$code" "$rc"
  check "$name: what it says" "run: the launcher exited with $code" "$(cat "$WORK/$name.err")"
  check "$name: no page reported" "" "$(grep '^Installed page' "$WORK/$name.out")"
  check "$name: no screenshot" absent "$([ -e "$shot" ] && echo present || echo absent)"
done

finish "make run" "$WORK"
