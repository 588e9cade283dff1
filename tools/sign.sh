#!/bin/sh
# Signs the launcher with the team's own code-signing certificate (Authenticode, SHA-256, the
# certificate chain in the signature), through osslsigncode:
#
#   tools/sign.sh IN OUT
#
# The key and its certificates, one of:
#   SIGN_PKCS12          a .pfx or .p12 file holding the key, its certificate and the chain
#   SIGN_PKCS11_MODULE   a key on a token or HSM: the token's PKCS#11 module (.so),
#   SIGN_KEY             the key's pkcs11: URI,
#   SIGN_CERT            and a PEM file: the signing certificate first, then its intermediates
# SIGN_PASSWORD_FILE     the file that holds the PFX's password or the token's PIN on its first line
# SIGN_NAME, SIGN_URL    the program's name and web page, shown in the signature (optional)
# SIGN_TIMESTAMP_URL     an RFC 3161 time-stamping service (optional)
#
# The password is read from its file by openssl and osslsigncode themselves: it is never on a
# command line, never printed and never written anywhere. IN is only read. OUT is removed first
# and the signed copy is written beside it and renamed onto it, so a run that fails, however it
# fails, leaves nothing at OUT. Every refusal is one line on stderr and exit 1.
set -u

fail() {
  echo "sign: $*" >&2
  exit 1
}

[ $# = 2 ] || fail "usage: tools/sign.sh IN OUT"
in=$1 out=$2
pkcs12=${SIGN_PKCS12:-} module=${SIGN_PKCS11_MODULE:-} key=${SIGN_KEY:-} cert=${SIGN_CERT:-}
password=${SIGN_PASSWORD_FILE:-}

# Whatever happens next, an earlier signed file must not stay there looking current.
rm -f "$out" 2>/dev/null
[ -e "$out" ] && fail "cannot remove the earlier signed file $out"

command -v osslsigncode >/dev/null 2>&1 || fail "osslsigncode is not installed (Debian's osslsigncode package)"
command -v openssl >/dev/null 2>&1 || fail "openssl is not installed (Debian's openssl package)"
[ -f "$in" ] || fail "$in not found: build the launcher first (make)"

readable() { # WHAT FILE
  [ -n "$2" ] || fail "$1 is not set"
  [ -e "$2" ] || fail "$1 not found: $2"
  [ -f "$2" ] || fail "$1 is not a regular file: $2"
  [ -r "$2" ] || fail "$1 cannot be read: $2"
}

# The certificate that signs must be meant for signing code (extended key usage 1.3.6.1.5.5.7.3.3):
# Windows rejects a signature made with any other, such as a web server's certificate.
code_signing() { # PEM WHERE
  usage=$(printf '%s\n' "$1" | openssl x509 -noout -ext extendedKeyUsage 2>/dev/null)
  subject=$(printf '%s\n' "$1" | openssl x509 -noout -subject -nameopt RFC2253 2>/dev/null)
  case $usage in
    *"Code Signing"*) ;;
    *) fail "the certificate in $2 (${subject#subject=}) is not for code signing: its extended key usage has no Code Signing" ;;
  esac
}

if [ -n "$pkcs12" ] && [ -n "$module" ]; then
  fail "set either SIGN_PKCS12 (a .pfx file) or SIGN_PKCS11_MODULE with SIGN_KEY and SIGN_CERT (a token), not both"
elif [ -n "$pkcs12" ]; then
  readable SIGN_PKCS12 "$pkcs12"
  readable SIGN_PASSWORD_FILE "$password"
  # -legacy also opens the RC2 and 3DES files that older Windows and OpenSSL versions export.
  if ! errors=$(openssl pkcs12 -legacy -in "$pkcs12" -passin "file:$password" -nokeys -noout 2>&1); then
    case $errors in
      *"invalid password"* | *"mac verify"*) fail "wrong password for $pkcs12 (SIGN_PASSWORD_FILE $password)" ;;
      *) fail "$pkcs12 is not a PKCS#12 file (.pfx or .p12) that openssl can read" ;;
    esac
  fi
  # The certificate that belongs to the key (-clcerts), not the chain's.
  leaf=$(openssl pkcs12 -legacy -in "$pkcs12" -passin "file:$password" -nokeys -clcerts 2>/dev/null)
  code_signing "$leaf" "$pkcs12"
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
  leaf=$(openssl x509 -in "$cert" 2>/dev/null) || fail "SIGN_CERT holds no PEM certificate: $cert"
  code_signing "$leaf" "$cert"
  # osslsigncode loads OpenSSL's engine by its name, which osslsigncode 2.5 (Debian 12's own)
  # accepts and a path to it does not; the PIN reaches the engine from -readpass.
  set -- -pkcs11module "$module" -key "$key" -certs "$cert"
else
  fail "set SIGN_PKCS12 (a .pfx or .p12 file) or SIGN_PKCS11_MODULE, SIGN_KEY and SIGN_CERT (a key on a token), and SIGN_PASSWORD_FILE"
fi

[ -n "${SIGN_NAME:-}" ] && set -- "$@" -n "$SIGN_NAME"
[ -n "${SIGN_URL:-}" ] && set -- "$@" -i "$SIGN_URL"
[ -n "${SIGN_TIMESTAMP_URL:-}" ] && set -- "$@" -ts "$SIGN_TIMESTAMP_URL"

dir=$(dirname "$out")
mkdir -p "$dir" || fail "cannot make the folder $dir"
tmp=$dir/.$(basename "$out").$$.tmp
trap 'rm -f "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

# osslsigncode prints a few lines of its own and OpenSSL's error queue: kept for the one line
# below, never shown whole.
if ! said=$(osslsigncode sign "$@" -readpass "$password" -h sha256 -in "$in" -out "$tmp" 2>&1); then
  case $said in
    *"PIN incorrect"* | *"PIN_INCORRECT"*) fail "the token refused the PIN in $password" ;;
    *"PIN locked"* | *"PIN_LOCKED"*) fail "the token's PIN is locked" ;;
    *"Unable to load module"* | *"Unable to load PKCS#11 module"*) fail "cannot load the PKCS#11 module $module" ;;
    *"private key was not found"* | *"object not found"*) fail "no private key on the token at $key" ;;
    *"key values mismatch"*) fail "the key does not belong to any certificate in ${cert:-$pkcs12}" ;;
    *"timestamping failed"* | *"HTTP failure"*) fail "no timestamp from ${SIGN_TIMESTAMP_URL:-}" ;;
    *) fail "osslsigncode could not sign: $(printf '%s\n' "$said" | grep -v '^Engine ".*" set\.$' | head -n 1)" ;;
  esac
fi
[ -s "$tmp" ] || fail "osslsigncode wrote no signed file"
mv -f "$tmp" "$out" || fail "cannot move the signed file to $out"
echo "signed: $out"
