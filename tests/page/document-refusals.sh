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

# The fixture's pieces, written afresh for every case; a case then overrides the file it breaks.
fixtures() {
  printf '@font-face{src:url(@@FONT@@)}.c{background:url(@@EMBLEM@@)}\n' > style.css
  printf '\nrun();\n' > script.js
  printf 'Notice line\r\n\r\nLicence line\r\n' > licence.txt
  printf 'M' > font.bin; printf 'Ma' > emblem.bin; printf 'Man' > scene.bin; printf 'Man\373\377' > track.bin
}
pieces="LICENCE=licence:licence.txt STYLE=text:style.css FONT=font/ttf:font.bin EMBLEM=image/png:emblem.bin
SCENE=image/png:scene.bin TRACK=audio/mpeg:track.bin SCRIPT=raw:script.js VERSION=value:9.8.7"
head='<title>t</title>\n@@LICENCE@@\n<link href="@@EMBLEM@@"><style>\n@@STYLE@@</style>\n<img src="@@SCENE@@"><audio src="@@TRACK@@"></audio><span>v@@VERSION@@</span>\n'
tail='<script>\n@@SCRIPT@@</script></html>'

# The good case: licence CRLF turned to LF with an empty line before "-->", text pieces expanded,
# base64 with each padding and with the alphabet's last two letters, + and / (0xFB 0xFF), the
# version inserted as given.
fixtures
printf "$head$tail" > good.html
# shellcheck disable=SC2086
if "$pagebuild" assemble out.html good.html $pieces 2> err.txt; then
  printf '<title>t</title>\n<!--\nNotice line\n\nLicence line\n\n-->\n<link href="data:image/png;base64,TWE="><style>\n@font-face{src:url(data:font/ttf;base64,TQ==)}.c{background:url(data:image/png;base64,TWE=)}\n</style>\n<img src="data:image/png;base64,TWFu"><audio src="data:audio/mpeg;base64,TWFu+/8="></audio><span>v9.8.7</span>\n<script>\n\nrun();\n</script></html>' > want.html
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

# The script is inserted as it is: markers in it, known, unknown or cut off, stay as they are.
fixtures
printf '\nrun("@@EMBLEM@@", "@@NOPE@@", "@@");\n' > script.js
# shellcheck disable=SC2086
if "$pagebuild" assemble out.html good.html $pieces 2> err.txt; then
  grep -qxF 'run("@@EMBLEM@@", "@@NOPE@@", "@@");' out.html || fail "markers in the script did not pass through as they are"
  [ "$(grep -c 'data:image/png;base64,TWE=' out.html)" -eq 2 ] || fail "the emblem inserted elsewhere than its two markers"
else
  fail "markers in the script refused: $(cat err.txt)"
fi

# One refusal: name | template (printf form) | pieces | file=content to write first (printf form) | message
refuse() {
  name=$1 templ=$2 args=$3 extra=$4 want=$5
  rm -f out.html
  fixtures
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

no_track=$(echo $pieces | sed 's/TRACK=[^ ]*//')
refuse "no closing tail" "$head<script>\n@@SCRIPT@@</script>" "$pieces" "" "does not end in the closing tail"
refuse "line feed after the tail" "$head$tail\n" "$pieces" "" "does not end in the closing tail"
refuse "no line feed before the tail" "$head$tail" "$pieces" "script.js=run();" "no line feed before the closing tail"
refuse "CR in the template" "$head\r\n$tail" "$pieces" "" "holds a carriage return"
refuse "CR in the script" "$head$tail" "$pieces" 'script.js=\nrun();\r\n' "holds a carriage return"
refuse "BOM at the start" "\357\273\277$head$tail" "$pieces" "" "starts with a byte-order mark"
refuse "BOM in a text piece" "$head$tail" "$pieces" 'style.css=\357\273\277a{b:url(@@FONT@@@@EMBLEM@@)}\n' "style.css starts with a byte-order mark"
refuse "BOM in the script" "$head$tail" "$pieces" 'script.js=\357\273\277\nrun();\n' "script.js starts with a byte-order mark"
refuse "BOM in the licence" "$head$tail" "$pieces" 'licence.txt=\357\273\277Notice line\r\n' "licence.txt starts with a byte-order mark"
refuse "unknown marker" "$head@@NOPE@@$tail" "$pieces" "" "unknown marker @@NOPE@@"
refuse "unknown marker in a text piece" "$head$tail" "$pieces" 'style.css=a{b:url(@@FONT@@@@EMBLEM@@@@NOPE@@)}\n' "unknown marker @@NOPE@@"
refuse "unterminated marker" "$head$tail@@" "$pieces" "" "unterminated marker"
refuse "unused piece" "$head$tail" "$pieces DATA=text/plain:font.bin" "" "marker @@DATA@@ is not used"
refuse "piece given twice" "$head$tail" "$pieces SCRIPT=raw:script.js" "" "piece SCRIPT given twice"
refuse "a piece left out" "<title>t</title>\n@@LICENCE@@\n<link href=\"@@EMBLEM@@\"><style>\n@@STYLE@@</style>\n<img src=\"@@SCENE@@\">\n$tail" "$no_track" "" "piece TRACK missing"
refuse "empty data file" "$head$tail" "$pieces" "scene.bin=" "scene.bin is empty"
refuse "missing file" "$head$tail" "$(echo $pieces | sed 's/track.bin/none.bin/')" "" "cannot read none.bin"
refuse "unknown kind" "$head$tail" "$(echo $pieces | sed 's/audio\/mpeg:/base64:/')" "" "unknown kind base64"
refuse "comment end in the licence" "$head$tail" "$pieces" 'licence.txt=a --> b\r\n' "holds a comment end marker"
refuse "bang comment end in the licence" "$head$tail" "$pieces" 'licence.txt=a --!> b\r\n' "holds a comment end marker"
refuse "no version" "$head$tail" "$(echo $pieces | sed 's/VERSION=[^ ]*//')" "" "piece VERSION missing"

# The blob step checks the same form before cutting the document.
printf '<p>x</p>\n' > notail.html
if "$pagebuild" blob notail.html . 2> err.txt; then fail "blob accepted a document without the tail"
else grep -qF "does not end in the closing tail" err.txt || fail "blob message: $(cat err.txt)"; fi

[ "$failures" -eq 0 ] && echo "pagebuild refusals: all cases passed"
[ "$failures" -eq 0 ]
