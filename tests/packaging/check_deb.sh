#!/usr/bin/env bash
# Checks the Debian packages as a distribution and its users meet them.
#
#   check_deb.sh DIR VERSION CHANGELOG FONT PACKAGE:FILE...
#
# PACKAGE:FILE... are the files each package (DIR/PACKAGE_VERSION_ARCH.deb)
# must install (under /usr), and no others. Each package's control fields,
# lintian (no errors), then all unpacked with dpkg -x into one temporary root:
# the installed quillorc converts FONT, and a tiny C program built against the
# installed reader, once through pkg-config and once through CMake's
# find_package, reads the result.
set -euo pipefail
dir=$1 version=$2 changelog=$3 font=$4
shift 4
expected=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }
has() { printf '%s\n' "${expected[@]}" | cut -d: -f2- | grep -qx "$1"; }
arch=$(dpkg --print-architecture)
root="$work/root"
mkdir -p "$root"

[ "$(dpkg-parsechangelog -l "$changelog" -S Version)" = "$version" ] || fail "the changelog's last entry is not $version"
for package in $(printf '%s\n' "${expected[@]}" | cut -d: -f1 | sort -u); do
    deb="$dir/${package}_${version}_${arch}.deb"
    if [ ! -f "$deb" ]; then
        fail "no package $deb"
        continue
    fi
    field() { dpkg-deb --field "$deb" "$1"; }
    [ "$(field Package)" = "$package" ] || fail "Package is $(field Package), not $package"
    [ "$(field Version)" = "$version" ] || fail "$package: Version is $(field Version), the project's is $version"
    [ "$(field Architecture)" = "$arch" ] || fail "$package: Architecture is $(field Architecture)"
    case "$(field Maintainer)" in *" <"*@*">") ;; *) fail "$package: Maintainer '$(field Maintainer)' has no address" ;; esac
    [ "$(field Description | head -1)" != "$(field Description | sed -n 2p | sed 's/^ //')" ] \
        || fail "$package: the description repeats its synopsis"
    if printf '%s\n' "${expected[@]}" | grep -qx "$package:usr/bin/quillorc"; then
        # From dpkg-shlibdeps' scan of quillorc: the C library and FreeType at least.
        for dependency in libc6 libfreetype6; do
            field Depends | grep -Eq "(^|, )$dependency( |,|$)" || fail "Depends lacks $dependency: $(field Depends)"
        done
    fi

    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {sub("^\\./", "", $6); print $6}' | sort >"$work/files"
    printf '%s\n' "${expected[@]}" | sed -n "s/^$package://p" | sort >"$work/expected"
    diff -u "$work/expected" "$work/files" >&2 \
        || fail "$package: the package's files differ from the expected ones (- expected, + found)"

    if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1; then
        cat "$work/lintian" >&2
        fail "$package: lintian reports errors"
    fi

    dpkg -x "$deb" "$root"
    copyright="$root/usr/share/doc/$package/copyright"
    for text in "License: Expat" "License: FTL" "Portions of this software are copyright"; do
        grep -q "$text" "$copyright" || fail "$package: copyright lacks '$text'"
    done
done

if has usr/bin/quillorc; then
    "$root/usr/bin/quillorc" --version | grep -q "$version" || fail "quillorc --version does not say $version"
    zcat "$root/usr/share/man/man1/quillorc.1.gz" >"$work/quillorc.1"
    grep -q '^\.TH QUILLORC "1"' "$work/quillorc.1" || fail "the man page has no .TH QUILLORC 1 line"
    grep -q -- 'output' "$work/quillorc.1" || fail "the man page does not carry --help's options"
    "$root/usr/bin/quillorc" convert "$font" -o "$work/font.bmf" >"$work/convert.log" 2>&1 \
        || { cat "$work/convert.log" >&2; fail "the installed quillorc could not convert $font"; }
fi

if has usr/include/quillor/bmf_reader.h; then
    cat >"$work/reads_bmf.c" <<'C'
#include <bmf_reader.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv) {
    static unsigned char bytes[1 << 22];
    FILE *file = argc > 1 ? fopen(argv[1], "rb") : NULL;
    if (!file) {
        return 2;
    }
    size_t size = fread(bytes, 1, sizeof bytes, file);
    fclose(file);
    bmf_font font;
    bmf_error error;
    bmf_result result = bmf_parse(&font, bytes, size, &error);
    if (result != BMF_OK) {
        printf("%s\n", bmf_result_text(result));
        return 1;
    }
    printf("A %s\n", bmf_find(&font, 'A') ? "found" : "missing");
    return 0;
}
C
    libdir=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
    export PKG_CONFIG_LIBDIR="$root/usr/lib/$libdir/pkgconfig"
    cflags=$(pkg-config --cflags --libs quillor-reader) || fail "pkg-config does not know quillor-reader"
    includedir=$(realpath -m "$(pkg-config --variable=includedir quillor-reader)")
    [ "$includedir" = "$(realpath "$root/usr/include/quillor")" ] \
        || fail "pkg-config's includedir $includedir is not the unpacked package's"
    # shellcheck disable=SC2086
    cc -std=c99 -Wall -Wextra -Werror -o "$work/reads_bmf" "$work/reads_bmf.c" $cflags || fail "the C program did not build with pkg-config"

    mkdir -p "$work/project"
    cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(reads_bmf C)
find_package(QuillorReader 1 REQUIRED CONFIG)
add_executable(reads_bmf ../reads_bmf.c)
target_link_libraries(reads_bmf PRIVATE Quillor::bmf_reader)
CMAKE
    cmake -S "$work/project" -B "$work/project/build" -DCMAKE_PREFIX_PATH="$root/usr" >"$work/cmake.log" 2>&1 \
        && cmake --build "$work/project/build" >>"$work/cmake.log" 2>&1 \
        || { cat "$work/cmake.log" >&2; fail "the C program did not build with find_package(QuillorReader)"; }

    if has usr/bin/quillorc; then
        for program in "$work/reads_bmf" "$work/project/build/reads_bmf"; do
            [ -x "$program" ] || continue
            [ "$("$program" "$work/font.bmf")" = "A found" ] || fail "$program does not read quillorc's file"
        done
    fi
fi
if has usr/share/quillor/reader/bmf_cfont.c && has usr/bin/quillorc; then
    # The sources as a firmware project takes them, beside a font in C from the installed quillorc.
    sources="$root/usr/share/quillor/reader"
    "$root/usr/bin/quillorc" convert "$font" --format c --name sans --bpp 1 --codes 32-126 \
        -o "$work/sans.c" --header "$work/sans.h" >"$work/c.log" 2>&1 \
        || { cat "$work/c.log" >&2; fail "the installed quillorc could not write C source"; }
    (cd "$work" && cc -std=c99 -pedantic -Wall -Wextra -Werror -I"$sources" -c sans.c "$sources/bmf_cfont.c") \
        || fail "the packaged reader sources did not compile with the C font"
fi
exit $status
