#!/bin/sh
# Runs pagebuild on tiny fixtures: one good document assembled to the exact bytes, and each
# malformed input refused with its message and no output file left behind.
# Usage: document-refusals.sh PAGEBUILD
set -u
pagebuild=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Pieces every case may use; a case overrides the file it breaks.
printf 'a{b:c}\n' > style.css
printf '\nrun();\n' > script.js
printf 'Ma' > data.bin
printf 'Notice line\r\n\r\nLicence line\r\n' > licence.txt
good='<!doctype html><title>t</title>\n@@LICENCE@@\n<link href="@@DATA@@"><style>\n@@STYLE@@</style>\n<script>\n@@SCRIPT@@</script></html>'
pieces="STYLE=text:style.css SCRIPT=raw:script.js LICENCE=licence:licence.txt DATA=text/plain:data.bin"

# The good case: licence CRLF turned to LF with an empty line before "-->", base64 with padding.
printf "$good" > good.html
# shellcheck disable=SC2086
if "$pagebuild" assemble out.html good.html $pieces 2> err.txt; then
  printf '<!doctype html><title>t</title>\n<!--\nNotice line\n\nLicence line\n\n-->\n<link href="data:text/plain;base64,TWE="><style>\na{b:c}\n</style>\n<script>\n\nrun();\n</script></html>' > want.html
  cmp -s out.html want.html || fail "good document differs from the expected bytes"
  if "$pagebuild" blob out.html . 2> err.txt; then
    body=$(($(wc -c < out.html) - 16))
    [ "$(wc -c < page_body.bin)" -eq "$body" ] || fail "page_body.bin is not the document less its tail"
    grep -q "#define PAGE_BODY_SIZE ${body}u" page_size.h || fail "page_size.h does not carry $body"
  else
    fail "blob refused the good document: $(cat err.txt)"
  fi
else
  fail "good document refused: $(cat err.txt)"
fi

# One refusal: name | template (printf form) | pieces | file to write first (name=printf form) | message
refuse() {
  name=$1 templ=$2 args=$3 extra=$4 want=$5
  rm -f out.html
  printf 'a{b:c}\n' > style.css
  printf '\nrun();\n' > script.js
  printf 'Notice line\r\n\r\nLicence line\r\n' > licence.txt
  printf "$templ" > case.html
  [ -z "$extra" ] || printf "${extra#*=}" > "${extra%%=*}"
  # shellcheck disable=SC2086
  if "$pagebuild" assemble out.html case.html $args 2> err.txt; then
    fail "$name: accepted"
  else
    grep -qF -- "$want" err.txt || fail "$name: message '$(cat err.txt)' lacks '$want'"
    [ ! -e out.html ] || fail "$name: left an output file"
  fi
}

tail='<script>\n@@SCRIPT@@</script></html>'
refuse "no closing tail" '<p>x</p>\n' "" "" "does not end in the closing tail"
refuse "line feed after the tail" "$tail\n" "SCRIPT=raw:script.js" "" "does not end in the closing tail"
refuse "no line feed before the tail" "$tail" "SCRIPT=raw:script.js" "script.js=run();" "no line feed before the closing tail"
refuse "CR in the template" "<p>x</p>\r\n$tail" "SCRIPT=raw:script.js" "" "holds a carriage return"
refuse "CR in the script" "$tail" "SCRIPT=raw:script.js" 'script.js=\nrun();\r\n' "holds a carriage return"
refuse "BOM at the start" "\357\273\277$tail" "SCRIPT=raw:script.js" "" "starts with a byte-order mark"
refuse "BOM in a text piece" "<style>\n@@STYLE@@</style>$tail" "STYLE=text:style.css SCRIPT=raw:script.js" 'style.css=\357\273\277a{b:c}\n' "style.css starts with a byte-order mark"
refuse "unknown marker" "@@NOPE@@$tail" "SCRIPT=raw:script.js" "" "unknown marker @@NOPE@@"
refuse "unknown marker in a text piece" "<style>\n@@STYLE@@</style>$tail" "STYLE=text:style.css SCRIPT=raw:script.js" 'style.css=a{b:url(@@NOPE@@)}\n' "unknown marker @@NOPE@@"
refuse "unterminated marker" "$tail@@" "SCRIPT=raw:script.js" "" "unterminated marker"
refuse "unused piece" "$tail" "SCRIPT=raw:script.js DATA=text/plain:data.bin" "" "marker @@DATA@@ is not used"
refuse "piece given twice" "$tail" "SCRIPT=raw:script.js SCRIPT=raw:script.js" "" "piece SCRIPT given twice"
refuse "empty data file" "@@DATA@@$tail" "SCRIPT=raw:script.js DATA=text/plain:empty.bin" "empty.bin=" "empty.bin is empty"
refuse "missing file" "@@DATA@@$tail" "SCRIPT=raw:script.js DATA=text/plain:none.bin" "" "cannot read none.bin"
refuse "unknown kind" "@@DATA@@$tail" "SCRIPT=raw:script.js DATA=base64:data.bin" "" "unknown kind base64"
refuse "comment end in the licence" "@@LICENCE@@$tail" "SCRIPT=raw:script.js LICENCE=licence:licence.txt" 'licence.txt=a --> b\r\n' "holds a comment end marker"

# The blob step checks the same form before cutting the document.
printf '<p>x</p>\n' > notail.html
if "$pagebuild" blob notail.html . 2> err.txt; then fail "blob accepted a document without the tail"
else grep -qF "does not end in the closing tail" err.txt || fail "blob message: $(cat err.txt)"; fi

[ "$failures" -eq 0 ] && echo "pagebuild refusals: all cases passed"
[ "$failures" -eq 0 ]
