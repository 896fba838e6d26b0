#!/bin/sh
# scripts/verify-release on the releases that scripts/test made of the
# checkout's commit, and on copies of them changed afterwards:
#
#     check_verify.sh WORK_FOLDER ARCHIVE SIGNED_ARCHIVE...
#
# ARCHIVE is the unsigned release, each SIGNED_ARCHIVE one signed with
# throwaway keys; the checkout must hold no uncommitted changes. First
# every refusal, each archive alone: its one verdict line on standard
# output, which says why, nothing on standard error, control characters
# escaped, no rebuild begun (a stand-in cmake marks one) and standard input
# never read; among them a release made from a checkout with a change not
# committed. Then one run over the releases, a refused archive and the
# changed archives that reach a verdict, in another time zone, with another
# umask and an environment that asks CMake for a Debug build with other
# flags, from that checkout, rebuilding once from a clone in a folder of
# its own: each release is the build of the commit, also when named
# "-q.zip", and each changed archive is not, at the file and offset
# changed, shown to diffoscope (a stand-in here) as the archive's and the
# rebuild's.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
archive=$2
shift 2
. "$root/scripts/common.sh"

[ -z "$(git -C "$root" status --porcelain)" ] ||
    fail "$root has uncommitted changes: no release of it is the build of a commit"
commit=$(git -C "$root" rev-parse HEAD)
work="$build"
rm -rf "$work"
mkdir -p "$work/stand-ins" "$work/diffoscope"
cr=$(printf '\r')
esc=$(printf '\033')

# Makes $work/NAME.zip from the archive SOURCE, unpacked, changed by COMMAND
# in its folder, with its SHA256SUMS made anew to match when SUMS is
# "match", and packed again in the archive's order, a new file last.
variant() { # NAME SOURCE SUMS COMMAND...
    name=$1
    source=$2
    sums=$3
    shift 3
    files="$work/$name"
    mkdir "$files"
    unzip -qq "$source" -d "$files"
    (cd "$files" && "$@") || fail "$name: cannot make the archive: $*"
    order=$(unzip -Z1 "$source")
    entries=$(
        for entry in $order; do
            [ ! -e "$files/$entry" ] || echo "$entry"
        done
        for entry in "$files"/*; do
            echo "$order" | grep -qxF "${entry##*/}" || echo "${entry##*/}"
        done
    )
    if [ "$sums" = match ]; then
        # shellcheck disable=SC2046 # one plain name a word
        (cd "$files" && sha256sum $(echo "$entries" | grep -vx SHA256SUMS) >"$work/sums" &&
            mv "$work/sums" SHA256SUMS)
    fi
    # shellcheck disable=SC2086
    (cd "$files" && zip -q -X -9 "$work/$name.zip" $entries)
}

flip_byte() { # FILE OFFSET
    value=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    # shellcheck disable=SC2059 # the byte as an octal escape
    printf "\\$(printf %03o $((value ^ 255)))" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none
}

reverse_lines() { # FILE
    sed -n '1!G;h;$p' "$1" >"$1.reversed" && mv "$1.reversed" "$1"
}

# Appends to the archive $packed an entry NAME of SIZE zero bytes whose
# directory says it holds SAYS bytes.
add_entry() { # NAME SIZE SAYS
    /usr/bin/python3 -W ignore -c '
import struct, sys, zipfile
path, name, size, says = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as archive:
    entry = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
    entry.external_attr = 0o100644 << 16
    archive.writestr(entry, bytes(size), zipfile.ZIP_DEFLATED)
data = bytearray(open(path, "rb").read())
central = data.rindex(b"PK\1\2")
local = struct.unpack_from("<I", data, central + 42)[0]
struct.pack_into("<I", data, central + 24, says)
struct.pack_into("<I", data, local + 22, says)
open(path, "wb").write(data)' "$packed" "$@"
}

# The line of BUILDINFO.txt that begins with PREFIX becomes LINE.
replace_line() { # PREFIX LINE
    grep -q "^$1" BUILDINFO.txt || fail "BUILDINFO.txt has no line \"$1...\""
    sed -i "s|^$1.*$cr\$|$2$cr|" BUILDINFO.txt
}

other_release=trixie
[ "$(debian_release)" != trixie ] || other_release=bookworm
unknown=7777777777777777777777777777777777777777
! git -C "$root" cat-file -e "$unknown^{commit}" 2>/dev/null || fail "the repository holds commit $unknown"
changed="the archive was damaged or changed after it was made"
different_machine="this machine is not the one that made it"
refusals=$(
    cat <<EOF
changed-after-its-sums|keep|flip_byte quelbrin.exe 1024|SHA256SUMS does not match quelbrin.exe; $changed
a-file-not-in-its-sums|keep|touch notes.txt|SHA256SUMS has no line for notes.txt; $changed
a-file-in-its-sums-missing|keep|rm kvtdiag.exe|SHA256SUMS names kvtdiag.exe, which the archive lacks; $changed
no-buildinfo|match|rm BUILDINFO.txt|it holds no BUILDINFO.txt
other-debian|match|replace_line 'Debian release: ' 'Debian release: $other_release'|$different_machine (Debian $(debian_release) here, $other_release in BUILDINFO.txt): a rebuild here may differ for that alone; run with --anyway
other-package-version|match|replace_line 'Package: cmake ' 'Package: cmake 0.1-1'|$different_machine (cmake $(installed_version cmake) here, 0.1-1 in BUILDINFO.txt)
unknown-commit|match|replace_line 'Commit: ' 'Commit: $unknown'|it names commit $unknown, which the repository in $root does not hold
uncommitted-changes|match|replace_line 'Commit: ' 'Commit: $commit, with uncommitted changes'|it was built from commit $commit with uncommitted changes
other-date|match|replace_line 'SOURCE_DATE_EPOCH: ' 'SOURCE_DATE_EPOCH: 1 (1970-01-01 00:00:01 UTC)'|the commit and the date in BUILDINFO.txt do not belong together: commit $commit is of
an-escape-in-its-commit|match|replace_line 'Commit: ' 'Commit: ${esc}[2K${esc}[1Gforged'|BUILDINFO.txt names no commit ("Commit: \\033[2K\\033[1Gforged")
an-escape-in-its-debian-release|match|replace_line 'Debian release: ' 'Debian release: ${esc}[1A'|(Debian $(debian_release) here, \\033[1A in BUILDINFO.txt)
an-escape-in-a-name|keep|touch "${esc}[2K"|it holds an entry "^[[2K": a release archive holds plain file names alone
an-entry-twice|keep|add_entry quelbrin.exe 10 10|it holds quelbrin.exe twice: a release archive holds each file once
too-large|keep|add_entry padding.bin 104857600 104857600|bytes, more than the 67108864 a release may take
larger-than-its-directory-says|keep|add_entry padding.bin 100000 1000|padding.bin unpacks to more than the 1000 bytes its directory says
EOF
)
printf '#!/bin/sh\n: >"%s"\nexit 1\n' "$work/rebuild-begun" >"$work/stand-ins/cmake"
chmod +x "$work/stand-ins/cmake"
# Whatever reads the standard input given moves this shell's offset in it.
yes y | head -n 1000 >"$work/answers"
exec 3<"$work/answers"
stdin_untouched() {
    grep -qx 'pos:[[:space:]]*0' "/proc/$$/fdinfo/3"
}
failures=0
refuse() { # NAME EXPECTED
    out="$work/$1.out"
    rm -f "$work/rebuild-begun"
    if PATH="$work/stand-ins:$PATH" "$root/scripts/verify-release" "$work/$1.zip" \
        <&3 >"$out" 2>"$out.errors"; then
        echo "$1: verify-release did not refuse the archive" >&2
    elif [ "$(wc -l <"$out")" -ne 1 ] || [ -s "$out.errors" ] ||
        ! grep -qF "$work/$1.zip: refused before any rebuild: " "$out"; then
        echo "$1: verify-release refused the archive other than in its one verdict line" \
            "on standard output (and nothing on standard error):" >&2
        cat "$out" "$out.errors" >&2
    elif ! grep -qF "$2" "$out"; then
        echo "$1: verify-release refused the archive without saying \"$2\":" >&2
        cat "$out" >&2
    elif LC_ALL=C grep -q '[[:cntrl:]]' "$out"; then
        echo "$1: verify-release printed a control character unescaped:" >&2
        sed -n 'l 0' "$out" >&2
    elif [ -e "$work/rebuild-begun" ]; then
        echo "$1: verify-release began a rebuild before it refused the archive" >&2
    elif ! stdin_untouched; then
        echo "$1: verify-release read its standard input" >&2
    else
        return 0
    fi
    failures=$((failures + 1))
}
while IFS='|' read -r name sums command expected; do
    case $command in
        add_entry\ *)
            # To the archive as packed.
            variant "$name" "$archive" "$sums" true
            packed="$work/$name.zip"
            eval "$command"
            ;;
        *) eval "variant \"\$name\" \"\$archive\" \"\$sums\" $command" ;;
    esac
    refuse "$name" "$expected"
done <<EOF
$refusals
EOF
# A name that climbs out of the folder the archive is unpacked into.
variant a-name-out-of-its-folder "$archive" keep true
/usr/bin/python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "a") as archive:
    archive.writestr("../outside.txt", "")' "$work/a-name-out-of-its-folder.zip"
refuse a-name-out-of-its-folder 'it holds an entry "../outside.txt"'
# A release made from a checkout whose guide has a change not committed:
# the commit alone cannot give its bytes.
git clone --quiet "$root" "$work/checkout"
echo "A line that no commit holds." >>"$work/checkout/docs/release-readme.txt"
if ! made=$(BUILD_DIR="$work/checkout-build" "$work/checkout/scripts/release" 2>"$work/release.log"); then
    cat "$work/release.log" >&2
    fail "the release of a checkout with a change not committed FAILED"
fi
cp "${made#*  }" "$work/with-uncommitted-changes.zip"
refuse with-uncommitted-changes "it was built from commit $commit with uncommitted changes"
[ "$failures" -eq 0 ] || fail "$failures of the refusals above went wrong"

# The verdicts, one line each on standard output, in the order given; a *
# stands for any text.
variant a-changed-byte "$archive" match flip_byte quelbrin.exe 1024
variant a-changed-signed-byte "$1" match flip_byte quelbrin.exe 1024
variant other-version "$archive" match replace_line 'Version: ' 'Version: 0.1'
variant other-debian-changed-byte "$work/other-debian.zip" match flip_byte quelbrin.exe 1024
variant other-debian-sums-out-of-order "$work/other-debian.zip" keep reverse_lines SHA256SUMS
# The same files, packed again at other times.
variant repacked "$archive" keep touch -d @1000000000 quelbrin.exe kvtdiag.exe README.txt \
    BUILDINFO.txt SHA256SUMS
cp "$archive" "$work/-q.zip"
verdicts="-q.zip: the build of commit $commit, not signed: *
$work/-q.zip: the build of commit $commit, not signed: *
$archive: the build of commit $commit, not signed: *"
for signed in "$@"; do
    verdicts="$verdicts
$signed: the build of commit $commit, signed: *"
done
not_it="NOT the build of commit $commit"
elsewhere="as rebuilt here, on another Debian release than the archive's ($(debian_release) here, $other_release in BUILDINFO.txt)"
verdicts="$verdicts
$work/changed-after-its-sums.zip: refused before any rebuild: SHA256SUMS does not match quelbrin.exe; $changed
$work/a-changed-byte.zip: $not_it: quelbrin.exe differs from the rebuild's from offset 0x400
$work/a-changed-signed-byte.zip: $not_it: quelbrin.exe without its signature differs from the rebuild's from offset 0x400
$work/other-version.zip: $not_it: BUILDINFO.txt differs from the rebuild's from offset 0x*
$work/other-debian.zip: $not_it here: BUILDINFO.txt differs from the rebuild's from offset 0x*, and only in its lines on the machine that made it *; every other file is byte for byte a rebuild's here
$work/other-debian-changed-byte.zip: $not_it $elsewhere: quelbrin.exe differs from the rebuild's from offset 0x400 (also different: BUILDINFO.txt)
$work/other-debian-sums-out-of-order.zip: $not_it $elsewhere: BUILDINFO.txt differs from the rebuild's from offset 0x* (also different: SHA256SUMS)
$work/repacked.zip: $not_it: the archive differs from the rebuild's from offset 0x*, though each file in it is the same"
# What diffoscope is shown, in the order of the verdicts.
accounts="archive/quelbrin.exe rebuild/quelbrin.exe
archive/quelbrin.exe rebuild/quelbrin.exe
archive/BUILDINFO.txt rebuild/BUILDINFO.txt
archive/BUILDINFO.txt rebuild/BUILDINFO.txt
archive/quelbrin.exe rebuild/quelbrin.exe
archive/BUILDINFO.txt rebuild/BUILDINFO.txt
archive/archive.zip rebuild/archive.zip"
cat >"$work/diffoscope/diffoscope" <<EOF
#!/bin/sh
# Stands in for diffoscope: which two files it is shown, when they differ,
# and an account of its own.
[ "\$1" = -- ] && shift
cmp -s "\$1" "\$2" || echo "\$1 \$2" >>"$work/diffoscope.log"
echo "an account"
EOF
chmod +x "$work/diffoscope/diffoscope"
# A machine that has nothing installed, as scripts/setup asks it, and an
# apt-get that only notes what it is asked to install: what a stranger's
# bare machine would get for a release (the rebuild's) and its check.
cat >"$work/diffoscope/dpkg-query" <<EOF
#!/bin/sh
[ "\$1 \$2" = "-W -f=\\\${db:Status-Status}" ] && exit 1
exec $(command -v dpkg-query) "\$@"
EOF
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$work/apt-get.log" >"$work/diffoscope/apt-get"
chmod +x "$work/diffoscope/dpkg-query" "$work/diffoscope/apt-get"
# From a clone whose guide has a change not committed: the rebuild is of
# the commit, never of the files in the checkout, and of the release's
# own build type and flags.
if (umask 077 && cd "$work" && TZ=XYZ-13:45 PATH="$work/diffoscope:$PATH" \
    CMAKE_BUILD_TYPE=Debug CFLAGS=-g CXXFLAGS=-g LDFLAGS=-s \
    "$work/checkout/scripts/verify-release" --anyway -- -q.zip "$work/-q.zip" "$archive" "$@" \
    "$work/changed-after-its-sums.zip" "$work/a-changed-byte.zip" \
    "$work/a-changed-signed-byte.zip" "$work/other-version.zip" "$work/other-debian.zip" \
    "$work/other-debian-changed-byte.zip" "$work/other-debian-sums-out-of-order.zip" \
    "$work/repacked.zip") <&3 >"$work/verdicts" 2>"$work/notes"; then
    fail "verify-release found changed archives to be the build of commit $commit"
fi
line=0
while read -r verdict; do
    line=$((line + 1))
    found=$(sed -n "${line}p" "$work/verdicts")
    # shellcheck disable=SC2254 # the pattern's * match
    case $found in
        $verdict) ;;
        *)
            cat "$work/notes" "$work/verdicts" >&2
            fail "verify-release's verdict $line is \"$found\", expected \"$verdict\""
            ;;
    esac
done <<EOF
$verdicts
EOF
[ "$(wc -l <"$work/verdicts")" -eq "$(echo "$verdicts" | wc -l)" ] || {
    cat "$work/verdicts" >&2
    fail "verify-release printed more than one verdict line for each archive"
}
stdin_untouched || fail "verify-release read its standard input"
for name in other-debian other-debian-changed-byte other-debian-sums-out-of-order; do
    note="$work/$name.zip: $different_machine (Debian $(debian_release) here, $other_release in BUILDINFO.txt); rebuilding all the same (--anyway)"
    grep -qxF "scripts/verify-release: $note" "$work/notes" || {
        cat "$work/notes" >&2
        fail "with --anyway, verify-release did not name the one machine that differs in one line: \"$note\""
    }
done
[ "$(grep -c "$different_machine" "$work/notes")" -eq 3 ] || {
    cat "$work/notes" >&2
    fail "with --anyway, verify-release named a machine that differs for other archives too"
}
[ "$(cat "$work/diffoscope.log")" = "$accounts" ] || {
    cat "$work/diffoscope.log" >&2
    fail "verify-release did not show diffoscope each file that differs first, as the archive's" \
        "and the rebuild's: expected the pairs \"$accounts\""
}
heading="$work/a-changed-signed-byte.zip: diffoscope's account of how quelbrin.exe differs: archive/ is the archive's (without its signature), rebuild/ the rebuild's of commit $commit"
grep -qxF "scripts/verify-release: $heading" "$work/notes" ||
    fail "verify-release did not say which of diffoscope's folders is the archive's: \"$heading\""
installed=$(sed -n 's/^install -y -qq --no-install-recommends //p' "$work/apt-get.log")
[ "$(echo "$installed" | wc -l)" -eq 2 ] ||
    fail "scripts/setup was not asked twice (verify-release, its rebuild) on a bare machine: $installed"
for package in cmake g++-mingw-w64-i686-posix zip unzip osslsigncode xxd; do
    if echo "$installed" | grep -qvw -- "$package"; then
        fail "on a bare machine, verify-release would not install $package: $installed"
    fi
done
for package in wine wine32:i386 xvfb clang cppcheck libreoffice-calc-nogui softhsm2 strace; do
    if echo "$installed" | grep -qw -- "$package"; then
        fail "on a bare machine, verify-release or its rebuild would install $package," \
            "which a release build does not need: $installed"
    fi
done
command -v xxd >/dev/null ||
    fail "verify-release's setup did not install xxd, without which diffoscope shows no offsets"
