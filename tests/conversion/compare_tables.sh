#!/usr/bin/env bash
# compare_tables.sh NATIVE WINDOWS: the two builds' files of conversion_table
# must be the same files, byte for byte. Exit 77 (skipped) when there is no
# Windows build tree's table to compare with, 1 on any difference.
set -u
native=$1 windows=$2
if [ ! -d "$windows" ]; then
    echo "no Windows table at $windows: build and test the windows preset in the same ctest run"
    exit 77
fi
status=0
count=0
for file in "$native"/*.bmf; do
    name=$(basename "$file")
    count=$((count + 1))
    if [ ! -f "$windows/$name" ]; then
        echo "$name: the Windows build wrote no such file"
        status=1
    elif ! cmp -s "$file" "$windows/$name"; then
        echo "$name: differs ($(cmp -l "$file" "$windows/$name" | wc -l) bytes; sizes $(stat -c %s "$file") and $(stat -c %s "$windows/$name"))"
        status=1
    fi
done
for file in "$windows"/*.bmf; do
    [ -f "$native/$(basename "$file")" ] || { echo "$(basename "$file"): only the Windows build wrote it"; status=1; }
done
[ "$count" -gt 0 ] || { echo "no native files in $native"; status=1; }
[ "$status" -eq 0 ] && echo "$count files, byte for byte the same"
exit $status
