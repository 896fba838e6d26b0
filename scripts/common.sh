# Sourced by the scripts: what they share, as one small library. The caller
# sets $root (the checkout) and $build (its build folder) before sourcing.
#   fail MESSAGE          print "NAME: MESSAGE" and exit 1
#   configure_in DIR TOOLCHAIN [CMAKE-OPTION...]
#   build_in DIR TOOLCHAIN [CMAKE-OPTION...] [-- TARGET...]
#                         configure (and build) quietly with that file of
#                         cmake/, warnings as errors; on failure show the log.
#                         The project is $source_dir: the checkout unless
#                         the caller changes it after sourcing
#   release_date          prints the time the release archive's entries
#                         carry, in seconds since 1970: $SOURCE_DATE_EPOCH,
#                         or else the date of the checkout's last commit
#   $signing_variables    the names of the variables through which a maker
#                         names the key that signs a release
#   signing_variables_in_environment
#                         prints the names of the environment's variables
#                         that begin with SIGNING_, in any case, one a line:
#                         those of $signing_variables and mistyped ones
#   installed_version PACKAGE
#                         prints the version of that Debian package as
#                         installed here, or nothing when it is not
#   debian_release        prints this machine's Debian release, its
#                         codename (VERSION_CODENAME of /etc/os-release)
#   start_wine_session    a quiet 32-bit Wine with its prefix in $WINEPREFIX
#                         ($build/wineprefix unless the caller changes it
#                         after sourcing), one wineserver, and an
#                         X display (Xvfb when there is none, or HEADLESS=1),
#                         and no debugger started on a crash

# shellcheck shell=sh disable=SC2154 # $root and $build are the caller's
: "${root:?the caller sets root}" "${build:?the caller sets build}"

script_name="$(basename "$(dirname "$0")")/$(basename "$0")"
source_dir="$root"
cmake_environment=""

fail() {
    printf '%s\n' "$script_name: $*" >&2
    exit 1
}

# Configure and build go to DIR/build.log, shown only when they fail.
configure_in() {
    dir=$1
    toolchain=$2
    shift 2
    mkdir -p "$dir"
    if ! $cmake_environment cmake -S "$source_dir" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" \
        -DWARNINGS_AS_ERRORS=ON "$@" >"$dir/build.log" 2>&1; then
        cat "$dir/build.log" >&2
        fail "configuring $dir FAILED (log: $dir/build.log)"
    fi
}

build_in() {
    dir=$1
    toolchain=$2
    shift 2
    options=""
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options="$options $1"
        shift
    done
    [ $# -gt 0 ] && shift
    targets=""
    for target in "$@"; do
        targets="$targets --target $target"
    done
    # shellcheck disable=SC2086 # one option or target a word
    configure_in "$dir" "$toolchain" $options
    # shellcheck disable=SC2086
    if ! $cmake_environment cmake --build "$dir" --parallel "$(nproc)" $targets >>"$dir/build.log" 2>&1; then
        cat "$dir/build.log" >&2
        fail "the build in $dir FAILED (log: $dir/build.log)"
    fi
}

# CMake takes settings from the environment (CMAKE_BUILD_TYPE, CFLAGS, CC,
# CMAKE_GENERATOR...), and so do make (MAKEFLAGS) and the compilers (CPATH,
# LIBRARY_PATH...): none of them may change a release's bytes.
build_environment() {
    env -i PATH="$PATH" LC_ALL=C.UTF-8 ${TMPDIR:+"TMPDIR=$TMPDIR"} \
        ${SOURCE_DATE_EPOCH:+"SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH"} "$@"
}

# shellcheck disable=SC2034 # read by the scripts that source this
signing_variables="SIGNING_PKCS12 SIGNING_PASSWORD_FILE SIGNING_PKCS11_MODULE
SIGNING_PKCS11_KEY SIGNING_CERT SIGNING_PIN_FILE SIGNING_TIMESTAMP_URL SIGNING_URL"

signing_variables_in_environment() {
    env | sed -n 's/^\([Ss][Ii][Gg][Nn][Ii][Nn][Gg]_[A-Za-z0-9_]*\)=.*/\1/p'
}

release_date() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        seconds=$SOURCE_DATE_EPOCH
    elif [ -e "$root/.git" ]; then
        seconds=$(git -C "$root" log -1 --format=%ct) || fail "git cannot tell the date of the last commit"
    else
        fail "outside a git checkout, set SOURCE_DATE_EPOCH to the commit's date"
    fi
    case $seconds in
        '' | *[!0-9]*) fail "SOURCE_DATE_EPOCH must be a number of seconds since 1970, is \"$seconds\"" ;;
    esac
    echo "$seconds"
}

installed_version() {
    # One line for each architecture installed (a package of two
    # architectures has the same version in both).
    dpkg-query -W -f='${db:Status-Status} ${Version}\n' "$1" 2>/dev/null |
        sed -n 's/^installed //p' | sort -u | paste -sd ' ' -
}

debian_release() {
    # shellcheck disable=SC1091 # the machine's, not the project's
    (. /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME:-}")
}

# Wine makes Windows file names into Unix ones in the locale's character
# set: under the C locale of a bare machine, a name beyond ASCII cannot be
# made at all.
export LC_CTYPE=C.UTF-8
if [ -n "${LC_ALL:-}" ]; then
    export LC_ALL=C.UTF-8
fi
export WINEPREFIX="$build/wineprefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

xvfb_pid=""
stop_wine_session() {
    wineserver -k 2>/dev/null || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}

start_wine_session() {
    if [ -z "${DISPLAY:-}" ] || [ "${HEADLESS:-0}" = 1 ]; then
        displayfile=$(mktemp)
        Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
        xvfb_pid=$!
        tries=0
        while [ ! -s "$displayfile" ]; do
            tries=$((tries + 1))
            if [ $tries -gt 100 ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
                fail "Xvfb did not start"
            fi
            sleep 0.1
        done
        DISPLAY=":$(cat "$displayfile")"
        export DISPLAY
        rm -f "$displayfile"
    fi
    trap stop_wine_session EXIT
    mkdir -p "$WINEPREFIX"
    new_prefix=false
    [ -f "$WINEPREFIX/system.reg" ] || new_prefix=true
    start_wine_server
    if $new_prefix; then
        # In the session whose server made the prefix, Wine 10 leaves the
        # RpcSs service stopped, and every virtual desktop then waits about
        # 10 s for it. A new server starts it as usual.
        wineserver -k
        wineserver -w
        start_wine_server
    fi
    turn_off_crash_debugger
}

# A program that crashes would start winedbg, whose crash dialog waits until
# CTest gives up on the test. With a debugger that cannot be started, the
# process ends at once, with the exception's code as its exit status, after
# Wine's own line on standard error that names the exception and its
# address. Not an empty value, which a Wine may read as none given, and
# start winedbg after all.
turn_off_crash_debugger() {
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
        /v Debugger /d no-debugger-on-a-crash /f </dev/null >/dev/null 2>&1 ||
        fail "cannot turn off the debugger that Wine starts on a crash"
}

# One server for the whole session, so no Wine process waits for a new one
# to start. Wine's own background processes start here, with no output to
# hold open: started by a test, they would keep its pipe.
start_wine_server() {
    # A server of another session in this prefix (a demo still open, say)
    # would serve this one's programs without its display.
    wineserver -p ||
        fail "a Wine server already runs for $WINEPREFIX: close its programs or end it with wineserver -k"
    wineboot --init </dev/null >/dev/null 2>&1
}
