#!/bin/bash
# build/page.env as its readers take it: sh sources it (make run, the launcher benchmark), node
# reads it (the page benchmarks, the screenshots). Both must find the version built and the page
# CTest was given, each by joining the page's file name to BUILD/dist/.
#   page-env.sh BUILD_DIR      (environment: SOURCE_DIR, PAGE_HTML, PAGE_VERSION)
set -u
build=$1
. "$SOURCE_DIR/tests/checks.sh"

check "its keys, one a line" "PAGE_VERSION PAGE_NAME" "$(sed 's/=.*//' "$build/page.env" | tr '\n' ' ' | sed 's/ $//')"
# Read in a shell of its own that has neither name set, as make run's has not.
sourced() { # text: the text with page.env's names filled in
  env -u PAGE_VERSION -u PAGE_NAME sh -c '. "$0" && eval "echo \"$1\""' "$build/page.env" "$1"
}
check "sh: the version" "$PAGE_VERSION" "$(sourced '$PAGE_VERSION')"
check "sh: the page" "$PAGE_HTML" "$(sourced "$build/dist/"'$PAGE_NAME')"
check "node: the version and the page" "$PAGE_VERSION $PAGE_HTML" \
  "$(node -e 'const p = require(process.argv[1]).builtPage(process.argv[2]); console.log(p.version, p.path)' \
      "$SOURCE_DIR/tests/page/env.js" "$build" 2>&1)"
[ -f "$PAGE_HTML" ] && echo "ok: the page is built" || fail "$PAGE_HTML is missing"

finish page.env "$build"
