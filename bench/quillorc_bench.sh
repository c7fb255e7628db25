#!/usr/bin/env bash
# quillorc's batch figures, run by hand (not a test): the real program on the
# machine's fonts, wall-clock seconds from bash's time.
#
#   bash bench/quillorc_bench.sh [build/native/quillorc]
#
# 1. 40 fonts (up to) at 96 points: -j (all cores) against -j 1.
# 2. 24 sizes of one font: the batch against its largest job alone.
set -euo pipefail
quillorc=${1:-build/native/quillorc}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

seconds() {  # seconds COMMAND...: wall time of the command, best of 3
    local best=
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s.%N)
        best=$(echo "$start $end ${best:-1e9}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
    done
    echo "$best"
}

mapfile -t fonts < <(find /usr/share/fonts -name '*.ttf' | sort | awk -F/ '!seen[$NF]++' | head -40)
echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "fonts: ${#fonts[@]}"
one=$(seconds "$quillorc" convert "${fonts[@]}" -o "$work/a/{name}.bmf" --size 96 -j 1)
all=$(seconds "$quillorc" convert "${fonts[@]}" -o "$work/b/{name}.bmf" --size 96)
echo "40 fonts at 96 pt: -j 1 ${one}s, -j $(nproc) ${all}s, speed-up $(echo "$one $all" | awk '{printf "%.1f", $1 / $2}')x"

sizes=$(seq -s, 8 8 192)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
largest=$(seconds "$quillorc" convert "$font" -o "$work/largest.bmf" --size 192)
batch=$(seconds "$quillorc" convert "$font" -o "$work/c/{size}.bmf" --size "$sizes")
echo "24 sizes 8-192 pt: batch ${batch}s, largest job alone ${largest}s, ratio $(echo "$batch $largest" | awk '{printf "%.2f", $1 / $2}')"

# 3. quillorc.exe at 255 points under Wine, against a bare console program under
#    the same Wine plus the native run (build/windows must be built).
if [ -x build/windows/quillorc.exe ] || [ -f build/windows/quillorc.exe ]; then
    state=build/windows/wine-bench
    wine=(bash tools/wine-run.sh --state "$state")
    "${wine[@]}" --start >/dev/null
    native=$(seconds "$quillorc" convert "$font" -o "$work/n255.bmf" --size 255)
    bare=$(seconds "${wine[@]}" build/windows/bench/bare_console.exe)
    exe=$(seconds "${wine[@]}" build/windows/quillorc.exe convert "Z:$font" -o "Z:$work/w255.bmf" --size 255)
    "${wine[@]}" --stop >/dev/null || true
    echo "255 pt: native ${native}s, bare console under Wine ${bare}s, quillorc.exe under Wine ${exe}s," \
         "ratio $(echo "$exe $bare $native" | awk '{printf "%.2f", $1 / ($2 + $3)}')"
fi
