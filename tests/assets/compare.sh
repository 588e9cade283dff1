#!/bin/sh
# Compares each freshly rendered asset with its committed copy, byte for byte.
# Usage: compare.sh RENDERED_DIR COMMITTED_DIR FILE...
set -u
rendered=$1 committed=$2
shift 2
[ "$#" -gt 0 ] || { echo "FAIL: no rendered assets named"; exit 1; }
size() { if [ -f "$1" ]; then echo "$(wc -c <"$1") bytes"; else echo missing; fi; }
failures=0
for f in "$@"; do
  if cmp -s "$rendered/$f" "$committed/$f"; then
    echo "ok: $f matches a fresh render of its source ($(size "$committed/$f"))"
  else
    first=$(cmp "$committed/$f" "$rendered/$f" 2>&1 | sed -n 's/.* differ: \(byte [0-9]*\).*/first difference at \1/p; s/.*EOF on \(.*\) after.*/one ends early/p')
    echo "FAIL: $f differs from a fresh render of its source: committed $(size "$committed/$f"), rendered $(size "$rendered/$f")${first:+, $first}"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "every committed asset is what its source renders to (\`make assets\` renders and copies them)"
[ "$failures" -eq 0 ]
