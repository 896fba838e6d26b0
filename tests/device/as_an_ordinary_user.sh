#!/bin/sh
# as_an_ordinary_user.sh CHECKOUT PROBE SIMULATOR PRESS
#
# The device probe in working folders that an ordinary user may not change
# or list, run as such a user: root ignores folder permissions, and the
# tests run as root. Run as root, it makes the user quelbrin-tests (once)
# and runs the cases as that user, with a Wine prefix of its own; run as
# anyone else, it runs them as that user. Everything lies in a new folder
# under /tmp, which the user can reach wherever the build tree lies.
# PRESS is the probe's argument for a press on the simulator's own card.
set -eu

root=$1
probe=$2
simulator=$3
press=$4
user=quelbrin-tests
earlier="left by an earlier run"

if [ "${AS_AN_ORDINARY_USER_IN:-}" = "" ]; then
    dir=$(mktemp -d /tmp/quelbrin-as-a-user.XXXXXX)
    trap 'chmod -R u+rwx "$dir" 2>/dev/null; rm -rf "$dir" 2>/dev/null || true' EXIT
    mkdir "$dir/program" "$dir/home"
    cp "$probe" "$simulator" "$dir/program/"
    if [ "$(id -u)" -ne 0 ]; then
        AS_AN_ORDINARY_USER_IN=$dir sh "$0" "$@"
        exit
    fi
    # Another test run may be making the user at the same time.
    id -u "$user" >/dev/null 2>&1 ||
        useradd --system --no-create-home --shell /usr/sbin/nologin "$user" 2>/dev/null ||
        id -u "$user" >/dev/null || { echo "cannot make the user $user" >&2; exit 1; }
    chown -R "$user:" "$dir"
    chmod 755 "$dir"
    setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --clear-groups \
        env HOME="$dir/home" AS_AN_ORDINARY_USER_IN="$dir" sh "$0" "$@"
    exit
fi

dir=$AS_AN_ORDINARY_USER_IN
[ "$(id -u)" -ne 0 ] || { echo "the cases must not run as root" >&2; exit 1; }
# shellcheck disable=SC2034 # read by common.sh
build=$dir
# shellcheck source=../../scripts/common.sh
. "$root/scripts/common.sh"
start_wine_session

failures=0
case_failed() {
    echo "$case: $*" >&2
    failures=$((failures + 1))
}

# A fresh working folder for the case.
start_case() {
    case=$1
    work=$dir/$case/work
    mkdir -p "$work"
}

# One press on the simulator's own card, once the working folder has been
# given MODE: the probe has made it its current folder before, as Wine
# cannot make a folder it may not list the current one (it starts the
# program in C:\ instead).
press_in_folder_of_mode() {
    files=$dir/$case
    (cd "$work" && FTSIM_LOG="Z:$files/calls.log" \
        exec wine "$dir/program/$(basename "$probe")" wait-for "Z:$files/go" recover "$press") \
        >"$files/stdout.txt" 2>"$files/stderr.txt" &
    running=$!
    tries=0
    while [ ! -s "$files/stdout.txt" ] && kill -0 "$running" 2>/dev/null; do
        tries=$((tries + 1))
        [ $tries -le 400 ] || break
        sleep 0.1
    done
    chmod "$1" "$work"
    touch "$files/go"
    wait "$running" || case_failed "the probe failed: $(cat "$files/stderr.txt")"
    state=$(tr -d '\r' <"$files/stderr.txt")
    touch "$files/calls.log"
}

calls_of() {
    grep -c "^[0-9]* [0-9]* $1 " "$dir/$case/calls.log" || true
}

expect_card_untouched() {
    [ "$state" = "deviceCount=1 lastStatus=4097" ] ||
        case_failed "the last status is not the dump's failure: $state"
    [ "$(calls_of FT_ReadEE)" -eq 0 ] || case_failed "the card was read"
    [ "$(calls_of FT_EEPROM_Program)" -eq 0 ] || case_failed "the card was programmed"
}

expect_card_recovered() {
    [ "$state" = "deviceCount=1 lastStatus=0" ] || case_failed "the recovery failed: $state"
    [ "$(calls_of FT_EEPROM_Program)" -eq 1 ] || case_failed "the card was not programmed once"
}

expect_file() {  # expect_file NAME BYTES
    if [ ! -f "$work/$1" ] || [ "$(cat "$work/$1")" != "$2" ]; then
        case_failed "$1 does not hold \"$2\""
    fi
}

expect_read_only() {
    if (: >"$work/premise") 2>/dev/null; then case_failed "the folder can be written"; fi
}

expect_no_file() {
    [ ! -e "$work/$1" ] || case_failed "$1 was made"
}

# A read-only working folder: the earlier file cannot be renamed, so the
# card is neither read nor programmed and the file stays.
start_case read-only-folder-with-an-earlier-file
printf %s "$earlier" >"$work/kvt_diagnostics_data.dat"
press_in_folder_of_mode 555
expect_read_only
expect_card_untouched
expect_file kvt_diagnostics_data.dat "$earlier"
expect_no_file kvt_diagnostics_data.1.dat

# Nor can the dump make its file there.
start_case read-only-folder
press_in_folder_of_mode 555
expect_read_only
expect_card_untouched
expect_no_file kvt_diagnostics_data.dat

# A folder that can be entered but not listed: whether a kept file of a
# higher number is there cannot be told. (Under Wine no new name can be made
# there at all, as its lookup without regard to case lists the folder; the
# rename fails whatever number it tries.)
start_case unlistable-folder
printf %s "$earlier" >"$work/kvt_diagnostics_data.dat"
printf one >"$work/kvt_diagnostics_data.1.dat"
printf three >"$work/kvt_diagnostics_data.3.dat"
press_in_folder_of_mode 311
if ls "$work" >/dev/null 2>&1; then case_failed "the folder can be listed"; fi
expect_card_untouched
expect_file kvt_diagnostics_data.dat "$earlier"
expect_file kvt_diagnostics_data.1.dat one
expect_file kvt_diagnostics_data.3.dat three
expect_no_file kvt_diagnostics_data.2.dat
expect_no_file kvt_diagnostics_data.4.dat

# A read-only earlier file is renamed as any other, as on Windows, and
# stays read-only.
start_case read-only-earlier-file
printf %s "$earlier" >"$work/kvt_diagnostics_data.dat"
chmod 444 "$work/kvt_diagnostics_data.dat"
press_in_folder_of_mode 755
expect_card_recovered
expect_file kvt_diagnostics_data.1.dat "$earlier"
[ ! -w "$work/kvt_diagnostics_data.1.dat" ] || case_failed "the kept file became writable"
[ "$(wc -c <"$work/kvt_diagnostics_data.dat")" -eq 258 ] ||
    case_failed "the new dump is not 258 bytes"

[ "$failures" -eq 0 ] || fail "$failures checks FAILED as the user $(id -un)"
