#!/usr/bin/env bash
# tools/fetch-freetype-source.sh against small source packages of our own:
# the series is applied, a series that does not apply stops the configure
# step with a clear message, and a tree unpacked without the series is
# replaced. Then the build tree's own FreeType: every patch of Debian's series.
#
#   fetch_freetype_source_test.sh SOURCE_DIR BUILD_FREETYPE_SOURCE
set -euo pipefail
script="$1/tools/fetch-freetype-source.sh"
built="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {  # check DESCRIPTION COMMAND...
    if "${@:2}"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

# make_package DIR PATCH_TARGET_LINE: a 3.0 (quilt) source package "freetype"
# 9.9-1 whose one patch turns "old" into "patched" in src/a.c, expecting the
# line PATCH_TARGET_LINE there.
make_package() {
    local dir=$1 expected=$2 tree="$work/tree"
    rm -rf "$tree" && mkdir -p "$tree/freetype-9.9/src" "$tree/debian/source" "$tree/debian/patches" "$dir"
    echo "project(fake)" >"$tree/freetype-9.9/CMakeLists.txt"
    echo "old" >"$tree/freetype-9.9/src/a.c"
    echo "3.0 (quilt)" >"$tree/debian/source/format"
    printf '# the fixes\nfix.patch\n' >"$tree/debian/patches/series"
    printf -- '--- a/src/a.c\n+++ b/src/a.c\n@@ -1 +1 @@\n-%s\n+patched\n' "$expected" >"$tree/debian/patches/fix.patch"
    tar -cJf "$dir/freetype_9.9.orig.tar.xz" -C "$tree" freetype-9.9
    tar -cJf "$dir/freetype_9.9-1.debian.tar.xz" -C "$tree" debian
    {
        echo "Format: 3.0 (quilt)"
        echo "Source: freetype"
        echo "Version: 9.9-1"
        echo "Checksums-Sha256:"
        for f in freetype_9.9.orig.tar.xz freetype_9.9-1.debian.tar.xz; do
            echo " $(sha256sum <"$dir/$f" | cut -d' ' -f1) $(stat -c %s "$dir/$f") $f"
        done
        echo "Files:"
        for f in freetype_9.9.orig.tar.xz freetype_9.9-1.debian.tar.xz; do
            echo " $(md5sum <"$dir/$f" | cut -d' ' -f1) $(stat -c %s "$dir/$f") $f"
        done
    } >"$dir/freetype_9.9-1.dsc"
}

# A series that applies: the patched file, and the version in the stamp.
make_package "$work/good/src.download" old
check "applying series exits 0" bash "$script" "$work/good/src"
check "patch applied" grep -qx patched "$work/good/src/src/a.c"
check "version stamped" grep -qx 9.9-1 "$work/good/src/.quillor-debian-version"

# A tree unpacked the old way (no stamp) is unpacked again, with the series.
make_package "$work/old/src.download" old
mkdir -p "$work/old/src/src" && echo "project(fake)" >"$work/old/src/CMakeLists.txt" && echo old >"$work/old/src/src/a.c"
check "unstamped tree re-unpacked" bash "$script" "$work/old/src"
check "re-unpacked tree patched" grep -qx patched "$work/old/src/src/a.c"

# A series that does not apply: non-zero, a message that says so, no tree.
make_package "$work/bad/src.download" "something else"
if bash "$script" "$work/bad/src" 2>"$work/bad.err"; then
    check "failing series exits non-zero" false
else
    check "failing series exits non-zero" true
fi
check "failure says the series could not be applied" \
    grep -q "Debian's patch series for FreeType 9.9-1 could not be applied" "$work/bad.err"
check "no tree left after the failure" test ! -e "$work/bad/src"
[ "$failures" -eq 0 ] || cat "$work/bad.err"

# A download that fails shows what apt-get said and what to do, not a guess.
mkdir -p "$work/bin"
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "E: You must put some 'deb-src' URIs in your sources.list" >&2
exit 100
FAKE
chmod +x "$work/bin/apt-get"
if PATH="$work/bin:$PATH" bash "$script" "$work/nosrc/src" 2>"$work/nosrc.err"; then
    check "failed download exits non-zero" false
else
    check "failed download exits non-zero" true
fi
check "failed download shows apt-get's message" grep -q "E: You must put some 'deb-src' URIs" "$work/nosrc.err"
check "failed download names the missing source index" grep -q "no source index" "$work/nosrc.err"
check "no tree left after the failed download" test ! -e "$work/nosrc/src"
[ "$failures" -eq 0 ] || cat "$work/nosrc.err"

# The FreeType this build tree compiles: Debian's whole series, CVE fixes included.
series=$(sed -e 's/#.*//' -e 's/[[:space:]].*//' -e '/^$/d' "$built/debian/patches/series")
check "build tree has Debian's series" test -n "$series"
check "build tree applied all of it" test "$series" = "$(cat "$built/.pc/applied-patches")"
check "build tree has the CVE-2025-27363 fix" grep -q 'CVE-2025-27363' "$built/.pc/applied-patches"

[ "$failures" -eq 0 ]
