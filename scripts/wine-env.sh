# Sourced by the scripts that run the Windows binaries: a quiet 32-bit Wine
# with its prefix in the build folder, and an X display (Xvfb when there is
# none, or when HEADLESS=1). Expects $build to name the build folder.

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
                echo "Xvfb did not start" >&2
                exit 1
            fi
            sleep 0.1
        done
        export DISPLAY=":$(cat "$displayfile")"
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
}

# One server for the whole session, so no Wine process waits for a new one
# to start. Wine's own background processes start here, with no output to
# hold open: started by a test, they would keep its pipe.
start_wine_server() {
    wineserver -p
    wineboot --init </dev/null >/dev/null 2>&1
}
