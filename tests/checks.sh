# The checks the shell test scripts share, sourced by each (bash):
#   check WHAT EXPECTED ACTUAL   ok when the two are the same text, else FAIL with both shown
#   fail WHAT                    one failure
#   finish NAME DIR              PASS and exit 0 when nothing failed, else the count, where the
#                                case's files are kept, and exit 1
#   wait_for SECONDS COMMAND...  runs COMMAND every 50 ms until it succeeds, then returns 0; 1 once
#                                SECONDS have passed by the clock without. The wait ends on the
#                                event; SECONDS is only the point at which a test stops hoping.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
check() {
  if [ "$2" == "$3" ]; then
    echo "ok: $1"
  else
    fail "$1"
    printf '  expected: %s\n  actual:   %s\n' "${2//$'\n'/ | }" "${3//$'\n'/ | }"
  fi
}
finish() {
  [ "$failures" = 0 ] && { echo "PASS: $1"; exit 0; }
  echo "$failures check(s) failed in $1; files in $2"
  exit 1
}
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.05
  done
}
