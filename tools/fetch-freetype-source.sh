#!/usr/bin/env bash
# Unpacks FreeType's source from Debian's source package into $1 (a folder in
# the build tree). Does nothing when it is already there.
set -euo pipefail
dest=$1
if [ -f "$dest/CMakeLists.txt" ]; then
    exit 0
fi
work="$dest.download"
mkdir -p "$work"
cd "$work"
tarball=$(ls freetype_*.orig.tar.xz 2>/dev/null | head -n 1 || true)
if [ -z "$tarball" ]; then
    # apt-get warns when it cannot drop privileges to _apt in this folder; harmless.
    apt-get source --download-only -qq freetype >/dev/null 2>&1 || {
        echo "fetch-freetype-source: 'apt-get source freetype' failed; run tools/setup-debian.sh first" >&2
        exit 1
    }
    tarball=$(ls freetype_*.orig.tar.xz | head -n 1)
fi
rm -rf "$dest.tmp"
mkdir -p "$dest.tmp"
tar -xJf "$tarball" -C "$dest.tmp" --strip-components=1
rm -rf "$dest"
mv "$dest.tmp" "$dest"
