#!/bin/sh
# Runs every benchmark (bench/bench-*.sh and bench/bench-*.js) against a built tree and prints
# its figures; each benchmark measures a ratio against a baseline taken in the same run.
set -e
build=${1:-build}
cd "$(dirname "$0")/.."
for b in bench/bench-*.sh bench/bench-*.js; do
  [ -e "$b" ] || continue
  echo "== $b"
  case "$b" in
    *.sh) sh "$b" "$build" ;;
    *.js) node "$b" "$build" ;;
  esac
done
