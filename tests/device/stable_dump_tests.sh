#!/bin/sh
# The dump on the disk before the card is written, seen from outside the
# program. Needs root (mounts, a trace of the Wine processes); CI runs the
# tests as root.
#   stable_dump_tests.sh unstable-disk BUILD WORK PROBE SIMULATOR PRESS
#       The working folder lies on an ext4 image, loop-mounted, whose sparse
#       backing file sits on a full tmpfs: the disk takes the dump into its
#       cache but cannot make it stable. The card must not be programmed,
#       and after a remount the earlier file must still be on the disk. The
#       journal commits only when asked (commit= of an hour) and the reads
#       are slow, so that only the dump's own flushes can meet the full
#       store.
#   stable_dump_tests.sh flush-order BUILD WORK PROBE SIMULATOR PRESS
#       strace -f -y of the probe and of the session's wineserver (which
#       makes the renames): the earlier file renamed, the dump's bytes
#       written and fsynced, then the working folder fsynced, each before
#       the programming call.
#   stable_dump_tests.sh posix-disk BUILD WORK PROBE SIMULATOR PRESS
#       The working folder on a FUSE file system that keeps only what POSIX
#       promises (posix_disk.py): a folder's names once the folder is
#       fsynced, a file's bytes once the file is. One press, then a cut once
#       the box has come and gone: every earlier file and the card's dump
#       must be in what the disk keeps.
# PRESS is the device probe's argument for one press. Not root, the test is
# skipped with a message (status 77); under CI that is a failure. As root,
# anything it cannot do fails it.
set -eu

mode=$1
build=$2
work=$3
probe=$4
simulator=$5
press=$6
root=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=scripts/common.sh disable=SC2034 # $build is common.sh's
. "$root/scripts/common.sh"

if [ "$(id -u)" -ne 0 ]; then
    [ -z "${CI:-}" ] || fail "$mode: needs root, and CI runs the tests as root"
    echo "$script_name: $mode SKIPPED: needs root (mounts and traces the Wine processes)" >&2
    exit 77
fi
for tool in strace mount umount mountpoint mkfs.ext4 e2fsck dd; do
    command -v "$tool" >/dev/null || fail "$mode: $tool is missing (scripts/setup installs it)"
done
# Debian's own python, which has fusepy; the first python3 on PATH may be
# another.
python=/usr/bin/python3

earlier="left by an earlier run"
fixed=kvt_diagnostics_data.dat
rm -rf "$work"
mkdir -p "$work/program"
cp "$probe" "$simulator" "$work/program/"

# The probe in FOLDER with the simulator's built-in card, the call log in
# $work; what comes before FOLDER's command (strace, env) in the arguments.
run_probe() {
    folder=$1
    shift
    (cd "$folder" && FTSIM_LOG="$work/calls.log" "$@" wine "$work/program/device_probe.exe" \
        recover "$press") >"$work/probe.out" 2>"$work/probe.err" ||
        fail "$mode: the probe failed: $(cat "$work/probe.err")"
}

unstable_disk() {
    store=$work/store
    disk=$work/disk
    mkdir -p "$store" "$disk"
    trap 'umount "$disk" 2>/dev/null || true; umount "$store" 2>/dev/null || true' EXIT
    mount -t tmpfs -o size=16m quelbrin-store "$store" || fail "$mode: cannot mount a tmpfs"
    truncate -s 64m "$store/image"
    mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$store/image" ||
        fail "$mode: mkfs.ext4 failed"
    # No commit of the journal but those the dump's flushes ask for: one on
    # a timer could meet the full store first and make the disk read-only
    # before the dump even begins.
    mount -o loop,commit=3600 "$store/image" "$disk" ||
        fail "$mode: cannot loop-mount the ext4 image"
    mkdir "$disk/work"
    printf '%s' "$earlier" >"$disk/work/$fixed"
    sync
    # The store is full: what the disk holds in its cache has nowhere to go.
    dd if=/dev/zero of="$store/filler" bs=64k 2>/dev/null || true
    [ "$(df --output=avail "$store" | tail -n 1 | tr -d ' ')" -eq 0 ] ||
        fail "$mode: the tmpfs is not full"

    # The built-in card, read slowly.
    printf '%s\n' "latency_ms.FT_ReadEE = 50" "[device]" "locid = 0x21" 'serial = "AB12CD34"' \
        'description = "Varnhelm USB 3 Axis Card KVT"' "eeprom = default" >"$work/slow-reads.txt"
    run_probe "$disk/work" env FTSIM_SCENARIO="$work/slow-reads.txt"
    [ "$(grep -c FT_ReadEE "$work/calls.log")" -eq 129 ] ||
        fail "$mode: the card was not read whole: $(cat "$work/probe.err")"
    grep -q "deviceCount=1 lastStatus=4097" "$work/probe.err" ||
        fail "$mode: the dump did not fail: $(cat "$work/probe.err")"
    ! grep -q FT_EEPROM_Program "$work/calls.log" ||
        fail "$mode: the card was programmed although its dump could not be made stable"

    # What the disk holds once its cache is gone.
    umount "$disk" || fail "$mode: cannot unmount the ext4 image"
    rm "$store/filler"
    if ! mount -o loop "$store/image" "$disk" 2>/dev/null; then
        e2fsck -fy "$store/image" >/dev/null 2>&1 || true
        mount -o loop "$store/image" "$disk" || fail "$mode: cannot mount the ext4 image again"
    fi
    kept=$(grep -lxF "$earlier" "$disk"/work/kvt_diagnostics_data*.dat 2>/dev/null || true)
    [ -n "$kept" ] || fail "$mode: after a remount no file holds the earlier bytes; the folder: $(ls -l "$disk/work")"
}

flush_order() {
    mkdir -p "$work/folder"
    # As the trace names it.
    folder=$(cd "$work/folder" && pwd -P)
    printf '%s' "$earlier" >"$folder/$fixed"
    # One file per thread, each line stamped, so that a call is never split
    # across lines and the threads' calls compare by time.
    calls=write,pwrite64,fsync,fdatasync,rename,renameat,renameat2
    # The session's wineserver, in the folder Wine names after the prefix's
    # device and inode, traced while the probe runs; without a session the
    # probe starts its own, which strace follows.
    # shellcheck disable=SC2046,SC2183 # the device and the inode, two words
    server_folder=server-$(printf '%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
    server=""
    for pid in $(pgrep wineserver || true); do
        case $(readlink "/proc/$pid/cwd" || true) in
            */"$server_folder") server=$pid ;;
        esac
    done
    if [ -n "$server" ]; then
        strace -ff -y -qq -ttt -s 200 -o "$work/server" -e trace=$calls -p "$server" &
        tracer=$!
        trap 'kill -INT "$tracer" 2>/dev/null || true' EXIT
        tries=0
        until grep -q "^TracerPid:[[:space:]]*$tracer\$" "/proc/$server/status"; do
            tries=$((tries + 1))
            [ $tries -le 100 ] || fail "$mode: strace did not attach to the wineserver"
            sleep 0.1
        done
    fi
    run_probe "$folder" strace -f -ff -y -qq -ttt -s 200 -o "$work/trace" -e trace=$calls --
    if [ -n "$server" ]; then
        kill -INT "$tracer"
        wait "$tracer" || true
    fi
    grep -q "deviceCount=1 lastStatus=0" "$work/probe.err" ||
        fail "$mode: the card was not recovered: $(cat "$work/probe.err")"
    dumper=$(grep -l "fsync([0-9]*<[^>]*/$fixed>) = 0" "$work"/trace.* | head -n 1 || true)
    [ -n "$dumper" ] || fail "$mode: the dump's file was never fsynced (trace: $work/trace.*)"
    # In the dumping thread: the whole dump written (258 bytes), then
    # fsynced, then the working folder, then the programming call (the
    # simulator logs it while the call runs).
    order=$(awk -v fixed="/$fixed>" -v dir="<$folder>)" '
        index($0, fixed) && $2 ~ /^(write|pwrite64)\(/ && !synced { written += $NF }
        index($0, fixed) && $2 ~ /^fsync\(/ && $NF == "0" && !synced { synced = NR; syncedAt = $1 }
        index($0, dir) && $2 ~ /^fsync\(/ && $NF == "0" && synced && !folder { folder = NR }
        /FT_EEPROM_Program/ && !programmed { programmed = NR }
        END { print written + 0, synced + 0, folder + 0, programmed + 0, syncedAt }' "$dumper")
    # shellcheck disable=SC2086 # five words
    set -- $order
    { [ "$1" -eq 258 ] && [ "$2" -gt 0 ] && [ "$2" -lt "$3" ] && [ "$3" -lt "$4" ]; } ||
        fail "$mode: not 258 bytes written, fsynced, the folder fsynced, then programmed ($1 bytes; lines $2, $3 and $4 of $dumper)"
    # The earlier file renamed before that.
    renamedAt=$(cat "$work"/trace.* "$work"/server.* 2>/dev/null | awk -v from="(\"$folder/$fixed\", " '
        $2 ~ /^rename/ && index($0, from) && index($0, "/kvt_diagnostics_data.1.dat\") = 0") {
            print $1; exit
        }')
    [ -n "$renamedAt" ] || fail "$mode: no rename of the earlier file in the trace ($work/trace.*)"
    awk -v renamed="$renamedAt" -v synced="$5" 'BEGIN { exit !(renamed < synced) }' ||
        fail "$mode: the earlier file was renamed at $renamedAt, after the dump's fsync at $5"
}

posix_disk() {
    [ -c /dev/fuse ] || fail "$mode: no /dev/fuse"
    "$python" -c 'import fusepy' 2>/dev/null ||
        fail "$mode: $python has no fusepy (scripts/setup installs python3-fusepy)"
    live=$work/live
    disk=$work/disk
    kept=$work/kept
    mkdir -p "$live" "$disk" "$kept"
    printf '%s' "$earlier" >"$live/$fixed"
    printf '%s' "kept before" >"$live/kvt_diagnostics_data.1.dat"
    "$python" -B "$root/tests/device/posix_disk.py" "$live" "$disk" "$kept" \
        2>"$work/posix_disk.err" &
    server=$!
    trap 'umount "$disk" 2>/dev/null || true' EXIT
    tries=0
    until mountpoint -q "$disk"; do
        tries=$((tries + 1))
        { [ $tries -le 100 ] && kill -0 "$server" 2>/dev/null; } ||
            fail "$mode: the FUSE file system was not mounted: $(cat "$work/posix_disk.err")"
        sleep 0.1
    done
    run_probe "$disk"
    grep -q "deviceCount=1 lastStatus=0" "$work/probe.err" ||
        fail "$mode: the card was not recovered: $(cat "$work/probe.err")"
    grep -q "MessageBox" "$work/calls.log" || fail "$mode: no box came"
    # The cut, once the box has come and gone.
    umount "$disk" || fail "$mode: cannot unmount the FUSE file system"
    wait "$server" || fail "$mode: the FUSE file system failed: $(cat "$work/posix_disk.err")"
    [ "$(wc -c <"$live/$fixed")" -eq 258 ] || fail "$mode: the dump is not 258 bytes"
    { [ "$(cat "$kept/kvt_diagnostics_data.1.dat" 2>/dev/null)" = "kept before" ] &&
        [ "$(cat "$kept/kvt_diagnostics_data.2.dat" 2>/dev/null)" = "$earlier" ] &&
        cmp -s "$kept/$fixed" "$live/$fixed"; } ||
        fail "$mode: after the cut the disk kept not every earlier file and the dump: $(ls -l "$kept")"
}

case $mode in
    unstable-disk) unstable_disk ;;
    flush-order) flush_order ;;
    posix-disk) posix_disk ;;
    *) fail "unknown mode $mode" ;;
esac
