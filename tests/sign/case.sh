#!/bin/bash
# One case of the sign tier: tools/sign.sh run on the built launcher as `make sign` runs it, with
# keys made here in $SIGN_DIR/keys (see `keys`), then what it wrote and said checked.
#
#   case.sh keys | pfx | token | refusals
#
# Environment (set by CMake): SIGN_SH, LAUNCHER_EXE, SIGN_DIR, SOFTHSM2_MODULE.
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
# the extensions given, or a self-signed one when CA is "self".
certificate() { # NAME SUBJECT CA EXTENSIONS
  local ca=(-CA "$3.pem" -CAkey "$3.key" -CAcreateserial)
  [ "$3" = self ] && ca=(-key "$1.key")
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1.key" 2>/dev/null &&
    openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr" 2>/dev/null &&
    openssl x509 -req -in "$1.csr" "${ca[@]}" -days 7 -out "$1.pem" -extfile <(printf '%b' "$4") 2>/dev/null
}
CA='basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n'
SIGNING='basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n'
WEB_SERVER='basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n'

# Runs tools/sign.sh into OUT with the assignments given, under `env`, its output in $dir/TAG.out
# and $dir/TAG.err, its exit code to $rc. WRAPPER words, when set, go before env.
sign() { # TAG OUT [NAME=VALUE...]
  local tag=$1 out=$2
  shift 2
  "${WRAPPER[@]}" env "$@" /bin/sh "${SH_COPY:-$SIGN_SH}" "${EXE_COPY:-$LAUNCHER_EXE}" "$out" \
    >"$dir/$tag.out" 2>"$dir/$tag.err"
  rc=$?
}
WRAPPER=()

# The signed exe verifies against the throwaway root alone (so the intermediate travels in the
# signature) and against no other root; SHA-256; NAME and URL where given.
check_verifies() { # EXE [NAME URL]
  local said
  said=$(osslsigncode verify -CAfile "$keys/root.pem" -in "$1" 2>&1)
  check "verifies against the team's root" 0 $?
  check "signature" "Signature verification: ok" "$(grep -x 'Signature verification: ok' <<<"$said")"
  check "digest algorithm" "SHA256" "$(sed -n 's/^Message digest algorithm *: *//p' <<<"$said" | sort -u)"
  check "signed by" "/CN=VexmoorRP Test Signer" "$(sed -n '/^Signer.s certificate:/,/^$/s/^[[:space:]]*Subject: //p' <<<"$said" | head -n 1)"
  check "the chain in the signature" "/CN=VexmoorRP Test Intermediate" \
    "$(sed -n 's/^[[:space:]]*Subject: \(.*Intermediate\)$/\1/p' <<<"$said" | sort -u)"
  if [ $# = 3 ]; then
    check "program name" "Text description: $2" "$(grep -x "[[:space:]]*Text description: .*" <<<"$said" | sed 's/^[[:space:]]*//')"
    check "program URL" "URL description: $3" "$(grep -x "[[:space:]]*URL description: .*" <<<"$said" | sed 's/^[[:space:]]*//')"
  fi
  osslsigncode verify -CAfile "$keys/stranger-root.pem" -in "$1" >/dev/null 2>&1
  local stranger=$?
  check "does not verify against another root" refused "$([ "$stranger" != 0 ] && echo refused || echo "verified")"
}
# The trace of every program a signing run started, with its whole command line: osslsigncode is
# among them with -readpass, and SECRET is on none.
check_command_lines() { # TRACE SECRET-FILE
  check "osslsigncode ran under the trace, reading the secret from its file" yes \
    "$(grep -q "^[0-9]* *execve(\"[^\"]*/osslsigncode\", \[.*\"-readpass\", \"$2\"" "$1" && echo yes)"
  check "secret on no command line" absent "$(absent_in "$1" "$(cat "$2")")"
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
  for f in password wrong-password pin wrong-pin; do openssl rand -hex 12 >"$f"; done
  cat signer.pem intermediate.pem >signer-chain.pem
  cat web.pem intermediate.pem >web-chain.pem
  cat other.pem intermediate.pem >other-chain.pem
  for f in signer web; do
    openssl pkcs12 -export -inkey "$f.key" -in "$f.pem" -certfile intermediate.pem -passout file:password -out "$f.pfx" ||
      fail "openssl could not make $f.pfx"
  done
  # The token: SoftHSM2 keeps it in files here. Its set-up tool takes the PINs on its command line;
  # this throwaway token's PINs are its own and live only in this folder.
  printf 'directories.tokendir = %s/tokens\nobjectstore.backend = file\nlog.level = ERROR\n' "$keys" >softhsm2.conf
  softhsm2-util --init-token --free --label vexmoor-test --so-pin "$(cat wrong-pin)" --pin "$(cat pin)" >/dev/null &&
    softhsm2-util --import signer.key --token vexmoor-test --label signer --id 01 --pin "$(cat pin)" >/dev/null ||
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
  WRAPPER=(strace -f -qq -s 8192 -e trace=execve -o "$dir/execve.trace")
  sign run "$out" SIGN_PKCS12="$keys/signer.pfx" SIGN_PASSWORD_FILE="$keys/password" \
    SIGN_NAME="VexmoorRP Launcher" SIGN_URL="https://vexmoor.example/launcher"
  check "exit code" 0 "$rc"
  check "stdout" "signed: $out" "$(cat "$dir/run.out")"
  check "stderr" "" "$(cat "$dir/run.err")"
  check "signed folder holds only the signed exe" VexmoorRP.exe "$(ls -A "$dir/signed")"
  check "built exe untouched" "$before" "$(sha256sum <"$LAUNCHER_EXE")"
  check_verifies "$out" "VexmoorRP Launcher" "https://vexmoor.example/launcher"
  check_command_lines "$dir/execve.trace" "$keys/password"
  check "password in no output" absent "$(cat "$dir"/run.* | absent_in /dev/stdin "$(cat "$keys/password")")"
  ;;

token)
  # make sign with the key on the SoftHSM2 token, the chain from a PEM file and the PIN from a
  # file: the signed exe verifies, and the PIN is on no command line and in no output.
  rm -rf "$dir" && mkdir -p "$dir"
  out=$dir/signed/VexmoorRP.exe
  WRAPPER=(strace -f -qq -s 8192 -e trace=execve -o "$dir/execve.trace")
  sign run "$out" SIGN_PKCS11_MODULE="$SOFTHSM2_MODULE" SIGN_KEY="$TOKEN_KEY" \
    SIGN_CERT="$keys/signer-chain.pem" SIGN_PASSWORD_FILE="$keys/pin"
  check "exit code" 0 "$rc"
  check "stdout" "signed: $out" "$(cat "$dir/run.out")"
  check "stderr" "" "$(cat "$dir/run.err")"
  check "signed folder holds only the signed exe" VexmoorRP.exe "$(ls -A "$dir/signed")"
  check_verifies "$out"
  check_command_lines "$dir/execve.trace" "$keys/pin"
  check "PIN in no output" absent "$(cat "$dir"/run.* | absent_in /dev/stdin "$(cat "$keys/pin")")"
  ;;

refusals)
  # Each bad input: exit 1, one line on stderr naming what is wrong, nothing on stdout, and
  # nothing at the signed path, where a stale signed file from an earlier run was waiting.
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
  # A PFX its user cannot read, with copies of the script, the exe and the password in a folder of
  # their own. Root reads any file, so under root the row runs as nobody, who can reach that folder.
  locked=$(mktemp -d /tmp/sign-unreadable.XXXXXX)
  trap 'rm -rf "$locked"' EXIT
  cp "$SIGN_SH" "$LAUNCHER_EXE" "$keys/password" "$locked/"
  chmod 755 "$locked" && chmod 644 "$locked"/* && mkdir -m 777 "$locked/out"
  install -m 000 "$keys/signer.pfx" "$locked/unreadable.pfx"

  # name | the SIGN_* assignments and PATH, joined by "," | the one line
  rows=(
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
    "osslsigncode-missing|${pfx[0]},${pfx[1]},PATH=$bare|sign: osslsigncode is not installed (Debian's osslsigncode package)"
  )
  for row in "${rows[@]}"; do
    IFS='|' read -r row_name assignments expected <<<"$row"
    IFS=, read -ra env_args <<<"$assignments"
    out_dir=$dir/$row_name
    WRAPPER=() SH_COPY='' EXE_COPY=''
    if [ "$row_name" = pfx-unreadable ]; then
      [ "$(id -u)" = 0 ] && WRAPPER=(setpriv --reuid=65534 --regid=65534 --clear-groups)
      SH_COPY=$locked/sign.sh EXE_COPY=$locked/VexmoorRP.exe out_dir=$locked/out
    fi
    mkdir -p "$out_dir"
    out=$out_dir/VexmoorRP.exe
    echo "stale signed exe" >"$out"
    sign "$row_name" "$out" "${env_args[@]}"
    check "$row_name: exit code" 1 "$rc"
    check "$row_name: the one line" "$expected" "$(cat "$dir/$row_name.err")"
    check "$row_name: stdout" "" "$(cat "$dir/$row_name.out")"
    check "$row_name: nothing at the signed path, nothing beside it" "" "$(ls -A "$out_dir")"
    for secret in password pin; do
      check "$row_name: the $secret in no output" absent "$(absent_in "$dir/$row_name.err" "$(cat "$keys/$secret")")"
    done
  done
  ;;

*)
  echo "unknown case $name"
  exit 2
  ;;
esac
finish "$name" "$dir"
