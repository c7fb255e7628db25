#!/usr/bin/env bash
# add-option-seeds.sh DIR: beside every non-empty seed in DIR, copies that end
# in the conversion fuzzer's option bytes (conversion_fuzzer.cpp), so that the
# run starts from other sizes, code ranges, hinting and charmaps as well as
# from what the font files' own last bytes say.
set -euo pipefail
dir=$1
#        name         size/count first  options
options=("latin-1     \xe0       \xc0   \x00"   # 32 codes from 0xE0 at 12 px
         "mono-light  \xd4       \x21   \x14"   # 8 codes from A at 20 px, 1-bit, light hinting
         "own-charmap \xa7       \xa0   \x48")  # 6 codes from 0xC0 at 7 px, unhinted, the font's charmap
for seed in "$dir"/*; do
    case "$seed" in *.option-*) continue ;; esac
    [ -s "$seed" ] || continue
    for entry in "${options[@]}"; do
        read -r name shape first last <<<"$entry"
        { cat "$seed"; printf "$shape$first$last"; } >"$seed.option-$name"
    done
done
