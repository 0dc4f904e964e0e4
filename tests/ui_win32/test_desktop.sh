#!/usr/bin/env bash
# The desktop that the window tests run on under wine: an Xvfb of the test
# run's own and a wine prefix kept for these tests, started before the first
# window test and stopped after the last (CTest fixtures).
#
#   test_desktop.sh start STATE_DIR WINE OPEN_DESKTOP
#       starts Xvfb on the first free display, readies the prefix
#       STATE_DIR/wineprefix (made once, with WINE, the wine loader) and
#       starts its wine server, services and desktop (OPEN_DESKTOP, a program
#       that makes a window) with their output in STATE_DIR/wine.log: a wine
#       process that a test started would keep the test's output open. Windows
#       there are drawn by wine itself, not left to a window manager that Xvfb
#       does not have (wine would wait for one on every window that goes: 2 s
#       each)
#   test_desktop.sh stop STATE_DIR
#       ends the prefix's wine processes and the Xvfb that start started
#   test_desktop.sh run STATE_DIR COMMAND...
#       runs COMMAND in that prefix with DISPLAY set to that Xvfb while both
#       are there; otherwise with no DISPLAY at all (a test program then says
#       that it has none instead of waiting for one) and the caller's prefix
#       (listing the tests needs no desktop)
set -euo pipefail

usage="usage: test_desktop.sh start STATE_DIR WINE | stop STATE_DIR | run STATE_DIR COMMAND..."
action=${1:?$usage}
state=${2:?$usage}
shift 2
prefix=$state/wineprefix

xvfb_pid() {
    local pid
    [[ -f $state/pid && -f $state/display ]] || return 1
    pid=$(<"$state/pid")
    [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null || return 1
    echo "$pid"
}

# Ends every wine process of the prefix (an explorer left on a display that
# is gone would hold up the next window).
end_wine() {
    if [[ -d $prefix ]] && command -v wineserver >/dev/null; then
        WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1 || true
        WINEPREFIX=$prefix wineserver -w >/dev/null 2>&1 || true
    fi
}

start_xvfb() {
    local number_file=$state/number pid fd
    rm -f "$state/pid" "$state/display" "$number_file"
    # -displayfd: Xvfb takes the first free display number and writes it once
    # it accepts connections.
    exec {fd}>"$number_file"
    setsid Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >"$state/xvfb.log" 2>&1 &
    pid=$!
    exec {fd}>&-
    for _ in $(seq 100); do
        if [[ -s $number_file ]]; then
            echo "$pid" >"$state/pid"
            echo ":$(tr -d '[:space:]' <"$number_file")" >"$state/display"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "Xvfb did not start:" >&2
    cat "$state/xvfb.log" >&2
    kill "$pid" 2>/dev/null || true
    return 1
}

ready_prefix() {
    local wine=$1
    [[ -f $prefix/.window-tests-ready ]] && return 0
    echo "making the wine prefix $prefix (once)"
    # Never through a pipe: wineboot and wineserver may keep it open.
    "$wine" wineboot -i >"$state/wineboot.log" 2>&1
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >>"$state/wineboot.log" 2>&1
    # wineboot leaves its server running a while, with its output.
    end_wine
    touch "$prefix/.window-tests-ready"
}

case $action in
start)
    wine=${1:?$usage}
    open_desktop=${2:?$usage}
    mkdir -p "$state"
    end_wine
    if ! xvfb_pid >/dev/null; then
        start_xvfb
    fi
    export DISPLAY WINEPREFIX=$prefix WINEDEBUG=-all
    DISPLAY=$(<"$state/display")
    ready_prefix "$wine"
    # One wine server, services and desktop for the whole run: each test
    # program then starts in a moment and leaves nothing behind.
    setsid wineserver -p </dev/null >"$state/wine.log" 2>&1
    "$wine" "$open_desktop" </dev/null >>"$state/wine.log" 2>&1
    echo "window tests: Xvfb on $(<"$state/display") (pid $(<"$state/pid")), wine prefix $prefix"
    ;;
stop)
    end_wine
    if pid=$(xvfb_pid); then
        kill "$pid"
        echo "window tests: Xvfb on $(<"$state/display") stopped"
    fi
    rm -f "$state/pid" "$state/display" "$state/number"
    ;;
run)
    if xvfb_pid >/dev/null && [[ -f $prefix/.window-tests-ready ]]; then
        export WINEPREFIX=$prefix DISPLAY
        DISPLAY=$(<"$state/display")
    else
        unset DISPLAY
    fi
    exec "$@"
    ;;
*)
    echo "test_desktop.sh: unknown action $action; $usage" >&2
    exit 2
    ;;
esac
