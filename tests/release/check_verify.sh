#!/bin/sh
# scripts/verify-release on the releases that scripts/test made of the
# checkout's commit, and on copies of them changed afterwards:
#
#     check_verify.sh WORK_FOLDER ARCHIVE SIGNED_ARCHIVE...
#
# ARCHIVE is the unsigned release, each SIGNED_ARCHIVE one signed with
# throwaway keys; the checkout must hold no uncommitted changes. First
# every refusal, each archive alone: one line that says why, and no rebuild
# begun (a stand-in cmake marks one). Then one run over the releases and
# the changed archives that reach a verdict, in another time zone and with
# another umask, from a checkout with a change not committed, rebuilding
# once from a clone in a folder of its own: each release is the build of
# the commit, and each changed archive is not, at the file and offset
# changed, shown to diffoscope (a stand-in here).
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

# The line of BUILDINFO.txt that begins with PREFIX becomes LINE.
replace_line() { # PREFIX LINE
    grep -q "^$1" BUILDINFO.txt || fail "BUILDINFO.txt has no line \"$1...\""
    sed -i "s|^$1.*$cr\$|$2$cr|" BUILDINFO.txt
}

other_release=trixie
[ "$(debian_release)" != trixie ] || other_release=bookworm
unknown=7777777777777777777777777777777777777777
! git -C "$root" cat-file -e "$unknown^{commit}" 2>/dev/null || fail "the repository holds commit $unknown"
refused="refused before any rebuild"
different_machine="this machine is not the one that made it"
refusals=$(
    cat <<EOF
changed-after-its-sums|keep|flip_byte quelbrin.exe 1024|SHA256SUMS does not match quelbrin.exe; $refused
a-file-not-in-its-sums|keep|touch notes.txt|SHA256SUMS has no line for notes.txt; $refused
a-file-in-its-sums-missing|keep|rm kvtdiag.exe|SHA256SUMS names kvtdiag.exe, which the archive lacks; $refused
no-buildinfo|match|rm BUILDINFO.txt|holds no BUILDINFO.txt
other-debian|match|replace_line 'Debian release: ' 'Debian release: $other_release'|$different_machine (Debian $(debian_release) here, $other_release in BUILDINFO.txt): a rebuild here may differ for that alone; run with --anyway
other-package-version|match|replace_line 'Package: cmake ' 'Package: cmake 0.1-1'|$different_machine (cmake $(installed_version cmake) here, 0.1-1 in BUILDINFO.txt)
unknown-commit|match|replace_line 'Commit: ' 'Commit: $unknown'|names commit $unknown, which the repository in $root does not hold
uncommitted-changes|match|replace_line 'Commit: ' 'Commit: $commit, with uncommitted changes'|was built from commit $commit with uncommitted changes
other-date|match|replace_line 'SOURCE_DATE_EPOCH: ' 'SOURCE_DATE_EPOCH: 1 (1970-01-01 00:00:01 UTC)'|made with SOURCE_DATE_EPOCH 1, not at the date of commit $commit
EOF
)
printf '#!/bin/sh\n: >"%s"\nexit 1\n' "$work/rebuild-begun" >"$work/stand-ins/cmake"
chmod +x "$work/stand-ins/cmake"
failures=0
refuse() { # NAME EXPECTED
    out="$work/$1.out"
    rm -f "$work/rebuild-begun"
    if PATH="$work/stand-ins:$PATH" "$root/scripts/verify-release" "$work/$1.zip" >"$out" 2>&1; then
        echo "$1: verify-release did not refuse the archive" >&2
    elif ! grep -qF "$2" "$out"; then
        echo "$1: verify-release refused the archive without saying \"$2\":" >&2
        cat "$out" >&2
    elif [ "$(wc -l <"$out")" -ne 1 ]; then
        echo "$1: verify-release refused the archive in more than one line:" >&2
        cat "$out" >&2
    elif [ -e "$work/rebuild-begun" ]; then
        echo "$1: verify-release began a rebuild before it refused the archive" >&2
    else
        return 0
    fi
    failures=$((failures + 1))
}
while IFS='|' read -r name sums command expected; do
    eval "variant \"\$name\" \"\$archive\" \"\$sums\" $command"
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
refuse a-name-out-of-its-folder 'holds an entry "../outside.txt"'
[ "$failures" -eq 0 ] || fail "$failures of the refusals above went wrong"

# The verdicts, one line each on standard output, in the order given; a *
# stands for any text.
variant a-changed-byte "$archive" match flip_byte quelbrin.exe 1024
variant a-changed-signed-byte "$1" match flip_byte quelbrin.exe 1024
variant other-version "$archive" match replace_line 'Version: ' 'Version: 0.1'
verdicts="$archive: the build of commit $commit, not signed: *"
for signed in "$@"; do
    verdicts="$verdicts
$signed: the build of commit $commit, signed: *"
done
not_it="NOT the build of commit $commit"
verdicts="$verdicts
$work/a-changed-byte.zip: $not_it: quelbrin.exe differs from the rebuild's from offset 0x400
$work/a-changed-signed-byte.zip: $not_it: quelbrin.exe without its signature differs from the rebuild's from offset 0x400
$work/other-version.zip: $not_it: BUILDINFO.txt differs from the rebuild's from offset 0x*
$work/other-debian.zip: $not_it here: BUILDINFO.txt differs from the rebuild's from offset 0x*, and only in its lines on the machine that made it *; every other file is byte for byte a rebuild's here"
cat >"$work/diffoscope/diffoscope" <<EOF
#!/bin/sh
# Stands in for diffoscope: which two files it is shown, and whether they
# differ (cmp says "byte" or "char" by its version).
[ "\$1" = -- ] && shift
echo "\$1 \$2" >>"$work/diffoscope.log"
cmp "\$1" "\$2" >>"$work/diffoscope.log" 2>&1 || true
EOF
chmod +x "$work/diffoscope/diffoscope"
# From a clone whose guide has a change not committed: the rebuild is of
# the commit, never of the files in the checkout.
git clone --quiet "$root" "$work/checkout"
echo "A line that no commit holds." >>"$work/checkout/docs/release-readme.txt"
if (umask 077 && cd "$work" && TZ=XYZ-13:45 PATH="$work/diffoscope:$PATH" \
    "$work/checkout/scripts/verify-release" --anyway "$archive" "$@" "$work/a-changed-byte.zip" \
    "$work/a-changed-signed-byte.zip" "$work/other-version.zip" "$work/other-debian.zip") \
    >"$work/verdicts" 2>"$work/notes"; then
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
note="$work/other-debian.zip: $different_machine (Debian $(debian_release) here, $other_release in BUILDINFO.txt); rebuilding all the same (--anyway)"
if [ "$(grep -c "$different_machine" "$work/notes")" -ne 1 ] || ! grep -qF "$note" "$work/notes"; then
    cat "$work/notes" >&2
    fail "with --anyway, verify-release did not name the one machine that differs in one line: \"$note\""
fi
if [ "$(grep -c 'quelbrin.exe .*quelbrin.exe differ: ' "$work/diffoscope.log")" -ne 2 ] ||
    [ "$(grep -c 'BUILDINFO.txt .*BUILDINFO.txt differ: ' "$work/diffoscope.log")" -ne 2 ]; then
    cat "$work/diffoscope.log" >&2
    fail "verify-release did not show diffoscope each file that differs first"
fi
