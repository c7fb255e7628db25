#!/usr/bin/env bash
# Unpacks FreeType's source into $1 (a folder in the build tree) the way Debian
# builds its own libfreetype6: the source package's .dsc with its patch series
# applied (dpkg-source -x), security fixes included. The unpacked tree carries
# the package's version in .quillor-debian-version; with that there, nothing
# is done. Source packages already in $1.download are used as they are.
set -euo pipefail
dest=$1
stamp_name=.quillor-debian-version
if [ -f "$dest/$stamp_name" ] && [ -f "$dest/CMakeLists.txt" ]; then
    exit 0
fi
fail() {
    echo "fetch-freetype-source: $*" >&2
    exit 1
}
command -v dpkg-source >/dev/null || fail "dpkg-source is missing (package dpkg-dev); run tools/setup-debian.sh first"
# The source version of the native libfreetype6 (installed for several
# architectures, it has several lines); empty when it is not installed.
native=$(dpkg-query -W -f='${source:Version}\n' libfreetype6 2>/dev/null | head -n 1 || true)

work="$dest.download"
mkdir -p "$work"
cd "$work"
dsc=$(ls freetype_*.dsc 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$dsc" ]; then
    # apt-get's output goes to a log, shown when the download fails. (It warns
    # when it cannot drop privileges to _apt in this folder; harmless.)
    log="$work/apt-get-source.log"
    download() {
        echo "\$ apt-get source --download-only $1" >>"$log"
        apt-get source --download-only -q "$1" >>"$log" 2>&1
    }
    : >"$log"
    # The revision the native libfreetype6 was built from, while the archive
    # still has it, so that both builds run the same FreeType code; else the
    # newest that the archive has.
    if [ -z "$native" ] || ! download "freetype=$native"; then
        if ! download freetype; then
            echo "fetch-freetype-source: apt-get could not download FreeType's source package:" >&2
            sed 's/^/    /' "$log" >&2
            if grep -q "deb-src" "$log"; then
                fail "apt has no source index (no deb-src entry); tools/setup-debian.sh adds one and updates apt"
            fi
            fail "'apt-get source freetype' failed (its output is above)"
        fi
    fi
    dsc=$(ls freetype_*.dsc 2>/dev/null | sort -V | tail -n 1 || true)
    [ -n "$dsc" ] || { sed 's/^/    /' "$log" >&2; fail "apt-get left no freetype_*.dsc in $work"; }
fi
version=$(sed -n 's/^Version: *//p' "$dsc" | head -n 1)
[ -n "$version" ] || fail "$work/$dsc names no version"

rm -rf "$dest.tmp"
if ! dpkg-source -x "$dsc" "$dest.tmp" >"$work/dpkg-source.log" 2>&1; then
    cat "$work/dpkg-source.log" >&2
    rm -rf "$dest.tmp"
    fail "Debian's patch series for FreeType $version could not be applied (see above);" \
        "the Windows build does not use FreeType without it"
fi
# dpkg-source records what it applied; every patch of the series must be there.
series=$(sed -e 's/#.*//' -e 's/[[:space:]].*//' -e '/^$/d' "$dest.tmp/debian/patches/series" 2>/dev/null || true)
applied=$(cat "$dest.tmp/.pc/applied-patches" 2>/dev/null || true)
if [ "$series" != "$applied" ]; then
    rm -rf "$dest.tmp"
    fail "Debian's patch series for FreeType $version was not applied in full" \
        "(series: $(echo $series); applied: $(echo $applied)); the Windows build does not use FreeType without it"
fi
[ -f "$dest.tmp/CMakeLists.txt" ] || { rm -rf "$dest.tmp"; fail "$dsc holds no CMakeLists.txt at its top"; }
if [ -n "$native" ] && [ "$native" != "$version" ]; then
    echo "fetch-freetype-source: warning: Windows FreeType $version, native libfreetype6 $native" >&2
fi
echo "$version" >"$dest.tmp/$stamp_name"
rm -rf "$dest"
mv "$dest.tmp" "$dest"
