#!/usr/bin/env bash
# Sets up this machine (Debian 12), builds the Windows program and starts it
# under Wine on your display.
#
#   tools/run.sh                      set up, build, start Quillor.exe on $DISPLAY
#   tools/run.sh --no-setup           the same without the package step (no root needed)
#   tools/run.sh --screenshot F.png   no display needed: start it on a virtual
#                                     display (Xvfb), save a picture of its window, end it
#   ... --screenshot F.png --dpi 192  the same at another dpi (96, 120, 144, 192...)
#
# The program runs in a Wine prefix of its own, build/windows/wine-user, so its
# settings (HKCU\Software\Corvane\Ironvale\Quillor) survive from one run to the
# next and never meet the tests' prefixes. Without an X display (DISPLAY unset)
# it refuses to start, since a window nobody can see cannot be used.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

setup=1
screenshot=
dpi=96
while [ $# -gt 0 ]; do
    case "$1" in
        --no-setup)   setup=0; shift ;;
        --screenshot) screenshot=$2; shift 2 ;;
        --dpi)        dpi=$2; shift 2 ;;
        *) echo "usage: tools/run.sh [--no-setup] [--screenshot FILE.png [--dpi N]]" >&2; exit 2 ;;
    esac
done

if [ -z "$screenshot" ] && [ -z "${DISPLAY:-}" ]; then
    cat >&2 <<'MSG'
run.sh: there is no X display (DISPLAY is not set), so Quillor's window could not
be seen. Run this from a desktop session (or over ssh -X). To see the program
without a display, `tools/run.sh --screenshot quillor.png` starts it on a
virtual display and saves a picture of its window.
MSG
    exit 2
fi

if [ "$setup" -eq 1 ]; then
    bash tools/setup-debian.sh
fi
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target Quillor
exe="$root/build/windows/Quillor.exe"

if [ -z "$screenshot" ]; then
    echo "run.sh: starting Quillor.exe on display $DISPLAY (Wine prefix build/windows/wine-user)"
    exec bash tools/wine-run.sh --state build/windows/wine-user --timeout 0 --user-display "$exe"
fi

# A virtual display and a throw-away prefix of their own; both end with this script.
case "$screenshot" in /*) ;; *) screenshot="$root/$screenshot" ;; esac
case "$dpi" in ''|*[!0-9]*) echo "run.sh: --dpi takes a number" >&2; exit 2 ;; esac
state="$root/build/windows/wine-screenshot"
run=(bash "$root/tools/wine-run.sh" --state "$state")
unset DISPLAY
# A screen and a desktop big enough for the dialog at that dpi.
desk_w=$((760 * dpi / 96)) desk_h=$((540 * dpi / 96))
export QUILLOR_XVFB_SCREEN="$((desk_w + 100))x$((desk_h + 100))x24"
stop() { "${run[@]}" --stop || true; }
trap stop EXIT
"${run[@]}" --start
export DISPLAY=":$(cat "$state/display")"
export WINEPREFIX="$state/prefix" WINEDEBUG=-all
# Something to show: a font that is there.
timeout 60 wine reg add 'HKCU\Software\Corvane\Ironvale\Quillor' /v FontPath /t REG_SZ \
    /d 'Z:\usr\share\fonts\truetype\dejavu\DejaVuSans.ttf' /f >/dev/null
# The prefix's dpi, read by every program that starts after it is set.
timeout 60 wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
# Wine's own desktop window draws the dialog's frame and caption, which no window
# manager would on a bare virtual display.
"${run[@]}" --timeout 120 explorer /desktop=QuillorShot,${desk_w}x${desk_h} "$exe" &
# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
    local tenths=$1
    shift
    for _ in $(seq 1 "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
# The dialog is an X window of its own inside the desktop's, mapped when it is shown.
dialog_shown() { xwininfo -name Quillor 2>/dev/null | grep -q 'Map State: IsViewable'; }
wait_for 600 dialog_shown || { echo "run.sh: Quillor's window did not appear" >&2; exit 1; }
geometry=$(xwininfo -name "QuillorShot - Wine desktop" | awk '/Absolute upper-left X/ {x=$4}
    /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
# Once shown it paints itself, its controls one by one: the picture is taken
# when three captures in a row, a quarter of a second apart, are the same.
shot="$state/shot.ppm"
capture() { import -window root -crop "$geometry" +repage "ppm:$1"; }
picture_settled() {
    capture "$shot.new"
    if cmp -s "$shot.new" "$shot"; then
        same=$((same + 1))
    else
        same=0
    fi
    mv "$shot.new" "$shot"
    [ "$same" -ge 2 ] || { sleep 0.15; return 1; }
}
same=0
rm -f "$shot"
wait_for 100 picture_settled || { echo "run.sh: Quillor's window kept changing" >&2; exit 1; }
convert "ppm:$shot" "$screenshot"
rm -f "$shot"
echo "run.sh: saved $screenshot"
