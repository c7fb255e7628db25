#!/usr/bin/env bash
# Runs a Windows program under Wine for the build and the tests.
#
#   wine-run.sh --state DIR [--timeout SECONDS] [--no-display | --user-display] PROGRAM.exe [ARGS...]
#   wine-run.sh --state DIR --start     prepare the prefix and the display
#   wine-run.sh --state DIR --stop      stop the prefix's wineserver and the display
#
# DIR holds one throw-away 32-bit prefix (DIR/prefix) and the number of the
# Xvfb display started for it (1024x768, or QUILLOR_XVFB_SCREEN, say
# 2400x1700x24). Programs run on that display whether or not DISPLAY is set,
# so no window of a test ever opens on the user's screen or competes with the
# user for the focus. --user-display runs the program on the caller's DISPLAY
# instead (tools/run.sh, for a person to use it); --no-display runs it with no
# X display at all (the build lists the test programs' cases that way). Wine's
# own crash handling is switched off in the prefix, so a crashing program ends
# with an error code instead of waiting in a debugger window. Every wait here
# is time-bound.
set -euo pipefail

state=
timeout_s=${QUILLOR_WINE_TIMEOUT:-300}
action=run
display_mode=own
while [ $# -gt 0 ]; do
    case "$1" in
        --state)   state=$2; shift 2 ;;
        --timeout) timeout_s=$2; shift 2 ;;
        --start)   action=start; shift ;;
        --stop)    action=stop; shift ;;
        --no-display)   display_mode=none; shift ;;
        --user-display) display_mode=user; shift ;;
        --)        shift; break ;;
        *)         break ;;
    esac
done
[ -n "$state" ] || { echo "wine-run: --state DIR is required" >&2; exit 2; }
mkdir -p "$state"
state=$(cd "$state" && pwd)

export WINEPREFIX="$state/prefix"
export WINEARCH=win32
export WINEDEBUG=${QUILLOR_WINEDEBUG:--all}
# Keeps wineboot from offering to install Mono and Gecko.
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine turns file names and arguments into Unix ones with the locale's charset:
# without UTF-8 every name outside ASCII would become '?' (or fail). The
# prefix's ANSI code page stays 1252 either way.
case "${LC_ALL:-${LC_CTYPE:-${LANG:-}}}" in
    *UTF-8* | *utf-8* | *UTF8* | *utf8*) ;;
    *) export LC_ALL=C.UTF-8 ;;
esac

display_alive() {
    local n=$1 pid
    [ -f "$state/xvfb.pid" ] || return 1
    pid=$(cat "$state/xvfb.pid")
    kill -0 "$pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]
}

start_display() {
    if [ -f "$state/display" ] && display_alive "$(cat "$state/display")"; then
        return 0
    fi
    rm -f "$state/display" "$state/display.new"
    # -displayfd lets Xvfb pick a free display number itself and tell us which.
    setsid Xvfb -displayfd 8 -screen 0 "${QUILLOR_XVFB_SCREEN:-1024x768x24}" -nolisten tcp \
        </dev/null >"$state/xvfb.log" 2>&1 8>"$state/display.new" 9>&- &
    echo $! >"$state/xvfb.pid"
    local i n=
    for i in $(seq 1 100); do
        n=$(tr -dc 0-9 <"$state/display.new" 2>/dev/null || true)
        if [ -n "$n" ] && [ -S "/tmp/.X11-unix/X$n" ]; then
            break
        fi
        n=
        sleep 0.1
    done
    [ -n "$n" ] || { echo "wine-run: Xvfb did not start" >&2; cat "$state/xvfb.log" >&2; return 1; }
    echo "$n" >"$state/display"
}

prepare_prefix() {
    [ -f "$state/prefix.ready" ] && return 0
    rm -rf "$WINEPREFIX"
    timeout -k 5 180 wineboot -i >"$state/wineboot.log" 2>&1 9>&- || {
        echo "wine-run: wineboot failed" >&2; tail -n 20 "$state/wineboot.log" >&2; return 1; }
    # No debugger and no crash dialog: an unhandled fault just ends the process.
    # (Without a Debugger value Wine falls back to winedbg; a program that does
    # not exist makes the start fail at once.)
    timeout -k 5 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d quillor-no-debugger.exe /f >/dev/null 2>&1 9>&-
    timeout -k 5 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 9>&-
    timeout -k 5 60 wineserver -w 9>&- || true
    touch "$state/prefix.ready"
}

start() {
    # Every program started while the lock is held gets 9>&-: a daemon that kept
    # the descriptor (wineserver, Xvfb) would keep the lock for ever.
    exec 9>"$state/lock"
    flock -w 300 9 || { echo "wine-run: could not lock $state" >&2; return 1; }
    if [ "$display_mode" = own ]; then
        start_display
    fi
    prepare_prefix
    exec 9>&-
}

use_display() {
    case "$display_mode" in
        own)  export DISPLAY=":$(cat "$state/display")" ;;
        none) unset DISPLAY ;;
        user) [ -n "${DISPLAY:-}" ] || { echo "wine-run: --user-display, but DISPLAY is not set" >&2; return 1; } ;;
    esac
}

# Runs the program once, its output passed on as it comes. Wine's session
# processes (wineserver, services.exe, explorer.exe and the rest) are started by
# whichever program needs them first and keep its standard error for as long as
# the session lasts. Were that the caller's pipe, the caller (ctest, or a build
# step that reads the output) would see the program end only when the whole
# session ends, which under a busy test run can be minutes later. So the program
# writes into files of its own; tail passes them on and stops once the program
# has ended. Sets run_rc to the exit status (128 + N for signal N).
run_once() {
    local pid relays=()
    local out err
    out=$(mktemp "$state/run.XXXXXX")
    err=$out.err
    run_files="$out $err"
    : >"$err"
    run_rc=0
    exec 3<&0
    timeout -k 10 "$timeout_s" wine "$@" <&3 >"$out" 2>"$err" 3<&- &
    pid=$!
    exec 3<&-
    tail -c +1 -s 0.1 -f --pid="$pid" "$out" &
    relays+=($!)
    tail -c +1 -s 0.1 -f --pid="$pid" "$err" >&2 &
    relays+=($!)
    wait "$pid" || run_rc=$?
    wait "${relays[@]}" || true
    rm -f "$out" "$err"
    run_files=
}

# A fault in the Windows program never reaches Linux as a signal: Wine turns it
# into the exception code the process ends with. Wine ending by SIGSEGV, SIGBUS,
# SIGILL or SIGABRT is a crash of Wine's own (seen, rarely, on the way out of a
# program that had already printed its last line), so a program whose input is
# not a pipe or a file, and so can be given again, is run once more, and the
# first crash is said on standard error. A second crash ends this script with
# that signal, as does any other signal.
run_program() {
    run_files=
    trap 'rm -f $run_files' EXIT
    local stdin_replayable=yes
    if [ -p /dev/stdin ] || [ -f /dev/stdin ]; then
        stdin_replayable=no
    fi
    run_once "$@"
    case "$run_rc" in
        132 | 134 | 135 | 139)
            if [ "$stdin_replayable" = yes ]; then
                echo "wine-run: Wine itself ended by signal $((run_rc - 128)) running $1; running it once more" >&2
                run_once "$@"
            fi
            ;;
    esac
    if [ "$run_rc" -gt 128 ] && [ "$run_rc" -le 159 ]; then
        trap - "$((run_rc - 128))"
        kill -s "$((run_rc - 128))" $$
    fi
    return "$run_rc"
}

case "$action" in
    start)
        start
        ;;
    stop)
        timeout -k 5 30 wineserver -k 2>/dev/null || true
        if [ -f "$state/xvfb.pid" ]; then
            kill "$(cat "$state/xvfb.pid")" 2>/dev/null || true
            rm -f "$state/xvfb.pid" "$state/display"
        fi
        ;;
    run)
        [ $# -gt 0 ] || { echo "wine-run: no program given" >&2; exit 2; }
        start
        use_display
        run_program "$@"
        ;;
esac
