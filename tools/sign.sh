#!/bin/sh
# Signs the launcher with the team's own code-signing certificate (Authenticode, SHA-256, the
# certificate chain in the signature), through osslsigncode, and publishes the signed copy only
# once the file itself has been checked:
#
#   tools/sign.sh IN OUT
#
# The key and its certificates, one of:
#   SIGN_PKCS12          a .pfx or .p12 file holding the key, its certificate and the chain
#   SIGN_PKCS11_MODULE   a key on a token or HSM: the token's PKCS#11 module (.so),
#   SIGN_KEY             the key's pkcs11: URI,
#   SIGN_CERT            and a PEM file: the signing certificate first, then its intermediates
# SIGN_CHAIN             a PEM file of intermediate certificates that the above lack (optional)
# SIGN_PASSWORD_FILE     the file that holds the PFX's password or the token's PIN on its first line
# SIGN_NAME, SIGN_URL    the program's name (ASCII) and web page, shown in the signature (optional)
# SIGN_TIMESTAMP_URL     RFC 3161 time-stamping services, separated by spaces, tried in turn (optional)
# SIGN_TIMESTAMP_TIMEOUT how long each of them may take, in seconds (60)
#
# The password is read from its file by this script alone and handed to openssl and osslsigncode
# through a pipe: it is never on a command line, never in a file of ours, never printed. IN is
# only read. OUT is removed first; the signed copy is written beside it, checked, and renamed
# onto it, so a run that fails, however it fails, leaves nothing at OUT. Every refusal is one
# line on stderr and exit 1.
set -u

fail() {
  echo "sign: $*" >&2
  exit 1
}

[ $# = 2 ] || fail "usage: tools/sign.sh IN OUT"
in=$1 out=$2
pkcs12=${SIGN_PKCS12:-} module=${SIGN_PKCS11_MODULE:-} key=${SIGN_KEY:-} cert=${SIGN_CERT:-}
chain=${SIGN_CHAIN:-} password=${SIGN_PASSWORD_FILE:-} name=${SIGN_NAME:-}
services=${SIGN_TIMESTAMP_URL:-} limit=${SIGN_TIMESTAMP_TIMEOUT:-60}
dir=$(dirname "$out") base=$(basename "$out")

# Whatever happens next, an earlier signed file must not stay there looking current.
rm -f "$out" 2>/dev/null
[ -e "$out" ] && fail "cannot remove the earlier signed file $out"
# A run that was killed outright left its temporary file (.OUT.PID.tmp): gone with its process.
for left in "$dir/.$base".*.tmp; do
  pid=${left##*/."$base".} pid=${pid%.tmp}
  case $pid in '' | *[!0-9]*) continue ;; esac
  kill -0 "$pid" 2>/dev/null || [ -d "/proc/$pid" ] || rm -f "$left"
done

command -v osslsigncode >/dev/null 2>&1 || fail "osslsigncode is not installed (Debian's osslsigncode package)"
command -v openssl >/dev/null 2>&1 || fail "openssl is not installed (Debian's openssl package)"
[ -f "$in" ] || fail "$in not found: build the launcher first (make)"

readable() { # WHAT FILE
  [ -n "$2" ] || fail "$1 is not set"
  [ -e "$2" ] || fail "$1 not found: $2"
  [ -f "$2" ] || fail "$1 is not a regular file: $2"
  [ -r "$2" ] || fail "$1 cannot be read: $2"
}

case $services in *[![:space:]]*) ;; *) services= ;; esac
case $limit in '' | *[!0-9]* | 0) fail "SIGN_TIMESTAMP_TIMEOUT is not a whole number of seconds: $limit" ;; esac
# osslsigncode writes the program's name in the ASCII form of Authenticode's string type only (it
# has no way to the Unicode form): any other character would stand there as UTF-8 bytes, not text.
[ -z "$(printf '%s' "$name" | LC_ALL=C tr -d '\000-\177')" ] ||
  fail "SIGN_NAME must be ASCII: osslsigncode writes the program's name in the signature as ASCII text only"

# Certificates and the signature, none of them secret, are looked at in a folder of this run's.
work=$(mktemp -d "${TMPDIR:-/tmp}/sign.XXXXXX") || fail "cannot make a temporary folder"
tmp=$dir/.$base.$$.tmp
trap 'rm -rf "$work"; rm -f "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

# The password: the file's first line without its line end, less a UTF-8 byte order mark before
# it and a CR after it, as Windows' editors write them; an empty file is an empty password.
# Blanks at either end are the password's own. It stays in this shell's memory (never exported),
# and reaches openssl and osslsigncode through a pipe from printf, a builtin, not a program.
secret=
read_secret() {
  IFS= read -r secret <"$password"
  secret=${secret#"$(printf '\357\273\277')"}
  secret=${secret%"$(printf '\r')"}
}
pass() {
  printf '%s\n' "$secret"
}

# A bundle of PEM certificates split into FOLDER/1.pem, 2.pem, ... in their order, each as openssl
# writes it; prints how many.
split_certs() { # BUNDLE FOLDER
  mkdir -p "$2" && awk -v folder="$2" '
    /^-----BEGIN CERTIFICATE-----/ { n++; file = folder "/" n ".pem" }
    file { print > file }
    /^-----END CERTIFICATE-----/ { close(file); file = "" }
    END { print n + 0 }' "$1"
}
subject() { # PEM
  openssl x509 -in "$1" -noout -subject -nameopt RFC2253 | sed 's/^subject=//'
}
issuer_name() { # PEM
  openssl x509 -in "$1" -noout -issuer -nameopt RFC2253 | sed 's/^issuer=//'
}
fingerprint() { # PEM
  openssl x509 -in "$1" -noout -fingerprint -sha256
}
# Whether CA's key signed CERT and CA may issue certificates (the dates aside).
issued_by() { # CERT CA
  openssl verify -no-CAfile -no-CApath -no_check_time -partial_chain -trusted "$2" "$1" >/dev/null 2>&1
}
self_signed() { # PEM
  openssl verify -no-CAfile -no-CApath -no_check_time -CAfile "$1" "$1" >/dev/null 2>&1
}
# A date as 14 digits, for comparing: "Jan  4 20:38:07 2027 GMT", openssl's form, or 20270104203807Z.
digits() { # DATE
  case $1 in
    [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]*) printf '%.14s\n' "$1" ;;
    *)
      # shellcheck disable=SC2086 # split into month, day, time, year
      set -- $1
      month=$(echo "JanFebMarAprMayJunJulAugSepOctNovDec" | awk -v m="$1" '{ print (index($0, m) + 2) / 3 }')
      printf '%04d%02d%02d%s\n' "$4" "$month" "$2" "$(echo "$3" | tr -d :)"
      ;;
  esac
}
# The same date as openssl prints it, single-spaced.
readable_date() { # 14-DIGITS
  echo "$1" | awk '{ split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", m, " ")
    printf "%s %d %s:%s:%s %s GMT\n", m[substr($0, 5, 2) + 0], substr($0, 7, 2), substr($0, 9, 2),
      substr($0, 11, 2), substr($0, 13, 2), substr($0, 1, 4) }'
}

# The certificate that signs must be meant for signing code (extended key usage 1.3.6.1.5.5.7.3.3):
# Windows rejects a signature made with any other, such as a web server's certificate.
code_signing() { # PEM WHERE
  usage=$(openssl x509 -in "$1" -noout -ext extendedKeyUsage 2>/dev/null)
  case $usage in
    *"Code Signing"*) ;;
    *) fail "the certificate in $2 ($(subject "$1")) is not for code signing: its extended key usage has no Code Signing" ;;
  esac
}

if [ -n "$pkcs12" ] && [ -n "$module" ]; then
  fail "set either SIGN_PKCS12 (a .pfx file) or SIGN_PKCS11_MODULE with SIGN_KEY and SIGN_CERT (a token), not both"
elif [ -n "$pkcs12" ]; then
  readable SIGN_PKCS12 "$pkcs12"
  readable SIGN_PASSWORD_FILE "$password"
  read_secret
  where=$pkcs12
  # -legacy also opens the RC2 and 3DES files that older Windows and OpenSSL versions export.
  if ! errors=$(pass | openssl pkcs12 -legacy -in "$pkcs12" -passin stdin -nokeys -noout 2>&1); then
    case $errors in
      *"invalid password"* | *"mac verify"*) fail "wrong password for $pkcs12 (SIGN_PASSWORD_FILE $password)" ;;
      *) fail "$pkcs12 is not a PKCS#12 file (.pfx or .p12) that openssl can read" ;;
    esac
  fi
  # The certificate that belongs to the key (-clcerts), then the chain's.
  pass | openssl pkcs12 -legacy -in "$pkcs12" -passin stdin -nokeys -clcerts >"$work/leaf.pem" 2>/dev/null &&
    pass | openssl pkcs12 -legacy -in "$pkcs12" -passin stdin -nokeys -cacerts >"$work/given.pem" 2>/dev/null ||
    fail "openssl could not read the certificates in $pkcs12"
  fix='export it again with "Include all certificates in the certification path if possible", or give the intermediate certificates in a PEM file with SIGN_CHAIN'
  set -- -pkcs12 "$pkcs12"
elif [ -n "$module" ]; then
  [ -e "$module" ] || fail "PKCS#11 module not found: $module"
  [ -f "$module" ] || fail "the PKCS#11 module is not a regular file: $module"
  engines=$(openssl version -e | sed -n 's/^ENGINESDIR: "\(.*\)"$/\1/p')
  [ -f "$engines/pkcs11.so" ] ||
    fail "OpenSSL's PKCS#11 engine is not installed ($engines/pkcs11.so; Debian's libengine-pkcs11-openssl)"
  [ -n "$key" ] || fail "SIGN_KEY is not set: the pkcs11: URI of the key on the token"
  case $key in pkcs11:*) ;; *) fail "SIGN_KEY is not a pkcs11: URI: $key" ;; esac
  readable SIGN_CERT "$cert"
  readable SIGN_PASSWORD_FILE "$password"
  read_secret
  where=$cert
  [ "$(split_certs "$cert" "$work/cert")" -gt 0 ] || fail "SIGN_CERT holds no PEM certificate: $cert"
  mv "$work/cert/1.pem" "$work/leaf.pem"
  for file in "$work"/cert/*.pem; do [ -f "$file" ] && cat "$file"; done >"$work/given.pem"
  fix='add the intermediate certificates to it after the signing certificate, or give them in a PEM file with SIGN_CHAIN'
  # osslsigncode loads OpenSSL's engine by its name, which osslsigncode 2.5 (Debian 12's own)
  # accepts and a path to it does not; the PIN reaches the engine from -readpass.
  set -- -pkcs11module "$module" -key "$key" -certs "$cert"
else
  fail "set SIGN_PKCS12 (a .pfx or .p12 file) or SIGN_PKCS11_MODULE, SIGN_KEY and SIGN_CERT (a key on a token), and SIGN_PASSWORD_FILE"
fi
leaf=$work/leaf.pem
openssl x509 -in "$leaf" -noout 2>/dev/null || fail "$where holds no certificate for its key"
code_signing "$leaf" "$where"
if [ -n "$chain" ]; then
  readable SIGN_CHAIN "$chain"
  [ "$(split_certs "$chain" "$work/chain")" -gt 0 ] || fail "SIGN_CHAIN holds no PEM certificate: $chain"
  cat "$work"/chain/*.pem >>"$work/given.pem"
  # -ac adds the file's certificates to those in the signature.
  set -- "$@" -ac "$chain"
fi

# The certificate must be valid now; without that Windows rejects the signature, timestamp or not.
from=$(openssl x509 -in "$leaf" -noout -startdate | sed 's/^notBefore=//')
until=$(openssl x509 -in "$leaf" -noout -enddate | sed 's/^notAfter=//')
from=$(digits "$from") until=$(digits "$until")
validity="it is valid from $(readable_date "$from") to $(readable_date "$until")"
now=$(date -u +%Y%m%d%H%M%S)
[ "$now" -ge "$from" ] ||
  fail "the signing certificate in $where ($(subject "$leaf")) is not valid before $(readable_date "$from"): $validity"
[ "$now" -le "$until" ] ||
  fail "the signing certificate in $where ($(subject "$leaf")) expired on $(readable_date "$until"): $validity"

# The chain from the signing certificate up through the given ones, as far as they go: its
# issuer at least, which Windows may not fetch (public CAs sign code-signing certificates with an
# intermediate), and the root where it was given.
split_certs "$work/given.pem" "$work/given" >/dev/null
cp "$leaf" "$work/chain-0.pem"
links=0 at=$leaf
while ! self_signed "$at" && [ "$links" -lt 10 ]; do
  found=
  for candidate in "$work"/given/*.pem; do
    [ -f "$candidate" ] && [ "$(fingerprint "$candidate")" != "$(fingerprint "$at")" ] &&
      issued_by "$at" "$candidate" && found=$candidate && break
  done
  if [ -z "$found" ]; then
    [ "$links" = 0 ] &&
      fail "$where${chain:+ and $chain} hold$([ -z "$chain" ] && echo s) no certificate of the signing certificate's issuer ($(issuer_name "$leaf")): $fix"
    break
  fi
  links=$((links + 1)) at=$found
  cp "$found" "$work/chain-$links.pem"
done

[ -n "$name" ] && set -- "$@" -n "$name"
[ -n "${SIGN_URL:-}" ] && set -- "$@" -i "$SIGN_URL"
mkdir -p "$dir" || fail "cannot make the folder $dir"
# Signed into the temporary file beside OUT, or, when a timestamp is to be added, into the work
# folder first.
signed=$tmp
[ -n "$services" ] && signed=$work/unstamped.exe

# osslsigncode prints a few lines of its own and OpenSSL's error queue: kept for the one line
# below, never shown whole.
if ! said=$(pass | osslsigncode sign "$@" -readpass /dev/stdin -h sha256 -in "$in" -out "$signed" 2>&1); then
  case $said in
    *"PIN incorrect"* | *"PIN_INCORRECT"*) fail "the token refused the PIN in $password" ;;
    *"PIN locked"* | *"PIN_LOCKED"*) fail "the token's PIN is locked" ;;
    *"Unable to load module"* | *"Unable to load PKCS#11 module"*) fail "cannot load the PKCS#11 module $module" ;;
    *"private key was not found"* | *"object not found"*) fail "no private key on the token at $key" ;;
    *"key values mismatch"*) fail "the key does not belong to any certificate in ${cert:-$pkcs12}" ;;
    *) fail "osslsigncode could not sign: $(printf '%s\n' "$said" | grep -v '^Engine ".*" set\.$' | head -n 1)" ;;
  esac
fi

# The timestamp: each service in turn, each given its time (osslsigncode itself waits for an
# answer for ever), until one answers. Only a digest of the signature is sent.
if [ -n "$services" ]; then
  missed=
  set -f # the URLs split at blanks, and not taken for file patterns (a ? in a query)
  for service in $services; do
    rm -f "$tmp"
    timeout --foreground "$limit" osslsigncode add -ts "$service" -in "$signed" -out "$tmp" >/dev/null 2>&1
    case $? in
      0) missed= && break ;;
      124) missed="$missed${missed:+ nor from }$service (no answer within $limit s)" ;;
      *) missed="$missed${missed:+ nor from }$service" ;;
    esac
  done
  set +f
  [ -z "$missed" ] || fail "no timestamp from $missed"
fi

# ---- What is about to be published, checked in the file itself -----------------------------
# osslsigncode says "Succeeded" and exits 0 even when it could not write the signature (a full
# disk), so its word is not taken: the file must carry one whole Authenticode signature whose
# digest is the file's, made with the certificate checked above, with the chain in it.
number() { # FILE OFFSET SIZE -> the little-endian number of SIZE bytes there
  v=0 m=1
  for b in $(od -An -v -tu1 -j "$2" -N "$3" "$1"); do v=$((v + b * m)) m=$((m * 256)); done
  echo "$v"
}
incomplete() {
  fail "osslsigncode said it had signed, but its file holds no whole signature (is the disk full?)"
}
[ -f "$tmp" ] || incomplete
size=$(($(wc -c <"$tmp")))
[ "$size" -gt 64 ] || incomplete
pe=$(number "$tmp" 60 4)
[ $((pe + 256)) -lt "$size" ] && [ "$(number "$tmp" "$pe" 4)" = 17744 ] || incomplete # "PE\0\0"
case $(number "$tmp" $((pe + 24)) 2) in
  523) directories=$((pe + 24 + 112)) ;; # PE32+
  267) directories=$((pe + 24 + 96)) ;;  # PE32
  *) incomplete ;;
esac
[ "$(number "$tmp" $((directories - 4)) 4)" -gt 4 ] || incomplete
checksum=$((pe + 24 + 64)) entry=$((directories + 4 * 8)) # the certificate table's entry
table=$(number "$tmp" "$entry" 4) table_size=$(number "$tmp" $((entry + 4)) 4)
# One WIN_CERTIFICATE (revision 2.0, PKCS#7 signed data) filling the table, which ends the file.
[ "$table" -gt "$entry" ] && [ "$table_size" -gt 8 ] && [ $((table + table_size)) = "$size" ] || incomplete
length=$(number "$tmp" "$table" 4)
[ "$(number "$tmp" $((table + 4)) 2)" = 512 ] && [ "$(number "$tmp" $((table + 6)) 2)" = 2 ] &&
  [ "$length" -gt 8 ] && [ $(((length + 7) / 8 * 8)) = "$table_size" ] || incomplete
# The PKCS#7 SEQUENCE's own length (DER: one byte, or 0x81 to 0x83 and that many bytes), as the
# entry may hold up to 7 bytes of padding after it.
at=$((table + 8))
[ "$(number "$tmp" "$at" 1)" = 48 ] || incomplete
form=$(number "$tmp" $((at + 1)) 1) der_length=0
case $form in
  129 | 130 | 131)
    for b in $(od -An -v -tu1 -j $((at + 2)) -N $((form - 128)) "$tmp"); do der_length=$((der_length * 256 + b)); done
    der_length=$((der_length + 2 + form - 128))
    ;;
  *) [ "$form" -lt 128 ] || incomplete && der_length=$((form + 2)) ;;
esac
[ "$der_length" -le $((length - 8)) ] && [ "$der_length" -gt $((length - 16)) ] || incomplete
tail -c +$((at + 1)) "$tmp" | head -c "$der_length" >"$work/signature.der"
openssl asn1parse -inform DER -in "$work/signature.der" >"$work/signature.txt" 2>/dev/null || incomplete

# In the parse: where the signed content (SpcIndirectDataContent) lies, and how many signers
# and nested signatures there are. Each line is "OFFSET:d=DEPTH hl=HEADER l=LENGTH ...".
read -r content_at content_length signers nested <<EOF
$(awk '
  { sub(/^ */, ""); split($0, f, /[:= ]+/); offset = f[1]; depth = f[3]; header = f[5]; len = f[7] }
  /:1\.3\.6\.1\.4\.1\.311\.2\.1\.4 *$/ && depth == 4 { content = NR + 2 }
  NR == content && depth == 5 { start = offset + header; content_length = len }
  depth == 3 { last_set = NR; signers = 0 }
  depth == 4 && NR > last_set { signers++ }
  /:1\.3\.6\.1\.4\.1\.311\.2\.4\.1 *$/ { nested++ }
  END { print start + 0, content_length + 0, signers + 0, nested + 0 }' "$work/signature.txt")
EOF
[ "$content_at" -gt 0 ] || incomplete
[ "$signers" = 1 ] && [ "$nested" = 0 ] || fail "the file osslsigncode wrote carries more than one signature"
tail -c +$((content_at + 1)) "$work/signature.der" | head -c "$content_length" >"$work/content.der"

# The digest the signature holds against the file's own: everything up to the certificate table
# but the checksum and the table's entry (SHA-256).
held=$(openssl asn1parse -inform DER -in "$work/content.der" 2>/dev/null |
  sed -n 's/.*prim: OCTET STRING *\[HEX DUMP\]://p' | tail -n 1)
actual=$({
  head -c "$checksum" "$tmp"
  tail -c +$((checksum + 5)) "$tmp" | head -c $((entry - checksum - 4))
  tail -c +$((entry + 9)) "$tmp" | head -c $((table - entry - 8))
} | openssl dgst -sha256 -r | cut -d ' ' -f 1 | tr a-f A-F)
[ -n "$held" ] && [ "$held" = "$actual" ] || fail "the signature's digest does not match the file osslsigncode wrote"

# The signature over the content verifies, and its signer is the certificate checked above.
openssl smime -verify -binary -inform DER -in "$work/signature.der" -content "$work/content.der" \
  -noverify -signer "$work/signer.pem" -out /dev/null >/dev/null 2>&1 ||
  fail "the signature in the file osslsigncode wrote does not verify"
if [ "$(fingerprint "$work/signer.pem")" != "$(fingerprint "$leaf")" ]; then
  hint=
  [ -n "$module" ] && hint=": SIGN_KEY must be that certificate's key"
  fail "the signature was made as $(subject "$work/signer.pem"), not as the code-signing certificate in $where ($(subject "$leaf"))$hint"
fi

# Every certificate of the chain found above is in the signature.
openssl pkcs7 -inform DER -in "$work/signature.der" -print_certs >"$work/carried.pem" 2>/dev/null
split_certs "$work/carried.pem" "$work/carried" >/dev/null
for file in "$work"/carried/*.pem; do [ -f "$file" ] && fingerprint "$file"; done >"$work/carried.txt"
for file in "$work"/chain-*.pem; do
  grep -qxF "$(fingerprint "$file")" "$work/carried.txt" ||
    fail "the signature lacks the certificate $(subject "$file") of the signing certificate's chain"
done

# The timestamp: one, at a time within the certificate's validity. A timestamp taken outside it
# does not make the signature valid.
if [ -n "$services" ]; then
  at=$(awk '/:id-smime-ct-TSTInfo *$/ { n = NR } NR == n + 2 && /OCTET STRING/ { sub(/^ */, ""); split($0, f, ":"); print f[1] }' \
    "$work/signature.txt")
  [ "$(echo "$at" | grep -c .)" = 1 ] || fail "the file osslsigncode wrote carries no timestamp from $services"
  stamped=$(openssl asn1parse -inform DER -in "$work/signature.der" -strparse "$at" 2>/dev/null |
    sed -n 's/.*prim: GENERALIZEDTIME *://p')
  case $stamped in [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]*) ;; *)
    fail "the timestamp in the file osslsigncode wrote has no time" ;;
  esac
  stamped=$(digits "$stamped")
  [ "$stamped" -ge "$from" ] && [ "$stamped" -le "$until" ] ||
    fail "the time-stamping service's time, $(readable_date "$stamped"), is outside the signing certificate's validity: $validity"
fi

mv -f "$tmp" "$out" || fail "cannot move the signed file to $out"
echo "signed: $out"
