#!/bin/bash
# The bootstrap as make runs it, on this machine (whose packages are all installed) with apt-get,
# npm and id replaced by stand-ins that record their calls: a copy of tools/bootstrap.sh in a
# scratch tree of its own, whose installed npm tree each case sets up, and programs hidden from
# PATH to see it ask for their packages. The stand-in npm leaves what `npm ci` leaves, a fresh
# node_modules/.package-lock.json, so a second run meets a ready machine.
#   bootstrap.sh CASE      (environment: SOURCE_DIR, WORK)
set -u
case_name=$1
work=$WORK/$case_name
tree=$work/tree
rm -rf "$work"
mkdir -p "$tree/tools" "$work/shims" "$work/path"
cp -p "$SOURCE_DIR/tools/bootstrap.sh" "$tree/tools/"
cp "$SOURCE_DIR/package-lock.json" "$tree/"

cat >"$work/shims/apt-get" <<EOF
#!/bin/sh
echo "apt-get \$*" >>"$work/calls"
EOF
cat >"$work/shims/npm" <<EOF
#!/bin/sh
echo "npm \$*" >>"$work/calls"
[ "\$1" = ci ] && mkdir -p node_modules && touch node_modules/.package-lock.json
exit 0
EOF
# The bootstrap asks only `id -u`.
printf '#!/bin/sh\necho "$BOOTSTRAP_UID"\n' >"$work/shims/id"
chmod +x "$work/shims/"*

. "$(dirname "$0")/../checks.sh"

# installed_tree current|older|none: the npm tree npm ci left, against the lock file's age.
installed_tree() {
  touch -d '-1 minute' "$tree/package-lock.json"
  case $1 in
    current) mkdir -p "$tree/node_modules" && touch "$tree/node_modules/.package-lock.json" ;;
    older) mkdir -p "$tree/node_modules" && touch -d '-1 hour' "$tree/node_modules/.package-lock.json" ;;
  esac
}

# hide PROGRAM...: a PATH of every command on PATH but those, each linked into one folder.
search_path=$work/shims:$PATH
hide() {
  local folder
  IFS=: read -ra folders <<<"$PATH"
  for folder in "${folders[@]}"; do
    [ -d "$folder" ] && ln -s "$folder"/* "$work/path/" 2>/dev/null
  done
  for program in "$@"; do rm -f "$work/path/$program"; done
  search_path=$work/shims:$work/path
}

# bootstrap RUN UID: one run; what it printed in RUN.out and RUN.err, the exit code in $rc, the
# stand-ins' calls in $calls (then cleared).
bootstrap() {
  (cd / && BOOTSTRAP_UID=$2 PATH=$search_path "$tree/tools/bootstrap.sh" >"$work/$1.out" 2>"$work/$1.err")
  rc=$?
  calls=$(cat "$work/calls" 2>/dev/null)
  rm -f "$work/calls"
}

npm_ci="npm ci --ignore-scripts --no-audit --no-fund"
case $case_name in
  fresh-tree | lock-updated)
    # No npm tree yet, or one older than the lock file (a pull brought a new one): npm ci once;
    # the run after it calls nothing at all.
    [ "$case_name" = fresh-tree ] && installed_tree none || installed_tree older
    bootstrap first 0
    check "first run: exit code" 0 "$rc"
    check "first run: calls" "$npm_ci" "$calls"
    check "first run: says" "bootstrap: npm ci" "$(cat "$work/first.out" "$work/first.err")"
    bootstrap second 0
    check "second run: exit code" 0 "$rc"
    check "second run: calls neither apt-get nor npm" "" "$calls"
    check "second run: says nothing" "" "$(cat "$work/second.out" "$work/second.err")"
    ;;
  missing)
    # As root: apt-get installs the packages of the hidden programs, and only those.
    installed_tree current
    hide python3 zopflipng
    bootstrap first 0
    check "exit code" 0 "$rc"
    check "calls" "apt-get update -qq"$'\n'"apt-get install -y -qq --no-install-recommends python3 zopfli" "$calls"
    check "says" "bootstrap: installing python3 zopfli" "$(cat "$work/first.out" "$work/first.err")"
    ;;
  missing-user)
    # Not root: the one line to run, exit 1, nothing called.
    installed_tree current
    hide python3 zopflipng
    bootstrap first 1000
    check "exit code" 1 "$rc"
    check "calls" "" "$calls"
    check "says" "bootstrap: missing packages; run as root: apt-get install -y python3 zopfli" \
      "$(cat "$work/first.out" "$work/first.err")"
    ;;
  *)
    echo "unknown case: $case_name" >&2
    exit 2
    ;;
esac

finish "bootstrap $case_name" "$work"
