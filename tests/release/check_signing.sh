#!/bin/sh
# The signed release, with a throwaway certificate authority and code-signing
# certificate, and a SoftHSM2 token standing in for the maker's hardware:
#
#     check_signing.sh BUILD_FOLDER SOURCE_DATE_EPOCH
#
# Signs through a PKCS#12 file and through the token's PKCS#11 library. For
# each: both programs verify against the authority, without their
# signatures they are the unsigned build byte for byte, they carry the
# commit's date as signing time, and a second release gives the same
# archive (though its environment and an earlier configuration of the
# build folders ask for a Debug build with other flags), which stays as
# BUILD_FOLDER/signed-archives/pkcs12.zip (and pkcs11.zip) for
# scripts/verify-release. Then every refusal: its message,
# and no archive left behind. Everything, the token too, stays in
# BUILD_FOLDER.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
epoch=$2
. "$root/scripts/common.sh"

# The variables come from each case alone.
# shellcheck disable=SC2046,SC2086 # one name a word
unset $signing_variables $(signing_variables_in_environment)
export SOURCE_DATE_EPOCH="$epoch"
programs="quelbrin.exe kvtdiag.exe"
archive="$build/dist/quelbrin-$(cat "$root/VERSION").zip"
tree="$build/release-build"
keys="$build/signing-keys"
kept="$build/signed-archives"
commit=$(git -C "$root" rev-parse HEAD)
rm -rf "$keys" "$kept"
mkdir -p "$keys/token"

quietly() {
    "$@" >"$keys/step.log" 2>&1 || {
        cat "$keys/step.log" >&2
        fail "FAILED: $*"
    }
}

# The authority, a code-signing certificate and one for web servers only,
# on one key; another authority that issued neither.
certificate() { # NAME ISSUER EXTENDED-KEY-USAGE
    quietly openssl req -new -key "$keys/maker.key" -subj "/CN=Throwaway Maker" \
        -out "$keys/$1.csr"
    printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n' \
        "$3" >"$keys/$1.ext"
    quietly openssl x509 -req -in "$keys/$1.csr" -CA "$keys/$2.pem" -CAkey "$keys/$2.key" \
        -set_serial "0x$(openssl rand -hex 8)" -days 30 -extfile "$keys/$1.ext" -out "$keys/$1.pem"
    cat "$keys/$1.pem" "$keys/$2.pem" >"$keys/$1-chain.pem"
    quietly openssl pkcs12 -export -in "$keys/$1.pem" -inkey "$keys/maker.key" \
        -certfile "$keys/$2.pem" -passout "file:$keys/password" -out "$keys/$1.p12"
}
for authority in authority other-authority; do
    quietly openssl req -x509 -newkey rsa:2048 -nodes -keyout "$keys/$authority.key" \
        -subj "/CN=Throwaway $authority" -days 30 -out "$keys/$authority.pem" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign"
done
quietly openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$keys/maker.key"
echo "throwaway password" >"$keys/password"
echo "not the password" >"$keys/wrong-password"
certificate code-signing authority codeSigning
certificate web-server authority serverAuth
cat "$keys/code-signing.pem" "$keys/other-authority.pem" >"$keys/wrong-chain.pem"

# The token, with the key on it, in a SoftHSM2 store of its own.
export SOFTHSM2_CONF="$keys/softhsm2.conf"
printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' \
    "$keys/token" >"$SOFTHSM2_CONF"
echo 246810 >"$keys/pin"
echo 135790 >"$keys/wrong-pin"
quietly softhsm2-util --init-token --free --label quelbrin-test --pin 246810 --so-pin 97531
quietly openssl pkcs8 -topk8 -nocrypt -in "$keys/maker.key" -out "$keys/maker.p8"
quietly softhsm2-util --import "$keys/maker.p8" --token quelbrin-test --label maker \
    --id 01 --pin 246810
module=$(dpkg -L libsofthsm2 | grep -m1 '/libsofthsm2\.so$') || fail "no libsofthsm2.so"
token_key="pkcs11:token=quelbrin-test;object=maker;type=private"

release() { # LOG VARIABLE=VALUE...
    log="$keys/$1.log"
    shift
    env "$@" BUILD_DIR="$build" "$root/scripts/release" >"$log" 2>&1
}

signed_time=$(LC_ALL=C date -u -d "@$epoch" '+%b %e %H:%M:%S %Y GMT')
check_signed() { # WAY VARIABLE=VALUE...
    way=$1
    shift
    url=$(printf '%s\n' "$@" | sed -n 's/^SIGNING_URL=//p')
    release "$way" "$@" || {
        cat "$log" >&2
        fail "$way: the signed release FAILED"
    }
    /usr/bin/python3 -B "$root/tests/release/check_archive.py" "$archive" "$tree/signed" \
        "$epoch" "$commit"
    for program in $programs; do
        shipped="$tree/signed/$program"
        osslsigncode verify -CAfile "$keys/authority.pem" -in "$shipped" >"$keys/verify.log" 2>&1 || {
            cat "$keys/verify.log" >&2
            fail "$way: $program does not verify against the authority"
        }
        grep -q "Signing time: $signed_time" "$keys/verify.log" ||
            fail "$way: $program is not signed at the commit's date ($signed_time)"
        grep -q "Text description: Quelbrin" "$keys/verify.log" ||
            fail "$way: the signature of $program does not name the program"
        if [ -n "$url" ] && ! grep -qF "URL description: $url" "$keys/verify.log"; then
            fail "$way: the signature of $program does not name $url"
        fi
        rm -f "$keys/$program"
        quietly osslsigncode remove-signature -in "$shipped" -out "$keys/$program"
        cmp "$keys/$program" "$tree/release/$program" >&2 ||
            fail "$way: $program without its signature is not the unsigned build"
    done
    mkdir -p "$kept"
    cp "$archive" "$kept/$way.zip"
    for folder in "$build" "$tree"; do
        quietly cmake -S "$root" -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
            -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-g
    done
    release "$way-again" "$@" CMAKE_BUILD_TYPE=Debug CFLAGS=-g CXXFLAGS=-g LDFLAGS=-s || {
        cat "$log" >&2
        fail "$way: the second signed release FAILED"
    }
    cmp "$kept/$way.zip" "$archive" >&2 || fail "$way: two signed releases of one commit differ"
}

pkcs12="SIGNING_PKCS12=$keys/code-signing.p12 SIGNING_PASSWORD_FILE=$keys/password"
pkcs11="SIGNING_PKCS11_MODULE=$module SIGNING_PKCS11_KEY=$token_key"
pkcs11="$pkcs11 SIGNING_CERT=$keys/code-signing-chain.pem SIGNING_PIN_FILE=$keys/pin"
# shellcheck disable=SC2086 # one variable a word; no value holds a space
check_signed pkcs12 $pkcs12 SIGNING_URL=https://example.com/quelbrin
# shellcheck disable=SC2086
check_signed pkcs11 $pkcs11

# Every refusal, and each signing variable alone: a refusal must leave no
# archive, so each case starts beside a stand-in for an earlier one. A
# stand-in osslsigncode leaves a byte too many where it removes a
# signature. A variable of a name the release does not know is a mistyped
# one; a PIN anywhere in the key's URI would be on a command line.
mkdir -p "$keys/bin"
cat >"$keys/bin/osslsigncode" <<EOF
#!/bin/sh
"$(command -v osslsigncode)" "\$@" || exit
if [ "\$1" = remove-signature ]; then eval "out=\\\${\$#}"; printf x >>"\$out"; fi
EOF
chmod +x "$keys/bin/osslsigncode"
no_key="is set, but no key is named"
unknown="is set, but the release knows no such variable"
pin_refused="SIGNING_PKCS11_KEY: put the PIN into a file named by SIGNING_PIN_FILE, not into the URI"
refusals=$(
    cat <<EOF
wrong-password|wrong password for $keys/code-signing.p12|$pkcs12 SIGNING_PASSWORD_FILE=$keys/wrong-password
wrong-pin|wrong PIN for the token|$pkcs11 SIGNING_PIN_FILE=$keys/wrong-pin
not-for-code-signing|is not for code signing|$pkcs12 SIGNING_PKCS12=$keys/web-server.p12
missing-file|SIGNING_CERT: cannot read "$keys/missing.pem"|$pkcs11 SIGNING_CERT=$keys/missing.pem
wrong-chain|does not verify against the chain in SIGNING_CERT|$pkcs11 SIGNING_CERT=$keys/wrong-chain.pem
signature-not-removable|with its signature removed differs from the unsigned build|$pkcs12 PATH=$keys/bin:$PATH
no-time-stamp|time-stamping server http://127.0.0.1:1/ did not give a time-stamp|$pkcs12 SIGNING_TIMESTAMP_URL=http://127.0.0.1:1/
pkcs12-alone|SIGNING_PASSWORD_FILE is not set|SIGNING_PKCS12=$keys/code-signing.p12
password-alone|SIGNING_PASSWORD_FILE $no_key|SIGNING_PASSWORD_FILE=$keys/password
module-alone|SIGNING_PKCS11_KEY is not set|SIGNING_PKCS11_MODULE=$module
key-alone|SIGNING_PKCS11_MODULE is not set|SIGNING_PKCS11_KEY=$token_key
certificate-alone|SIGNING_CERT $no_key|SIGNING_CERT=$keys/code-signing-chain.pem
pin-file-alone|SIGNING_PIN_FILE $no_key|SIGNING_PIN_FILE=$keys/pin
time-stamp-alone|SIGNING_TIMESTAMP_URL $no_key|SIGNING_TIMESTAMP_URL=http://127.0.0.1:1/
url-alone|SIGNING_URL $no_key|SIGNING_URL=https://example.com/quelbrin
mistyped-key|SIGNING_PKCS11_KYE $unknown|SIGNING_PKCS11_KYE=$token_key
mistyped-in-lower-case|signing_pkcs12 $unknown|signing_pkcs12=$keys/code-signing.p12
mistyped-beside-a-key|SIGNING_TIMESTAMP_URI $unknown|$pkcs12 SIGNING_TIMESTAMP_URI=http://127.0.0.1:1/
pin-first|$pin_refused|$pkcs11 SIGNING_PKCS11_KEY=pkcs11:pin-value=246810;${token_key#pkcs11:}
pin-in-the-middle|$pin_refused|$pkcs11 SIGNING_PKCS11_KEY=pkcs11:token=quelbrin-test;pin-value=246810;object=maker;type=private
pin-last|$pin_refused|$pkcs11 SIGNING_PKCS11_KEY=$token_key;pin-value=246810
pin-in-the-query|$pin_refused|$pkcs11 SIGNING_PKCS11_KEY=$token_key?pin-value=246810
pin-after-a-query-attribute|$pin_refused|$pkcs11 SIGNING_PKCS11_KEY=$token_key?module-name=softhsm2&pin-value=246810
pin-in-capitals|$pin_refused|$pkcs11 SIGNING_PKCS11_KEY=pkcs11:PIN-Value=246810;${token_key#pkcs11:}
EOF
)
for variable in $signing_variables; do
    printf '%s\n' "$refusals" | grep -q "|$variable=[^ ]*\$" ||
        fail "no case below sets $variable alone"
done
set -f # the URIs hold a "?"
failures=0
while IFS='|' read -r name expected variables; do
    mkdir -p "$tree/signed"
    : >"$archive"
    # shellcheck disable=SC2086
    if release "$name" $variables; then
        echo "$name: the release did not fail" >&2
        failures=$((failures + 1))
    elif ! grep -qF "$expected" "$log"; then
        echo "$name: the release failed without saying \"$expected\":" >&2
        cat "$log" >&2
        failures=$((failures + 1))
    elif [ -e "$archive" ] || [ -e "$tree/signed" ]; then
        echo "$name: the release failed, but left $archive or $tree/signed behind" >&2
        failures=$((failures + 1))
    fi
done <<EOF
$refusals
EOF
[ "$failures" -eq 0 ] || fail "$failures of the refusals above went wrong"
