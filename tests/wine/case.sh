#!/bin/bash
# One Wine test case: a copy of the prefix template, the stand-in browser (or the Chromium bridge)
# placed where the case says, the real launcher started under Wine, then what it left checked.
#
#   case.sh KIND NAME [DATA...]
#
# Environment (set by CMake): LAUNCHER_EXE, PAGE_HTML, PAGE_NAME, RECORDER_EXE, SCANNER_EXE, PLANTED_DLL, BRIDGE,
# WINE_TEMPLATE, WINE_CASES. Every launcher start runs with the relay trace on, limited by the template's
# registry to MessageBoxW and ShellExecuteW, so a case sees each message box with its arguments
# (no display is set, so Wine shows nothing and MessageBoxW returns at once) and each shell start.
set -u
kind=$1 name=$2
shift 2
case_dir=$WINE_CASES/$name
. "$(dirname "$0")/../../tools/wine-env.sh"
wine_env "$case_dir/prefix"
wine_headless
export LC_ALL=C.UTF-8

. "$(dirname "$0")/../checks.sh"

unmount_volume() {
  local m
  for m in "$case_dir"/prefix/drive_c/users/*/AppData/Local/VexmoorRP-Demo; do
    mountpoint -q "$m" 2>/dev/null && umount "$m"
  done
  return 0
}
# Ends every process started in this case's prefix, found by the WINEPREFIX it was started
# with. A case that kills the wineserver leaves Wine's own services running without it, where
# `wineserver -k` no longer reaches them. One grep reads every process's environment: a program
# started per process would be hundreds of starts, minutes of them on a loaded machine.
end_prefix_processes() {
  local environ pid
  for environ in $(grep -lzxF "WINEPREFIX=$WINEPREFIX" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/} pid=${pid%/environ}
    [ "$pid" = $$ ] || kill -9 "$pid" 2>/dev/null
  done
  return 0
}
cleanup() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null
    end_prefix_processes
  fi
  unmount_volume
}
trap cleanup EXIT

# A private prefix for this case. The Windows folder is hard-linked: Wine only reads it and it is
# nearly all of the prefix's 700 MB; the registry and the profile are real copies.
fresh_prefix() {
  if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null
    unmount_volume
  fi
  rm -rf "$case_dir"
  mkdir -p "$WINEPREFIX/drive_c"
  local f
  for f in "$WINE_TEMPLATE"/* "$WINE_TEMPLATE"/.update-timestamp; do
    case ${f##*/} in drive_c | wineserver) ;; *) cp -a "$f" "$WINEPREFIX/" ;; esac
  done
  for f in "$WINE_TEMPLATE"/drive_c/*; do
    if [ "${f##*/}" = windows ]; then cp -al "$f" "$WINEPREFIX/drive_c/"; else cp -a "$f" "$WINEPREFIX/drive_c/"; fi
  done
  user=$(wine_user)
  local_win="C:\\users\\$user\\AppData\\Local"
  set_profile "$local_win"
}

# Where the launcher will put the page, for the Local AppData folder the case gives the prefix.
set_profile() {
  profile_win=$1
  page_win="$profile_win\\VexmoorRP-Demo\\$PAGE_NAME"
  page_host=$(host_path "$page_win")
  folder_host=${page_host%/*}
}

host_path() { wine_host_path "$1"; } # C:\a\b -> the file's path inside the prefix
candidate_win() { wine_candidate "$1" "$local_win"; }

place() { # WINDOWS-PATH recorder|bridge|empty
  local host
  host=$(host_path "$1")
  mkdir -p "${host%/*}"
  case $2 in
    recorder) cp "$RECORDER_EXE" "$host" ;;
    bridge) cp "$BRIDGE" "$host" && chmod +x "$host" ;;
    empty) : >"$host" ;;
  esac
}

# What the stand-in at a Windows path recorded: its command line, one line per start in the
# order of the starts, or nothing if it never ran.
recorded() {
  local host n=1
  host=$(host_path "$1")
  while [ -f "$host.$n.cmdline" ]; do head -n 1 "$host.$n.cmdline"; n=$((n + 1)); done
}
started_list() { # the stand-ins anywhere in drive_c that recorded a start, relative to it, sorted
  (cd "$WINEPREFIX/drive_c" && find . -name '*.cmdline' | sed 's/\.[0-9]*\.cmdline$//' | sort -u | tr '\n' ' ')
}

# A registry change through Wine's reg; its words, kept in the case's reg.log, are shown where it
# fails.
wine_reg() {
  wine reg "$@" >>"$case_dir/reg.log" 2>&1 || fail "wine reg $* (exit $?): $(tail -n 3 "$case_dir/reg.log" | tr '\n' ' ')"
}

# Points both registry views of Local AppData at WINDOWS-PATH, then ends the Wine session: the
# next one starts with wineboot, which sets %LOCALAPPDATA% from the new value (the current
# session keeps the old one), so the launcher's start sees one consistent profile.
redirect_local_appdata() {
  local k='HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer'
  wine_reg add "$k\\User Shell Folders" /v 'Local AppData' /t REG_EXPAND_SZ /d "$1" /f
  wine_reg add "$k\\Shell Folders" /v 'Local AppData' /t REG_SZ /d "$1" /f
  wineserver -w
  local_win=$1
  set_profile "$1"
}

# Every wait here ends on its event: a process that ends, a file that appears, a line in a log.
# CEILING is where a wait stops hoping, in seconds: far above what the slowest event takes with the
# machine loaded many times over (a launcher's start of a second or two took 7 minutes at a load
# average of 390 on 15 cores), so only something that hangs reaches it.
CEILING=1800

# Starts the launcher under Wine from the case folder with the relay trace on, its output in
# $case_dir/TAG.log, and gives its exit code. WRAPPER words (a tracer) go before wine; EXE and
# TRACE, when set, stand for the launcher and the trace channels. A start that hangs is ended at
# the ceiling. Its standard output goes to a file too: every process of the session inherits it,
# and one that outlived the case would keep CTest reading the case's output until its timeout.
start_launcher() { # TAG [WRAPPER...]
  local tag=$1
  shift
  (cd "$case_dir" && WINEDEBUG=-all,${TRACE:-+relay} timeout "$CEILING" "$@" wine "${EXE:-$LAUNCHER_EXE}" \
     >"$case_dir/$tag.out" 2>"$case_dir/$tag.log")
}
# Starts the launcher once, its exit code to $rc, then waits for every Wine process of the
# prefix (the stand-ins it started) to end.
run_launcher() { # TAG
  start_launcher "$1"
  rc=$?
  wineserver -w
}
# Starts the launcher once and checks how it ended: the exit code and its one message box, or
# none.
run_expecting() { # TAG CODE [MESSAGE]
  run_launcher "$1"
  check "exit code" "$2" "$rc"
  check "message boxes" "$([ -n "${3:-}" ] && box "$3")" "$(message_boxes "$1")"
}

# The decoded arguments of each traced call of FUNCTION, one line per call, joined by "|":
# pointers stay hex, UTF-16 strings are shown as text.
calls() { # FUNCTION TAG
  perl -CO -ne '
    next unless /:Call \Q'"$1"'\E\((.*)\) ret=[0-9a-f]+$/;
    my @a;
    for (split /,(?=[0-9a-f]+(?: L"|,|$))/, $1) {
      if (/^[0-9a-f]+ L"(.*)"$/) {
        (my $s = $1) =~ s/\\(?:([0-9a-f]{4})|(.))/defined $1 ? chr(hex $1) : $2 eq "n" ? "\n" : $2/ge;
        push @a, $s;
      } else { push @a, $_ }
    }
    print join("|", @a), "\n";' "$case_dir/$2.log"
}
message_boxes() { calls user32.MessageBoxW "$1"; }
# The show command is an int: the trace prints its whole 64-bit argument slot, whose upper half
# holds whatever the caller left there, so only the low 32 bits count.
shell_starts() { calls shell32.ShellExecuteW "$1" | sed 's/|[0-9a-f]*\([0-9a-f]\{8\}\)$/|\1/'; }
box() { echo "00000000|$1|Vexmoor RP|00000010"; } # no owner, the caption, MB_ICONERROR | MB_OK

app_args() { # the file URL part -> the full app-mode parameters
  echo "--app=\"file:///$1\" --window-size=1280,800"
}
default_url() { echo "C:/users/$user/AppData/Local/VexmoorRP-Demo/$PAGE_NAME"; }

folder_listing() { ls -A "$folder_host" 2>&1 | tr '\n' ' ' | sed 's/ $//'; }
check_page_whole() { # [WHEN]
  if cmp -s "$PAGE_HTML" "$page_host"; then
    echo "ok: ${1:+$1: }installed page is the built page"
  else
    fail "${1:+$1: }installed page differs from $PAGE_HTML (or is missing)"
  fi
}
check_installed() { # [WHEN]
  check_page_whole "${1:-}"
  check "${1:+$1: }folder holds only the page" "$PAGE_NAME" "$(folder_listing)"
}

# The strace -P arguments for every name the launcher may give its temporary file: the name carries
# the Windows process id, which is not known beforehand, so every id a session hands out early is
# listed (Wine counts them up in fours). strace matches a descriptor by its real path, and a
# rename only by its source.
# After a first start traced with +relay,+loaddll that reached its message box: the uxtheme.dll
# the launcher loaded is the system's, and the planted copy in FOLDER (a host path) never ran.
check_system_uxtheme() { # FOLDER -> pid, the launcher's process id in the trace
  pid=$(sed -n 's/^\([0-9a-f]*\):Call user32\.MessageBoxW.*/\1/p' "$case_dir/first.log" | head -n 1)
  local loads
  loads=$(grep "^$pid:trace:loaddll:.* L\"[^\"]*uxtheme\.dll\"" "$case_dir/first.log" | sed 's/.* L"\([^"]*\)".*: \([a-z]*\)$/\1 \2/')
  echo "launcher $pid loaded: ${loads:-no uxtheme.dll}"
  check "uxtheme.dll the launcher loaded" 'C:\\windows\\system32\\uxtheme.dll builtin' "$(echo "$loads" | sort -u)"
  check "planted library left no trace of a load" "absent" \
    "$([ -e "$1/uxtheme.dll.loaded" ] && echo present || echo absent)"
}
# Every module the trace of TAG (run with +loaddll) shows loaded, one "pid|path|kind" a line, the
# path as Windows writes it.
loaded_modules() { # TAG
  sed -n 's/^\([0-9a-f]*\):trace:loaddll:build_module Loaded L"\(.*\)" at [0-9A-Fa-f]*: \([a-z]*\)$/\1|\2|\3/p' \
    "$case_dir/$1.log" | sed 's/\\\\/\\/g'
}
# A copy of the launcher image SOURCE at DEST with its load configuration's DependentLoadFlags
# cleared, and nothing else changed; refused where SOURCE does not carry the flag.
clear_dependent_load_flags() { # SOURCE DEST
  perl -e '
    local $/;
    open my $in, "<:raw", $ARGV[0] or die "$ARGV[0]: $!\n";
    my $image = <$in>;
    my $pe = unpack "V", substr($image, 0x3c, 4);
    my ($count, $optional_size) = unpack "v x12 v", substr($image, $pe + 6, 16);
    my $optional = $pe + 24;
    my ($va) = unpack "V", substr($image, $optional + 112 + 8 * 10, 4);
    my $at;
    for my $i (0 .. $count - 1) {
      my ($sva, $raw_size, $raw) = unpack "x4 V3", substr($image, $optional + $optional_size + 40 * $i + 8, 16);
      $at = $raw + $va - $sva if $va && $va >= $sva && $va < $sva + $raw_size;
    }
    die "the image has no load configuration\n" unless defined $at;
    die "its DependentLoadFlags is not LOAD_LIBRARY_SEARCH_SYSTEM32\n" unless unpack("v", substr($image, $at + 78, 2)) == 0x800;
    substr($image, $at + 78, 2) = "\0\0";
    open my $out, ">:raw", $ARGV[1] or die "$ARGV[1]: $!\n";
    print $out $image or die "$ARGV[1]: $!\n";
    close $out or die "$ARGV[1]: $!\n";' "$1" "$2"
}
trace_temporaries() { # -> the array temporaries
  local id name
  temporaries=()
  for id in $(seq 4 4 2048); do
    printf -v name '%s/.%08x.tmp' "$folder_host" "$id"
    temporaries+=(-P "$name")
  done
}
WRITE_CALLS=write,pwrite64,writev,pwritev

MSG_PROFILE='Не удалось открыть папку профиля.'
MSG_CREATE='Не удалось создать файл в папке LocalAppData.'
MSG_WRITE='Не удалось сохранить интерфейс. Проверьте свободное место.'
MSG_BROWSER='Откройте лаунчер в Edge или Chrome.'

case $kind in

first-start)
  # A fresh profile with the stand-in at all four candidates: the page is installed, and only
  # candidate 1 starts, with exactly the app-mode parameters.
  fresh_prefix
  for n in 1 2 3 4; do place "$(candidate_win $n)" recorder; done
  [ -e "$folder_host" ] && fail "the folder exists before the first start"
  run_expecting first 0
  check_installed
  check "last 16 bytes" "</script></html>" "$(tail -c 16 "$page_host")"
  check "candidate 1's command line" "\"$(candidate_win 1)\" $(app_args "$(default_url)")" "$(recorded "$(candidate_win 1)")"
  check "stand-ins started" "./Program Files (x86)/Microsoft/Edge/Application/msedge.exe " "$(started_list)"
  ;;

present)
  # Whatever already bears the page's name is used as found: nothing is written, and the browser
  # gets the same parameters. DATA: second-start | edited | folder.
  fresh_prefix
  place "$(candidate_win 1)" recorder
  case $1 in
    second-start)
      run_launcher first
      check "first start's exit code" 0 "$rc"
      rm -f "$(host_path "$(candidate_win 1)")".*.cmdline ;;
    edited) mkdir -p "$folder_host" && printf 'edited by hand\n' >"$page_host" ;;
    folder) mkdir -p "$page_host" ;;
  esac
  # An old time stamp makes any rewrite show, however coarse the file system's clock.
  touch -d '2001-02-03 04:05:06' "$page_host"
  before=$(stat -c '%i %s %y %F' "$page_host"; [ -f "$page_host" ] && sha256sum <"$page_host")
  run_expecting again 0
  check "page untouched (inode, size, mtime, kind, content)" "$before" "$(stat -c '%i %s %y %F' "$page_host"; [ -f "$page_host" ] && sha256sum <"$page_host")"
  check "folder holds only the page" "$PAGE_NAME" "$(folder_listing)"
  check "candidate 1's command line" "\"$(candidate_win 1)\" $(app_args "$(default_url)")" "$(recorded "$(candidate_win 1)")"
  ;;

candidates)
  # DATA: the candidates holding the stand-in ("x" before a number: an empty file there, which
  # exists but cannot be started), then the one that must start.
  fresh_prefix
  for n in $1; do
    case $n in x*) place "$(candidate_win "${n#x}")" empty ;; *) place "$(candidate_win "$n")" recorder ;; esac
  done
  run_expecting first 0
  check_installed
  want=$(candidate_win "$2")
  check "candidate $2's command line" "\"$want\" $(app_args "$(default_url)")" "$(recorded "$want")"
  rel=${want#C:}
  check "stand-ins started" ".${rel//\\//} " "$(started_list)"
  ;;

fallback)
  # No candidate: the shell opens the plain page path with the .html handler, here our stand-in.
  fresh_prefix
  place 'C:\handler\open-html.exe' recorder
  wine_reg add 'HKCR\.html' /ve /d VexmoorTest.html /f
  wine_reg add 'HKCR\VexmoorTest.html\shell\open\command' /ve /d '"C:\handler\open-html.exe" "%1"' /f
  run_expecting first 0
  check_installed
  check "last shell start" "00000000|open|$page_win|00000000|00000000|00000001" "$(shell_starts first | tail -n 1)"
  check "handler's command line" "\"C:\\handler\\open-html.exe\" \"$page_win\"" "$(recorded 'C:\handler\open-html.exe')"
  ;;

no-handler)
  # No candidate and nothing registered for .html (a fresh Wine prefix has no association).
  fresh_prefix
  if wine reg query 'HKCR\.html' >/dev/null 2>&1; then
    wine_reg delete 'HKCR\.html' /f
  fi
  run_expecting first 1 "$MSG_BROWSER"
  check "last shell start" "00000000|open|$page_win|00000000|00000000|00000001" "$(shell_starts first | tail -n 1)"
  check_installed
  ;;

profile-unresolvable)
  # Local AppData redirected to a folder that cannot be resolved. A missing folder on C: does not
  # stay missing: each Wine session starts with wineboot, which asks SHGetFolderPathW for Local
  # AppData with the create flag and so makes it. A drive that is not mapped cannot be made; for
  # a folder there Wine's SHGetFolderPathW returns 0x80070002 and the launcher stops before writing.
  fresh_prefix
  place "$(candidate_win 1)" recorder
  check "q: is no drive of the prefix" "absent" "$([ -e "$WINEPREFIX/dosdevices/q:" ] && echo present || echo absent)"
  redirect_local_appdata 'Q:\missing\Local' # wineboot's own attempt to make it comes first
  run_expecting first 1 "$MSG_PROFILE"
  check "shell starts" "" "$(shell_starts first)"
  check "stand-ins started" "" "$(started_list)"
  ;;

profile-escaped)
  # Local AppData in a folder whose name holds a space, a number sign, a percent sign and
  # Cyrillic letters: the first three are escaped in the URL, the letters pass unchanged.
  fresh_prefix
  place "$(candidate_win 1)" recorder
  dir="C:\\users\\$user\\Мой #1 100% профиль"
  mkdir -p "$(host_path "$dir")"
  redirect_local_appdata "$dir"
  run_expecting first 0
  check_installed
  check "candidate 1's command line" \
    "\"$(candidate_win 1)\" $(app_args "C:/users/$user/Мой%20%231%20100%25%20профиль/VexmoorRP-Demo/$PAGE_NAME")" \
    "$(recorded "$(candidate_win 1)")"
  ;;

full-volume)
  # The page's folder is a 1 MB tmpfs with less room than the page: the write fails, the
  # temporary file is deleted, and the write message is shown.
  fresh_prefix
  place "$(candidate_win 1)" recorder
  mkdir -p "$folder_host"
  if ! mount -t tmpfs -o size=1m tmpfs "$folder_host" 2>"$case_dir/mount.err"; then
    echo "SKIP: cannot mount a tmpfs here: $(cat "$case_dir/mount.err")"
    exit 77
  fi
  # A page smaller than the volume gets company: a filler leaves room for half of it.
  size=$(stat -c %s "$PAGE_HTML")
  free=$(df --output=avail -B1 "$folder_host" | tail -n 1)
  if [ "$size" -lt "$free" ]; then
    head -c $(((free - size / 2) / 4096 * 4096)) /dev/zero >"$folder_host/filler"
  fi
  run_expecting first 1 "$MSG_WRITE"
  check "page file left behind" "absent" "$([ -e "$page_host" ] && echo present || echo absent)"
  check "folder holds nothing of the launcher's" "" "$(ls -A "$folder_host" | grep -vx filler)"
  check "stand-ins started" "" "$(started_list)"
  ;;

concurrent)
  # Five first starts at once on a fresh profile folder, round after round (DATA: the rounds):
  # every launcher exits 0 without a message, the folder ends up holding exactly the whole page,
  # and each of the five browsers started found the whole page when it opened it. Every other
  # round the write of the page's contents takes a second longer, as on a busy disk or under a
  # virus scanner (a delay injected by strace), which holds the race open.
  fresh_prefix
  place "$(candidate_win 1)" recorder
  stand_in=$(host_path "$(candidate_win 1)")
  export STAND_IN_PAGE=$page_win
  size=$(stat -c %s "$PAGE_HTML")
  wineserver -p >"$case_dir/wineserver.log" 2>&1 # one server up front, so the five start as fast as they can
  trace_temporaries
  slowed=(strace -f -qq -P "$page_host" "${temporaries[@]}" -e trace="$WRITE_CALLS"
          -e inject="$WRITE_CALLS":delay_enter=1000000 -o)
  raced=0
  for round in $(seq "$1"); do
    slow=$([ $((round % 2)) = 0 ] && echo yes)
    rm -rf "$folder_host" "$stand_in".*.cmdline
    # Released together through a FIFO that this shell opens for reading and writing before any
    # launcher starts, so no open of it blocks and no line written to it is lost: each launcher's
    # shell opens it, says that it waits, and reads one line; once all five wait, five lines free
    # them at once. A shell that never comes to wait is a failure; the five lines are written all
    # the same, so nothing hangs on the FIFO.
    rm -f "$case_dir/go" "$case_dir/$round"?.waiting && mkfifo "$case_dir/go"
    exec 3<>"$case_dir/go"
    for tag in a b c d e; do
      tracer=()
      [ -n "$slow" ] && tracer=("${slowed[@]}" "$case_dir/$round$tag.strace")
      (exec 4<"$case_dir/go" 3>&-
       : >"$case_dir/$round$tag.waiting"
       read -r _ <&4
       exec 4<&-
       start_launcher "$round$tag" "${tracer[@]}"
       echo $? >"$case_dir/$round$tag.rc") &
    done
    all_waiting() { [ "$(ls "$case_dir/$round"?.waiting 2>/dev/null | wc -l)" -ge 5 ]; }
    wait_for "$CEILING" all_waiting || fail "round $round: not all five launchers came to wait in $CEILING s"
    printf 'go\ngo\ngo\ngo\ngo\n' >&3
    wait
    exec 3>&-
    # The stand-ins start through the shell and may still run when their launchers have ended;
    # each writes its record whole, in one write, after it has closed the page.
    all_recorded() { [ "$(recorded "$(candidate_win 1)" | wc -l)" -ge 5 ]; }
    wait_for "$CEILING" all_recorded
    codes="" boxes=""
    for tag in a b c d e; do
      codes="$codes$(cat "$case_dir/$round$tag.rc") "
      boxes="$boxes$(message_boxes "$round$tag")"
    done
    check "round $round: exit codes" "0 0 0 0 0 " "$codes"
    check "round $round: message boxes" "" "$boxes"
    check_installed "round $round"
    check "round $round: what each browser found" "5 page $size" \
      "$(for f in "$stand_in".*.cmdline; do sed -n 2p "$f"; done | sort | uniq -c | sed 's/^ *//' | tr '\n' ' ' | sed 's/ $//')"
    if [ -n "$slow" ]; then
      # How many launchers wrote the page's contents before one renamed it into place. On a
      # loaded machine the five can start far enough apart that one finishes first; the race
      # must have run in at least one slowed round.
      writers=$(grep -l -E '^[0-9]+ +(write|pwrite64|writev|pwritev)\(' "$case_dir/$round"?.strace | wc -l)
      echo "round $round: $writers launchers wrote the page"
      [ "$writers" -ge 2 ] && raced=$((raced + 1))
    fi
  done
  check "a slowed round in which more than one launcher wrote the page" yes \
    "$([ "$raced" -ge 1 ] && echo yes || echo no)"
  wineserver -k
  ;;

killed)
  # A launcher killed by SIGKILL, injected by strace, at the write of the page's contents or at
  # the rename into place (DATA: write | rename): afterwards the page's name holds nothing or the
  # whole page, and the next start installs the whole page, starts the browser and exits 0.
  # Wine renames in the wineserver, so no server may run yet: strace starts the session and
  # follows the server with -f.
  fresh_prefix
  place "$(candidate_win 1)" recorder
  # strace picks the calls by the file written (the page itself, as an unmended launcher writes it,
  # or a temporary file) and, for a rename, by its source.
  trace_temporaries
  case $1 in
    write) syscalls=$WRITE_CALLS ;;
    rename) syscalls=rename,renameat,renameat2 ;;
  esac
  start_launcher killed strace -f -o "$case_dir/strace.log" -P "$page_host" "${temporaries[@]}" \
    -e trace="$syscalls" -e inject="$syscalls":signal=SIGKILL &
  tracer=$!
  # The process that entered a traced call on those paths (which never returned) was then killed.
  victim() {
    awk '$2 ~ /^(write|pwrite64|writev|pwritev|rename|renameat|renameat2)\(/ && $NF == "?" { pid = $1 }
         $2 == "+++" && /killed by SIGKILL/ && $1 == pid { print pid; exit }' "$case_dir/strace.log" 2>/dev/null
  }
  killed_or_ended() { [ -n "$(victim)" ] || ! kill -0 "$tracer" 2>/dev/null; }
  wait_for "$CEILING" killed_or_ended
  # A killed server leaves the session's services behind: end them, and so the trace.
  end_prefix_processes
  wait "$tracer"
  check "killed at the $1" "yes" "$([ -n "$(victim)" ] && echo yes || echo no)"
  if [ ! -e "$page_host" ]; then
    echo "ok: no page after the kill"
  elif cmp -s "$PAGE_HTML" "$page_host"; then
    echo "ok: the whole page after the kill"
  else
    fail "a broken page after the kill: $(stat -c '%F, %s bytes' "$page_host")"
  fi
  left=$(ls -A "$folder_host" 2>/dev/null | grep -vxF "$PAGE_NAME")
  run_expecting next 0
  check_page_whole
  check "candidate 1's command lines" "\"$(candidate_win 1)\" $(app_args "$(default_url)")" "$(recorded "$(candidate_win 1)")"
  # Only a kill may leave a temporary file; the next start leaves none of its own.
  check "folder holds the page and at most the killed launcher's file" "" \
    "$(ls -A "$folder_host" | grep -vxF "$PAGE_NAME" | grep -vxF -e "$left")"
  ;;

planted-library)
  # The exe started from a download folder that also holds a library named like one the process
  # loads on the message box path (uxtheme.dll), with Wine told to prefer a native copy. No
  # browser and no handler, so the launcher ends with a message box: the library it loads then
  # must come from the system folder, never from beside the exe.
  fresh_prefix
  downloads='C:\Downloads' # not the user's Downloads, which Wine links to the host's home
  mkdir -p "$(host_path "$downloads")"
  cp "$LAUNCHER_EXE" "$PLANTED_DLL" "$(host_path "$downloads")/" || fail "the exe and the library not in place"
  EXE="$downloads\\VexmoorRP.exe" TRACE=+relay,+loaddll WINEDLLOVERRIDES="$WINEDLLOVERRIDES;uxtheme=n,b" \
    run_expecting first 1 "$MSG_BROWSER"
  check_system_uxtheme "$(host_path "$downloads")"
  ;;

upgrade)
  # A player upgrades: this version's launcher installs its page, then the launcher of the next
  # patch version (built by the next-version fixture into NEXT_BUILD) starts on the same profile.
  # The next version's page has a name of its own, so it is installed beside the old one, which
  # is left as it was, and it is the page the browser gets.
  next_name=$(. "$NEXT_BUILD/page.env" && echo "$PAGE_NAME")
  next_html=$NEXT_BUILD/dist/$next_name
  echo "this version's page: $PAGE_NAME; the next version's: $next_name"
  check "the next patch version's page has a name of its own" "another name" \
    "$([ "$next_name" != "$PAGE_NAME" ] && echo "another name" || echo "the same name")"
  fresh_prefix
  place "$(candidate_win 1)" recorder
  run_expecting first 0
  check_installed "this version"
  EXE=$NEXT_BUILD/dist/VexmoorRP.exe run_expecting next 0
  check "the folder holds both pages" "$(printf '%s\n' "$PAGE_NAME" "$next_name" | sort -u | tr '\n' ' ' | sed 's/ $//')" \
    "$(folder_listing)"
  check_page_whole "after the next version's start: the old page"
  if cmp -s "$next_html" "$folder_host/$next_name"; then
    echo "ok: the next version's page is installed whole"
  else
    fail "the page at $next_name is not the next version's ($next_html)"
  fi
  check "candidate 1's command lines" \
    "$(printf '"%s" %s\n' "$(candidate_win 1)" "$(app_args "$(default_url)")" \
       "$(candidate_win 1)" "$(app_args "C:/users/$user/AppData/Local/VexmoorRP-Demo/$next_name")")" \
    "$(recorded "$(candidate_win 1)")"
  ;;

planted-shcore)
  # A shcore.dll in the download folder beside the exe. SHELL32 imports SHLWAPI, which imports
  # SHCORE, so the loader looks for it while it resolves the image's static imports, before
  # RunLauncher runs and calls SetDefaultDllDirectories. The image's load configuration asks for
  # the static imports from System32 alone (DependentLoadFlags), which Windows 10 1607 and later
  # apply. Whether this Wine does is what the case finds out and reports: it starts the launcher
  # and a copy of it with only that flag cleared, each from a folder of its own that holds the
  # planted library, and reads which shcore.dll each process loaded. Wine honouring the flag is
  # reported, not required: nothing in the image can make a Wine that ignores it keep the folder
  # out. What is required is what makes the report true: in each run the planted library left
  # its mark exactly when the trace shows the folder's copy loaded, and without the flag this
  # Wine does load it (otherwise the case cannot show anything, and is skipped).
  fresh_prefix
  place "$(candidate_win 1)" recorder
  with_flag='C:\Downloads\with-flag' cleared='C:\Downloads\flag-cleared'
  for dir in "$with_flag" "$cleared"; do
    mkdir -p "$(host_path "$dir")"
    cp "$PLANTED_DLL" "$(host_path "$dir")/shcore.dll" || fail "the library not in place in $dir"
  done
  cp "$LAUNCHER_EXE" "$(host_path "$with_flag")/VexmoorRP.exe" || fail "the exe not in place"
  if ! clear_dependent_load_flags "$LAUNCHER_EXE" "$(host_path "$cleared")/VexmoorRP.exe"; then
    fail "no copy of the image with DependentLoadFlags cleared"
    finish "$name" "$case_dir"
  fi
  echo "$(wine --version)"
  planted=""
  for run in cleared with_flag; do
    dir=${!run}
    EXE="$dir\\VexmoorRP.exe" TRACE=+loaddll run_launcher "$run"
    pid=$(loaded_modules "$run" | grep -iF "|$dir\\VexmoorRP.exe|" | head -n 1 | cut -d'|' -f1)
    shcore=$(loaded_modules "$run" | grep "^$pid|" | grep -i '\\shcore\.dll|' | cut -d'|' -f2,3 | sort -u)
    echo "$run: the launcher (process ${pid:-not in the trace}, exit code $rc) loaded ${shcore:-no shcore.dll}"
    from_folder=$([ "${shcore%%|*}" = "$dir\\shcore.dll" ] && echo yes || echo no)
    check "$run: the planted library marked its DllMain exactly when the folder's copy was loaded" "$from_folder" \
      "$([ -e "$(host_path "$dir")/shcore.dll.loaded" ] && echo yes || echo no)"
    planted="$planted$from_folder "
  done
  case $planted in
    "no "*)
      [ "$failures" = 0 ] || finish "$name" "$case_dir"
      echo "SKIP: this Wine does not load the planted shcore.dll even with the flag cleared: no effect of the flag to see"
      exit 77 ;;
    "yes yes ")
      echo "Wine does not honour DependentLoadFlags: the launcher loaded the planted shcore.dll from its folder and" \
        "its DllMain ran in the launcher's process, as with the flag cleared" ;;
    "yes no ")
      echo "Wine honours DependentLoadFlags: the launcher loaded System32's shcore.dll, the copy with the flag" \
        "cleared the planted one" ;;
  esac
  ;;

planted-manifest)
  # The download folder also holds VexmoorRP.exe.manifest naming a uxtheme.dll beside it, with
  # Wine told to prefer a native copy: an exe without a manifest of its own would take the file
  # beside it as its manifest and load the planted library through it. No browser and no handler,
  # so the launcher reaches its message box, the path that loads uxtheme.dll.
  fresh_prefix
  downloads='C:\Downloads'
  downloads_host=$(host_path "$downloads")
  mkdir -p "$downloads_host"
  cp "$LAUNCHER_EXE" "$PLANTED_DLL" "$downloads_host/" || fail "the exe and the library not in place"
  cat >"$downloads_host/VexmoorRP.exe.manifest" <<'MANIFEST'
<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Downloads.Planted" version="1.0.0.0"/>
  <file name="uxtheme.dll"/>
</assembly>
MANIFEST
  EXE="$downloads\\VexmoorRP.exe" TRACE=+relay,+loaddll,+actctx WINEDLLOVERRIDES="$WINEDLLOVERRIDES;uxtheme=n,b" \
    run_expecting first 1 "$MSG_BROWSER"
  check_system_uxtheme "$downloads_host"
  # What Wine's activation context code did with the file beside the exe, for the record.
  read_external=$(grep -c "^$pid:.*actctx.*VexmoorRP\.exe\.manifest" "$case_dir/first.log")
  echo "actctx trace lines of the launcher naming the planted manifest: $read_external"
  check "the launcher's activation context never reads the planted manifest" 0 "$read_external"
  ;;

scanner)
  # Another program (the stand-in scanner) watches the page's folder and opens every new file in
  # it without sharing the moment it can, holding it 300 ms. DATA: the first starts, one after the
  # other, each on a folder without the page: every one exits 0 without a message and leaves the
  # whole page and nothing else; the scanner got every page and never a temporary file.
  fresh_prefix
  place "$(candidate_win 1)" recorder
  mkdir -p "$folder_host" "$(host_path 'C:\scanner')"
  control_host=$(host_path 'C:\scanner')/scan
  (cd "$case_dir" && SCANNER_FOLDER="$profile_win\\VexmoorRP-Demo" SCANNER_CONTROL='C:\scanner\scan' \
     wine "$SCANNER_EXE" >"$case_dir/scanner.out" 2>&1) &
  scanner=$!
  watching_or_ended() { [ -e "$control_host.ready" ] || ! kill -0 "$scanner" 2>/dev/null; }
  wait_for "$CEILING" watching_or_ended
  [ -e "$control_host.ready" ] || fail "the scanner never started watching"
  released() { grep -cxF "released $PAGE_NAME" "$control_host.log"; }
  # The scanner has seen every page it held go: until it has, it would take the next page of
  # that name, written while it looked elsewhere, for the one it already held, and never open it.
  all_left() { [ "$(grep -cxF "left $PAGE_NAME" "$control_host.log")" -ge "$pages" ]; }
  codes="" boxes="" broken="" pages=0 browsers=0
  for n in $(seq "$1"); do
    rm -f "$page_host"
    wait_for "$CEILING" all_left
    start_launcher "s$n"
    rc=$?
    codes="$codes$rc "
    boxes="$boxes$(message_boxes "s$n")"
    # The scanner holds a page a while after it appears: wait for it to let go, and for the
    # stand-in browser of a start that ended well to have recorded it.
    [ -e "$page_host" ] && pages=$((pages + 1))
    [ "$rc" = 0 ] && browsers=$((browsers + 1))
    settled() { [ "$(released)" -ge "$pages" ] && [ "$(recorded "$(candidate_win 1)" | wc -l)" -ge "$browsers" ]; }
    wait_for "$CEILING" settled
    cmp -s "$PAGE_HTML" "$page_host" || broken="$broken$n "
    [ "$(folder_listing)" = "$PAGE_NAME" ] || broken="$broken$n($(folder_listing)) "
  done
  : >"$control_host.stop"
  wait "$scanner"
  starts=$(yes 0 | head -n "$1" | tr '\n' ' ')
  check "exit codes" "$starts" "$codes"
  check "message boxes" "" "$boxes"
  check "starts that left anything but the whole page" "" "$broken"
  check "pages the scanner opened and held" "$1" "$(released)"
  check "temporary files the scanner opened" "" "$(grep '^opened .*\.tmp ' "$control_host.log")"
  refused=$(grep -c '^gone .*\.tmp after [1-9]' "$control_host.log")
  echo "temporary files the scanner saw and was refused: $refused of $1"
  check "the scanner saw a temporary file and was refused it" yes "$([ "$refused" -ge 1 ] && echo yes || echo no)"
  check "candidate 1's starts" "$1" "$(recorded "$(candidate_win 1)" | wc -l)"
  ;;

chain)
  # The whole chain: the launcher under Wine starts the bridge at candidate 4, which has the
  # host's Chromium load the installed page from its file URL (headless, one screenshot).
  # DATA: plain | escaped (a profile folder whose name needs escaping on both sides).
  fresh_prefix
  if [ "$1" = escaped ]; then
    dir="C:\\users\\$user\\Мой #1 100% профиль"
    mkdir -p "$(host_path "$dir")"
    redirect_local_appdata "$dir"
  fi
  place "$(candidate_win 4)" bridge # %LOCALAPPDATA% follows the profile
  export CHROME_BRIDGE_SCREENSHOT=$case_dir/page.png CHROME_BRIDGE_PIDFILE=$case_dir/bridge.pid
  export CHROME_BRIDGE_LOG=$case_dir/bridge.log CHROME_BRIDGE_PROFILE=$case_dir/chromium
  run_expecting first 0
  check_installed
  if [ -s "$case_dir/bridge.pid" ]; then
    timeout "$CEILING" tail --pid="$(cat "$case_dir/bridge.pid")" -f /dev/null || fail "Chromium still running after $CEILING s"
  else
    fail "the bridge never started"
  fi
  check "page the bridge opened" "page: $(realpath "$page_host")" "$(head -n 1 "$case_dir/bridge.log" 2>/dev/null)"
  check "screenshot size" "1280x800" "$(identify -format '%wx%h' "$case_dir/page.png" 2>&1)"
  colours=$(identify -format '%k' "$case_dir/page.png" 2>/dev/null || echo 0)
  [ "$colours" -gt 64 ] && echo "ok: screenshot not blank ($colours colours)" || fail "screenshot blank ($colours colours)"
  # The same page opened straight from the build: the two pictures must match but for the
  # demo counter's digits, which tells the page apart from an error page or a wrong file.
  root=$([ "$(id -u)" = 0 ] && echo --no-sandbox)
  chromium --headless --hide-scrollbars $root --user-data-dir="$case_dir/chromium-ref" --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --disable-quic \
    --window-size=1280,800 --screenshot="$case_dir/reference.png" "file://$PAGE_HTML" >"$case_dir/reference.log" 2>&1
  differ=$(compare -metric AE -fuzz 10% "$case_dir/page.png" "$case_dir/reference.png" null: 2>&1 | awk '{ printf "%d", $1 }')
  if [ -n "$differ" ] && [ "$differ" -lt 51200 ]; then
    echo "ok: screenshot matches the built page ($differ of 1024000 pixels differ)"
  else
    fail "screenshot differs from the built page: $differ pixels"
  fi
  ;;

*)
  echo "unknown case kind: $kind" >&2
  exit 2
  ;;
esac
finish "$name" "$case_dir"
