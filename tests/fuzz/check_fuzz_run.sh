#!/bin/sh
# The fuzz run's self-test: scripts/fuzz, the way the test command runs
# it, over a target with a finding planted in it (planted_finding.cpp):
#
#     check_fuzz_run.sh BUILD_FOLDER
#
# For each kind of finding the run must fail, show the sanitizer's report
# and keep the input: with the fuzz build as it is, and with one built to
# recover, which the run's own sanitizer options must stop, even where the
# caller's options say to go on. It must fail right there, its FAILED line
# the last it prints, the workbooks never written: the planted target fails
# the later stages too, where a real finding, whose input stays in the
# findings folder, would pass them. And the fuzz build must stop at a
# report even when told at run time to go on. A workbook that the read-back
# cannot open must fail the run too. Either way a finding would otherwise
# leave the test command green.
set -eu

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
. "$root/scripts/common.sh"

fuzz="${FUZZ_BUILD_DIR:-$build/fuzz}"
overflow="runtime error: signed integer overflow"
overread="ERROR: AddressSanitizer: heap-buffer-overflow"
failures=0
# The caller's sanitizer options, when the table gives them, go to both.
while IFS='|' read -r target finding report options; do
    log="$build/fuzz-self-test-$target-$finding${options:+-$options}.log"
    rm -f "$fuzz/workbooks.log"
    if ASAN_OPTIONS=$options UBSAN_OPTIONS=$options FUZZ_TARGET=$target \
        FUZZ_PLANTED_FINDING=$finding FUZZ_SECONDS=3 FUZZ_BUILD_DIR="$fuzz" BUILD_DIR="$build" \
        "$root/scripts/fuzz" >"$log" 2>&1; then
        echo "$target, $finding: scripts/fuzz did not fail on it" >&2
    elif ! grep -qF "$report" "$log" || ! grep -qF "FAILED under the sanitizers" "$log"; then
        echo "$target, $finding: scripts/fuzz failed without \"$report\" and its FAILED line:" >&2
        cat "$log" >&2
    elif [ -z "$(ls "$fuzz/findings")" ]; then
        echo "$target, $finding: scripts/fuzz failed, but kept no input in $fuzz/findings" >&2
    elif ! tail -n 1 "$log" | grep -q "^scripts/fuzz: FAILED under the sanitizers" ||
        [ -e "$fuzz/workbooks.log" ]; then
        echo "$target, $finding: scripts/fuzz went on after the sanitizers' FAILED line:" >&2
        cat "$log" >&2
    else
        continue
    fi
    failures=$((failures + 1))
done <<TABLE
planted_finding|abort|deadly signal
planted_finding|signed-overflow|$overflow
planted_finding|heap-overread|$overread
planted_finding_recovering|signed-overflow|$overflow
planted_finding_recovering|heap-overread|$overread
planted_finding_recovering|signed-overflow|$overflow|halt_on_error=0
planted_finding_recovering|heap-overread|$overread|halt_on_error=0
TABLE
for finding in signed-overflow heap-overread; do
    log="$build/fuzz-self-test-told-to-go-on-$finding.log"
    if FUZZ_PLANTED_FINDING=$finding ASAN_OPTIONS=halt_on_error=0 UBSAN_OPTIONS=halt_on_error=0 \
        "$fuzz/planted_finding" -runs=1 -artifact_prefix="$fuzz/findings/" >"$log" 2>&1; then
        echo "$finding: the fuzz build, told at run time to go on, went on (log: $log)" >&2
        failures=$((failures + 1))
    fi
done
log="$build/fuzz-self-test-unreadable-workbook.log"
if FUZZ_TARGET=planted_finding FUZZ_PLANTED_FINDING=unreadable-workbook FUZZ_SECONDS=3 \
    FUZZ_BUILD_DIR="$fuzz" BUILD_DIR="$build" "$root/scripts/fuzz" >"$log" 2>&1; then
    echo "unreadable-workbook: scripts/fuzz did not fail on it" >&2
    failures=$((failures + 1))
elif ! grep -qF "FAILED: openpyxl read a fuzz-made workbook otherwise" "$log"; then
    echo "unreadable-workbook: scripts/fuzz failed without its FAILED line:" >&2
    cat "$log" >&2
    failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || fail "$failures of the planted findings above went wrong"
