#!/bin/bash
# One case of the sign tier: tools/sign.sh run on the built launcher as `make sign` runs it, with
# keys made here in $SIGN_DIR/keys (see `keys`), then what it wrote and said checked.
#
#   case.sh keys | pfx | token | inputs | make-sign
#
# Environment (set by CMake): SIGN_SH, LAUNCHER_EXE, SIGN_DIR, SOFTHSM2_MODULE, FAKETIME, PYTHON,
# TSA_PY, MAKE, SOURCE_DIR, BUILD_DIR.
set -u
name=$1
keys=$SIGN_DIR/keys
dir=$SIGN_DIR/$name
export SOFTHSM2_CONF=$keys/softhsm2.conf
TOKEN_KEY="pkcs11:token=vexmoor-test;object=signer;type=private"
# A signing variable left in the caller's shell must not reach any case.
for v in $(compgen -v SIGN_); do
  case $v in SIGN_SH | SIGN_DIR) ;; *) unset "$v" ;; esac
done

. "$(dirname "$0")/../checks.sh"
absent_in() { # FILE TEXT -> absent | present
  grep -qF -- "$2" "$1" && echo present || echo absent
}

# A certificate for SUBJECT issued by CA (NAME.pem and NAME.key beside CA.pem and CA.key) with
# the extensions given, or a self-signed one when CA is "self"; valid for a week from now, or
# from the time that the words in CLOCK (a faketime command) give the issuing openssl.
certificate() { # NAME SUBJECT CA EXTENSIONS
  local ca=(-CA "$3.pem" -CAkey "$3.key" -CAcreateserial)
  [ "$3" = self ] && ca=(-key "$1.key")
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1.key" 2>/dev/null &&
    openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr" 2>/dev/null &&
    "${CLOCK[@]}" openssl x509 -req -in "$1.csr" "${ca[@]}" -days "${DAYS:-7}" -out "$1.pem" \
      -extfile <(printf '%b' "$4") 2>/dev/null
}
CLOCK=()
CA='basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n'
SIGNING='basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n'
WEB_SERVER='basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n'
TIME_STAMPING='basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=critical,timeStamping\n'

# Runs tools/sign.sh into OUT with the assignments given, under `env`, its output in $dir/TAG.out
# and $dir/TAG.err, its exit code to $rc. WRAPPER words, when set, go before env. A run that has
# not ended after half an hour, far past a signing on a loaded machine, is ended (exit 124 from
# timeout).
sign() { # TAG OUT [NAME=VALUE...]
  local tag=$1 out=$2
  shift 2
  timeout -k 10 1800 "${WRAPPER[@]}" env "$@" /bin/sh "${SH_COPY:-$SIGN_SH}" "${EXE_COPY:-$LAUNCHER_EXE}" "$out" \
    >"$dir/$tag.out" 2>"$dir/$tag.err"
  rc=$?
}
WRAPPER=()

# The signed exe verifies against the throwaway root alone (so the intermediate travels in the
# signature) and against no other root; SHA-256; NAME and URL where given. With TIMESTAMPED=yes,
# its timestamp verifies against the same root, which issued the time-stamping service's
# certificate too; otherwise it has none.
check_verifies() { # EXE [NAME URL]
  local said p=${ROW:+$ROW: }
  said=$(osslsigncode verify -CAfile "$keys/root.pem" -TSA-CAfile "$keys/root.pem" -in "$1" 2>&1)
  check "${p}verifies against the team's root" 0 $?
  if [ "${TIMESTAMPED:-}" = yes ]; then
    check "${p}timestamp" "Timestamp Server Signature verification: ok" \
      "$(grep -x 'Timestamp Server Signature verification: .*' <<<"$said")"
  else
    check "${p}no timestamp" "Timestamp is not available" "$(grep -x 'Timestamp is not available' <<<"$said")"
  fi
  check "${p}signature" "Signature verification: ok" "$(grep -x 'Signature verification: ok' <<<"$said")"
  check "${p}digest algorithm" "SHA256" "$(sed -n 's/^Message digest algorithm *: *//p' <<<"$said" | sort -u)"
  check "${p}signed by" "/CN=VexmoorRP Test Signer" "$(sed -n '/^Signer.s certificate:/,/^$/s/^[[:space:]]*Subject: //p' <<<"$said" | head -n 1)"
  check "${p}the chain in the signature" "/CN=VexmoorRP Test Intermediate" \
    "$(sed -n 's/^[[:space:]]*Subject: \(.*Intermediate\)$/\1/p' <<<"$said" | sort -u)"
  if [ $# = 3 ]; then
    check "${p}program name" "Text description: $2" "$(grep -x "[[:space:]]*Text description: .*" <<<"$said" | sed 's/^[[:space:]]*//')"
    check "${p}program URL" "URL description: $3" "$(grep -x "[[:space:]]*URL description: .*" <<<"$said" | sed 's/^[[:space:]]*//')"
  fi
  osslsigncode verify -CAfile "$keys/stranger-root.pem" -in "$1" >/dev/null 2>&1
  local stranger=$?
  check "${p}does not verify against another root" refused "$([ "$stranger" != 0 ] && echo refused || echo "verified")"
}
# The trace of every program a signing run started, with its whole command line, and of every
# write, with what each file descriptor is: osslsigncode is among the programs, reading the
# secret from its standard input; SECRET is on no command line, and it is written into pipes
# alone, never into a file.
TRACE=(strace -f -qq -y -s 8192 -e trace=execve,write,pwrite64,writev)
check_command_lines() { # TRACE SECRET-FILE
  local secret
  secret=$(cat "$2")
  check "osslsigncode ran under the trace, reading the secret from a pipe" yes \
    "$(grep -q "^[0-9]* *execve(\"[^\"]*/osslsigncode\", \[.*\"-readpass\", \"/dev/stdin\"" "$1" && echo yes)"
  check "secret on no command line" absent "$(grep '^[0-9]* *execve(' "$1" | absent_in /dev/stdin "$secret")"
  check "secret written into a pipe" yes \
    "$(grep -F -- "$secret" "$1" | grep -q '^[0-9]* *write([0-9]*<pipe:' && echo yes)"
  check "secret written into nothing but pipes" "" \
    "$(grep -F -- "$secret" "$1" | grep -v '^[0-9]* *execve(' | grep -v '^[0-9]* *write([0-9]*<pipe:')"
}

case $name in

keys)
  # A root, an intermediate under it, and under that the signing certificate, a web server's
  # certificate (no code signing) and a second signing certificate; a root nothing chains to.
  # Every password and PIN is random, so that a search for it finds nothing but it.
  rm -rf "$keys" && mkdir -p "$keys/tokens" && cd "$keys" || exit 1
  umask 022
  certificate root "VexmoorRP Test Root" self "$CA" &&
    certificate intermediate "VexmoorRP Test Intermediate" root "$CA" &&
    certificate stranger-root "Stranger Root" self "$CA" &&
    certificate signer "VexmoorRP Test Signer" intermediate "$SIGNING" &&
    certificate web "vexmoor.example" intermediate "$WEB_SERVER" &&
    certificate other "VexmoorRP Other Signer" intermediate "$SIGNING" || fail "openssl could not make the certificates"
  # Signing certificates that expired three weeks ago and that are valid from in a month, and
  # the time-stamping service's certificate, valid for two months from now.
  CLOCK=("$FAKETIME" -f -30d)
  certificate expired "VexmoorRP Expired Signer" intermediate "$SIGNING" || fail "openssl could not make expired.pem"
  CLOCK=("$FAKETIME" -f +30d)
  certificate not-yet-valid "VexmoorRP Future Signer" intermediate "$SIGNING" || fail "openssl could not make not-yet-valid.pem"
  CLOCK=()
  DAYS=60 certificate tsa "VexmoorRP Test Time Stamps" root "$TIME_STAMPING" || fail "openssl could not make tsa.pem"
  for f in password wrong-password pin wrong-pin; do openssl rand -hex 12 >"$f"; done
  cat signer.pem intermediate.pem >signer-chain.pem
  cat web.pem intermediate.pem >web-chain.pem
  cat other.pem intermediate.pem >other-chain.pem
  # A token's certificate file with the code-signing certificate first and the web server's after.
  cat signer.pem web.pem intermediate.pem >signer-then-web.pem
  for f in signer web expired not-yet-valid; do
    openssl pkcs12 -export -inkey "$f.key" -in "$f.pem" -certfile intermediate.pem -passout file:password -out "$f.pfx" ||
      fail "openssl could not make $f.pfx"
  done
  cat intermediate.pem root.pem >intermediate-and-root.pem
  # The whole path with the root; the signer alone, as Windows exports it unless told to include
  # the certification path; RC2 and 3DES, as older Windows and OpenSSL versions export.
  openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile intermediate-and-root.pem \
    -passout file:password -out with-root.pfx &&
    openssl pkcs12 -export -inkey signer.key -in signer.pem -passout file:password -out alone.pfx &&
    openssl pkcs12 -export -legacy -inkey signer.key -in signer.pem -certfile intermediate.pem \
      -passout file:password -out legacy.pfx || fail "openssl could not make the PFX files"
  check "the legacy PFX needs the legacy provider" refused \
    "$(openssl pkcs12 -in legacy.pfx -passin file:password -nokeys -noout >/dev/null 2>&1 && echo read || echo refused)"
  # Password files as Windows' editors write them: a CR before the line end, a byte order mark
  # before the password, both; the password on the first line with more lines after it.
  pw=$(cat password)
  printf '%s\r\n' "$pw" >password-crlf
  printf '\357\273\277%s\n' "$pw" >password-bom
  printf '\357\273\277%s\r\n' "$pw" >password-bom-crlf
  printf '%s\nthe second line\n' "$pw" >password-lines
  printf '\357\273\277%s\r\n' "$(cat pin)" >pin-bom-crlf
  # A password with blanks at both ends and inside, all of them its own; and an empty password.
  printf ' %s %s\t \n' "$(openssl rand -hex 6)" "$(openssl rand -hex 6)" >blank-password
  : >empty-password
  openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile intermediate.pem \
    -passout file:blank-password -out blank-password.pfx &&
    openssl pkcs12 -export -inkey signer.key -in signer.pem -certfile intermediate.pem \
      -passout pass: -out empty-password.pfx || fail "openssl could not make the PFX files of the password files"
  # The time-stamping service's settings for openssl ts -reply.
  echo 01 >tsa-serial
  printf '%s\n' '[ tsa ]' 'default_tsa = vexmoor' '[ vexmoor ]' "serial = $keys/tsa-serial" \
    'crypto_device = builtin' 'signer_digest = sha256' 'default_policy = 1.3.6.1.4.1.55555.1' \
    'digests = sha1, sha256, sha384, sha512' 'accuracy = secs:1' 'ordering = no' 'tsa_name = no' \
    'ess_cert_id_chain = no' 'ess_cert_id_alg = sha256' >tsa.cnf
  # The token: SoftHSM2 keeps it in files here. Its set-up tool takes the PINs on its command line;
  # this throwaway token's PINs are its own and live only in this folder.
  printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$keys" >softhsm2.conf
  softhsm2-util --init-token --free --label vexmoor-test --so-pin "$(cat wrong-pin)" --pin "$(cat pin)" >/dev/null &&
    softhsm2-util --import signer.key --token vexmoor-test --label signer --id 01 --pin "$(cat pin)" >/dev/null &&
    softhsm2-util --import web.key --token vexmoor-test --label web --id 02 --pin "$(cat pin)" >/dev/null ||
    fail "softhsm2-util could not make the token"
  check "the signing certificate chains to the root" "signer.pem: OK" \
    "$(openssl verify -CAfile root.pem -untrusted intermediate.pem -purpose any signer.pem 2>&1)"
  ;;

pfx)
  # make sign with a PFX and a password file: the signed exe verifies, the built one is untouched,
  # and the password is on no command line and in no output.
  rm -rf "$dir" && mkdir -p "$dir"
  out=$dir/signed/VexmoorRP.exe
  before=$(sha256sum <"$LAUNCHER_EXE")
  WRAPPER=("${TRACE[@]}" -o "$dir/strace.log")
  sign run "$out" SIGN_PKCS12="$keys/signer.pfx" SIGN_PASSWORD_FILE="$keys/password" \
    SIGN_NAME="VexmoorRP Launcher" SIGN_URL="https://vexmoor.example/launcher"
  check "exit code" 0 "$rc"
  check "stdout" "signed: $out" "$(cat "$dir/run.out")"
  check "stderr" "" "$(cat "$dir/run.err")"
  check "signed folder holds only the signed exe" VexmoorRP.exe "$(ls -A "$dir/signed")"
  check "built exe untouched" "$before" "$(sha256sum <"$LAUNCHER_EXE")"
  check_verifies "$out" "VexmoorRP Launcher" "https://vexmoor.example/launcher"
  check_command_lines "$dir/strace.log" "$keys/password"
  check "password in no output" absent "$(cat "$dir"/run.* | absent_in /dev/stdin "$(cat "$keys/password")")"
  ;;

token)
  # make sign with the key on the SoftHSM2 token, the chain from a PEM file and the PIN from a
  # file: the signed exe verifies, and the PIN is on no command line and in no output.
  rm -rf "$dir" && mkdir -p "$dir"
  out=$dir/signed/VexmoorRP.exe
  WRAPPER=("${TRACE[@]}" -o "$dir/strace.log")
  sign run "$out" SIGN_PKCS11_MODULE="$SOFTHSM2_MODULE" SIGN_KEY="$TOKEN_KEY" \
    SIGN_CERT="$keys/signer-chain.pem" SIGN_PASSWORD_FILE="$keys/pin"
  check "exit code" 0 "$rc"
  check "stdout" "signed: $out" "$(cat "$dir/run.out")"
  check "stderr" "" "$(cat "$dir/run.err")"
  check "signed folder holds only the signed exe" VexmoorRP.exe "$(ls -A "$dir/signed")"
  check_verifies "$out"
  check_command_lines "$dir/strace.log" "$keys/pin"
  check "PIN in no output" absent "$(cat "$dir"/run.* | absent_in /dev/stdin "$(cat "$keys/pin")")"
  ;;

inputs)
  # Every kind of input, one row each. A signing row (expected "signed", or "signed,
  # timestamped"): exit 0, "signed: OUT" and nothing else said, the signed exe and nothing else
  # in its folder, and it verifies against the team's root. A refusal: exit 1, its one line on
  # stderr, nothing on stdout, and nothing at the signed path nor beside it. Before every row a
  # stale signed file from an earlier run waits at the signed path. A row that cannot run here is
  # reported as skipped, and the case with it.
  rm -rf "$dir" && mkdir -p "$dir"
  pfx=("SIGN_PKCS12=$keys/signer.pfx" "SIGN_PASSWORD_FILE=$keys/password")
  token=("SIGN_PKCS11_MODULE=$SOFTHSM2_MODULE" "SIGN_KEY=$TOKEN_KEY" "SIGN_CERT=$keys/signer-chain.pem"
    "SIGN_PASSWORD_FILE=$keys/pin")
  # A PATH with every program of the caller's but osslsigncode.
  bare=$dir/path-without-osslsigncode
  mkdir -p "$bare"
  IFS=: read -ra path_dirs <<<"$PATH"
  declare -A programs=()
  for d in "${path_dirs[@]}"; do
    for f in "$d"/*; do
      [ "${f##*/}" = osslsigncode ] || [ -n "${programs[${f##*/}]:-}" ] || [ ! -x "$f" ] || programs[${f##*/}]=$f
    done
  done
  ln -s -t "$bare" "${programs[@]}"
  # An osslsigncode with a fault, first on PATH: it runs the real one, says what that said, and
  # then spoils what it wrote as $FAULT says: a byte of the code changed after signing, a byte of
  # the signature changed, a second signature nested in the first, or, asked for a timestamp, the
  # file copied without one.
  faulty=$dir/faulty-osslsigncode
  mkdir -p "$faulty"
  sed "s|@REAL@|$(command -v osslsigncode)|; s|@KEYS@|$keys|g" >"$faulty/osslsigncode" <<'EOF'
#!/bin/bash
real=@REAL@
flip() { # FILE OFFSET
  local b
  b=$(od -An -tu1 -j "$2" -N 1 "$1")
  printf "\\$(printf %03o $((b ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}
for a; do [ "${previous:-}" = -in ] && in=$a; [ "${previous:-}" = -out ] && out=$a; previous=$a; done
if [ "$1:$FAULT" = add:no-timestamp ]; then
  cp "$in" "$out" && echo Succeeded
  exit
fi
"$real" "$@" || exit
case $1:$FAULT in
  sign:code-changed) flip "$out" 4096 ;;
  sign:signature-changed) flip "$out" $(($(stat -c %s "$out") - 20)) ;;
  sign:nested)
    "$real" sign -nest -certs @KEYS@/other-chain.pem -key @KEYS@/other.key -h sha256 -in "$out" -out "$out.nested" >/dev/null &&
      mv "$out.nested" "$out"
    ;;
esac
EOF
  chmod 755 "$faulty/osslsigncode"
  # A PFX its user cannot read, with copies of the script, the exe and the password in a folder of
  # their own. Root reads any file, so under root the row runs as nobody, who can reach that folder.
  locked=$(mktemp -d /tmp/sign-unreadable.XXXXXX)
  cp "$SIGN_SH" "$LAUNCHER_EXE" "$keys/password" "$locked/"
  chmod 755 "$locked" && chmod 644 "$locked"/* && mkdir -m 777 "$locked/out"
  install -m 000 "$keys/signer.pfx" "$locked/unreadable.pfx"

  # The processes and the mount this case starts, ended whatever way it ends.
  started=()
  cleanup() {
    local p
    for p in "${started[@]}"; do kill "$p" 2>/dev/null; done
    mountpoint -q "$dir/full-disk" 2>/dev/null && umount "$dir/full-disk"
    rm -rf "$locked"
  }
  trap cleanup EXIT
  # Time-stamping services on the loopback: one that answers, one whose clock runs a month ahead
  # (past the end of the signing certificate's week), one that accepts and never answers.
  start_service() { # NAME MODE [ARGUMENTS...] -> its URL in $url
    local port=$dir/$1.port waited=0 pid
    "$PYTHON" "$TSA_PY" "$2" "$port" "${@:3}" 2>"$dir/$1.log" &
    pid=$!
    started+=("$pid")
    until [ -s "$port" ]; do
      if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 18000 ]; then
        fail "the $1 time-stamping service did not start: $(cat "$dir/$1.log")"
        finish "$name" "$dir"
      fi
      sleep 0.1
      waited=$((waited + 1))
    done
    url=http://127.0.0.1:$(cat "$port")/
  }
  reply=(openssl ts -reply -config "$keys/tsa.cnf" -signer "$keys/tsa.pem" -inkey "$keys/tsa.key" -chain "$keys/root.pem")
  mkdir -p "$dir/tsa" "$dir/ahead"
  start_service tsa answer "$dir/tsa" "${reply[@]}" && tsa=$url
  start_service ahead answer "$dir/ahead" "$FAKETIME" -f +30d "${reply[@]}" && ahead=$url
  start_service silent silent && silent=$url
  # A certificate's dates as openssl prints them, single-spaced.
  date_of() { # PEM -startdate|-enddate
    openssl x509 -noout "$2" -in "$1" | sed 's/^[^=]*=//; s/  */ /g'
  }
  validity() { # PEM
    echo "it is valid from $(date_of "$1" -startdate) to $(date_of "$1" -enddate)"
  }
  pfx_fix='export it again with "Include all certificates in the certification path if possible", or give the intermediate certificates in a PEM file with SIGN_CHAIN'
  web_key="pkcs11:token=vexmoor-test;object=web;type=private"

  # name | the SIGN_* assignments and PATH, joined by "," | signed, signed, timestamped, or the one line
  rows=(
    "pfx-legacy|SIGN_PKCS12=$keys/legacy.pfx,${pfx[1]}|signed"
    "pfx-with-root|SIGN_PKCS12=$keys/with-root.pfx,${pfx[1]}|signed"
    "pfx-chain-given|SIGN_PKCS12=$keys/alone.pfx,${pfx[1]},SIGN_CHAIN=$keys/intermediate.pem|signed"
    "token-chain-given|${token[0]},${token[1]},SIGN_CERT=$keys/signer.pem,SIGN_CHAIN=$keys/intermediate.pem,${token[3]}|signed"
    "password-crlf|${pfx[0]},SIGN_PASSWORD_FILE=$keys/password-crlf|signed"
    "password-bom|${pfx[0]},SIGN_PASSWORD_FILE=$keys/password-bom|signed"
    "password-bom-crlf|${pfx[0]},SIGN_PASSWORD_FILE=$keys/password-bom-crlf|signed"
    "password-lines|${pfx[0]},SIGN_PASSWORD_FILE=$keys/password-lines|signed"
    "password-blanks|SIGN_PKCS12=$keys/blank-password.pfx,SIGN_PASSWORD_FILE=$keys/blank-password|signed"
    "password-empty|SIGN_PKCS12=$keys/empty-password.pfx,SIGN_PASSWORD_FILE=$keys/empty-password|signed"
    "pin-bom-crlf|${token[0]},${token[1]},${token[2]},SIGN_PASSWORD_FILE=$keys/pin-bom-crlf|signed"
    "timestamp|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=$tsa|signed, timestamped"
    "timestamp-second-service|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=http://127.0.0.1:9/ $tsa|signed, timestamped"
    "timestamp-after-a-silent-service|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=$silent $tsa,SIGN_TIMESTAMP_TIMEOUT=30|signed, timestamped"
    "killed-run-left-its-file|${pfx[0]},${pfx[1]}|signed"
    "full-disk|${pfx[0]},${pfx[1]}|sign: osslsigncode said it had signed, but its file holds no whole signature (is the disk full?)"
    "expired|SIGN_PKCS12=$keys/expired.pfx,${pfx[1]}|sign: the signing certificate in $keys/expired.pfx (CN=VexmoorRP Expired Signer) expired on $(date_of "$keys/expired.pem" -enddate): $(validity "$keys/expired.pem")"
    "not-yet-valid|SIGN_PKCS12=$keys/not-yet-valid.pfx,${pfx[1]}|sign: the signing certificate in $keys/not-yet-valid.pfx (CN=VexmoorRP Future Signer) is not valid before $(date_of "$keys/not-yet-valid.pem" -startdate): $(validity "$keys/not-yet-valid.pem")"
    "timestamp-outside-validity|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=$ahead|sign: the time-stamping service's time, @TIME@, is outside the signing certificate's validity: $(validity "$keys/signer.pem")"
    "pfx-without-intermediate|SIGN_PKCS12=$keys/alone.pfx,${pfx[1]}|sign: $keys/alone.pfx holds no certificate of the signing certificate's issuer (CN=VexmoorRP Test Intermediate): $pfx_fix"
    "token-without-intermediate|${token[0]},${token[1]},SIGN_CERT=$keys/signer.pem,${token[3]}|sign: $keys/signer.pem holds no certificate of the signing certificate's issuer (CN=VexmoorRP Test Intermediate): add the intermediate certificates to it after the signing certificate, or give them in a PEM file with SIGN_CHAIN"
    "token-key-of-another-certificate|${token[0]},SIGN_KEY=$web_key,SIGN_CERT=$keys/signer-then-web.pem,${token[3]}|sign: the signature was made as CN=vexmoor.example, not as the code-signing certificate in $keys/signer-then-web.pem (CN=VexmoorRP Test Signer): SIGN_KEY must be that certificate's key"
    "timestamp-silent|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=$silent,SIGN_TIMESTAMP_TIMEOUT=5|sign: no timestamp from $silent (no answer within 5 s)"
    "timestamp-none-answers|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=http://127.0.0.1:9/ $silent,SIGN_TIMESTAMP_TIMEOUT=5|sign: no timestamp from http://127.0.0.1:9/ nor from $silent (no answer within 5 s)"
    "timestamp-timeout-not-a-number|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=$tsa,SIGN_TIMESTAMP_TIMEOUT=a minute|sign: SIGN_TIMESTAMP_TIMEOUT is not a whole number of seconds: a minute"
    "name-not-ascii|${pfx[0]},${pfx[1]},SIGN_NAME=Лаунчер VexmoorRP|sign: SIGN_NAME must be ASCII: osslsigncode writes the program's name in the signature as ASCII text only"
    "chain-missing|${pfx[0]},${pfx[1]},SIGN_CHAIN=$keys/absent.pem|sign: SIGN_CHAIN not found: $keys/absent.pem"
    "nothing||sign: set SIGN_PKCS12 (a .pfx or .p12 file) or SIGN_PKCS11_MODULE, SIGN_KEY and SIGN_CERT (a key on a token), and SIGN_PASSWORD_FILE"
    "both|${pfx[0]},${token[0]},${token[1]},${token[2]},${pfx[1]}|sign: set either SIGN_PKCS12 (a .pfx file) or SIGN_PKCS11_MODULE with SIGN_KEY and SIGN_CERT (a token), not both"
    "pfx-missing|SIGN_PKCS12=$keys/absent.pfx,${pfx[1]}|sign: SIGN_PKCS12 not found: $keys/absent.pfx"
    "pfx-a-folder|SIGN_PKCS12=$keys/tokens,${pfx[1]}|sign: SIGN_PKCS12 is not a regular file: $keys/tokens"
    "pfx-unreadable|SIGN_PKCS12=$locked/unreadable.pfx,SIGN_PASSWORD_FILE=$locked/password|sign: SIGN_PKCS12 cannot be read: $locked/unreadable.pfx"
    "pfx-not-pkcs12|SIGN_PKCS12=$keys/signer.pem,${pfx[1]}|sign: $keys/signer.pem is not a PKCS#12 file (.pfx or .p12) that openssl can read"
    "password-file-unset|${pfx[0]}|sign: SIGN_PASSWORD_FILE is not set"
    "password-file-missing|${pfx[0]},SIGN_PASSWORD_FILE=$keys/absent|sign: SIGN_PASSWORD_FILE not found: $keys/absent"
    "wrong-password|${pfx[0]},SIGN_PASSWORD_FILE=$keys/wrong-password|sign: wrong password for $keys/signer.pfx (SIGN_PASSWORD_FILE $keys/wrong-password)"
    "pfx-not-code-signing|SIGN_PKCS12=$keys/web.pfx,${pfx[1]}|sign: the certificate in $keys/web.pfx (CN=vexmoor.example) is not for code signing: its extended key usage has no Code Signing"
    "cert-not-code-signing|${token[0]},${token[1]},SIGN_CERT=$keys/web-chain.pem,${token[3]}|sign: the certificate in $keys/web-chain.pem (CN=vexmoor.example) is not for code signing: its extended key usage has no Code Signing"
    "cert-missing|${token[0]},${token[1]},SIGN_CERT=$keys/absent.pem,${token[3]}|sign: SIGN_CERT not found: $keys/absent.pem"
    "module-missing|SIGN_PKCS11_MODULE=$keys/absent.so,${token[1]},${token[2]},${token[3]}|sign: PKCS#11 module not found: $keys/absent.so"
    "module-not-a-module|SIGN_PKCS11_MODULE=$keys/signer.pem,${token[1]},${token[2]},${token[3]}|sign: cannot load the PKCS#11 module $keys/signer.pem"
    "key-unset|${token[0]},${token[2]},${token[3]}|sign: SIGN_KEY is not set: the pkcs11: URI of the key on the token"
    "key-missing|${token[0]},SIGN_KEY=pkcs11:token=vexmoor-test;object=absent;type=private,${token[2]},${token[3]}|sign: no private key on the token at pkcs11:token=vexmoor-test;object=absent;type=private"
    "key-not-its-certificate|${token[0]},${token[1]},SIGN_CERT=$keys/other-chain.pem,${token[3]}|sign: the key does not belong to any certificate in $keys/other-chain.pem"
    "wrong-pin|${token[0]},${token[1]},${token[2]},SIGN_PASSWORD_FILE=$keys/wrong-pin|sign: the token refused the PIN in $keys/wrong-pin"
    "timestamp-unreachable|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=http://127.0.0.1:9/|sign: no timestamp from http://127.0.0.1:9/"
    "osslsigncode-changes-the-code|${pfx[0]},${pfx[1]},PATH=$faulty:$PATH,FAULT=code-changed|sign: the signature's digest does not match the file osslsigncode wrote"
    "osslsigncode-changes-the-signature|${pfx[0]},${pfx[1]},PATH=$faulty:$PATH,FAULT=signature-changed|sign: the signature in the file osslsigncode wrote does not verify"
    "osslsigncode-nests-a-second-signature|${pfx[0]},${pfx[1]},PATH=$faulty:$PATH,FAULT=nested|sign: the file osslsigncode wrote carries more than one signature"
    "osslsigncode-adds-no-timestamp|${pfx[0]},${pfx[1]},SIGN_TIMESTAMP_URL=$tsa,PATH=$faulty:$PATH,FAULT=no-timestamp|sign: the file osslsigncode wrote carries no timestamp from $tsa"
    "osslsigncode-missing|${pfx[0]},${pfx[1]},PATH=$bare|sign: osslsigncode is not installed (Debian's osslsigncode package)"
  )
  skipped=()
  for row in "${rows[@]}"; do
    IFS='|' read -r row_name assignments expected <<<"$row"
    IFS=, read -ra env_args <<<"$assignments"
    out_dir=$dir/$row_name
    WRAPPER=() SH_COPY='' EXE_COPY='' beside=()
    mkdir -p "$out_dir"
    case $row_name in
      pfx-unreadable)
        [ "$(id -u)" = 0 ] && WRAPPER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
        SH_COPY=$locked/sign.sh EXE_COPY=$locked/VexmoorRP.exe out_dir=$locked/out
        ;;
      full-disk)
        # Room for the unsigned exe, which ends on a whole page, and not a byte more.
        size=$(stat -c %s "$LAUNCHER_EXE")
        [ $((size % 4096)) = 0 ] || fail "full-disk: the exe does not end on a whole page ($size bytes)"
        if ! mount -t tmpfs -o size=$size tmpfs "$out_dir" 2>"$dir/mount.err"; then
          echo "SKIP: full-disk: cannot mount a tmpfs here: $(cat "$dir/mount.err")"
          skipped+=("$row_name")
          continue
        fi
        ;;
      killed-run-left-its-file)
        # A killed run's temporary file, whose process is gone, and a running one's, whose stays.
        sh -c 'exit 0' &
        gone=$!
        wait "$gone"
        cp "$LAUNCHER_EXE" "$out_dir/.VexmoorRP.exe.$gone.tmp"
        sleep 600 &
        started+=("$!")
        : >"$out_dir/.VexmoorRP.exe.$!.tmp"
        beside=(".VexmoorRP.exe.$!.tmp")
        ;;
    esac
    out=$out_dir/VexmoorRP.exe
    echo "stale signed exe" >"$out"
    sign "$row_name" "$out" "${env_args[@]}"
    if [ "$row_name" = timestamp-outside-validity ]; then
      time=$(openssl ts -reply -in "$(ls -t "$dir"/ahead/reply-*.tsr | head -n 1)" -text 2>/dev/null |
        sed -n 's/^Time stamp: //p' | sed 's/  */ /g')
      expected=${expected/@TIME@/$time}
    fi
    if [ "${expected%%,*}" = signed ]; then
      check "$row_name: exit code" 0 "$rc"
      check "$row_name: stdout" "signed: $out" "$(cat "$dir/$row_name.out")"
      check "$row_name: stderr" "" "$(cat "$dir/$row_name.err")"
      check "$row_name: the signed exe and nothing else in its folder" \
        "$(printf '%s\n' VexmoorRP.exe "${beside[@]}" | sort)" "$(ls -A "$out_dir" | sort)"
      ROW=$row_name TIMESTAMPED=$([ "$expected" = "signed, timestamped" ] && echo yes) check_verifies "$out"
    else
      check "$row_name: exit code" 1 "$rc"
      check "$row_name: the one line" "$expected" "$(cat "$dir/$row_name.err")"
      check "$row_name: stdout" "" "$(cat "$dir/$row_name.out")"
      check "$row_name: nothing at the signed path, nothing beside it" "" "$(ls -A "$out_dir")"
    fi
    for secret in password pin blank-password; do
      check "$row_name: the $secret in no output" absent \
        "$(cat "$dir/$row_name".* | absent_in /dev/stdin "$(cat "$keys/$secret")")"
    done
    [ "$row_name" = full-disk ] && umount "$out_dir"
  done
  if [ ${#skipped[@]} -gt 0 ] && [ "$failures" = 0 ]; then
    echo "SKIP: ${skipped[*]}, the rest passed"
    exit 77
  fi
  ;;

make-sign)
  # make sign builds first, so what it signs is the exe of the sources as they are: in the
  # commands make would run, the build of the tree comes before tools/sign.sh.
  rm -rf "$dir" && mkdir -p "$dir"
  "$MAKE" -n --no-print-directory -C "$SOURCE_DIR" sign BUILD="$BUILD_DIR" >"$dir/commands" 2>"$dir/make.err"
  check "make -n sign" 0 $?
  check "the last command signs the built exe" \
    "tools/sign.sh $BUILD_DIR/dist/VexmoorRP.exe $BUILD_DIR/dist/signed/VexmoorRP.exe" "$(tail -n 1 "$dir/commands")"
  check "the build of the tree before it" yes \
    "$(head -n -1 "$dir/commands" | grep -q "^cmake --build $BUILD_DIR " && echo yes)"
  ;;

*)
  echo "unknown case $name"
  exit 2
  ;;
esac
finish "$name" "$dir"
