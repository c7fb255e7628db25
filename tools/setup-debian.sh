#!/usr/bin/env bash
# Installs what Quillor needs to build and test on a Debian 12 machine.
# Safe to run again: every step checks before it changes anything.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi

apt_updated=0
apt_update() {
    if [ "$apt_updated" -eq 0 ]; then
        $SUDO apt-get update -qq
        apt_updated=1
    fi
}

# Wine's 32-bit half lives in the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
fi

# FreeType for the Windows build comes from Debian's source package.
src_list=/etc/apt/sources.list.d/quillor-deb-src.sources
if [ ! -f "$src_list" ]; then
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$src_list" >/dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee "${src_list%.sources}.list" >/dev/null
        : | $SUDO tee "$src_list" >/dev/null
    fi
    apt_updated=0
fi

packages=(
    build-essential cmake ninja-build pkg-config git xz-utils dpkg-dev
    g++-mingw-w64-i686 mingw-w64-tools
    wine wine32:i386 wine64 xvfb xauth x11-utils
    libfreetype-dev googletest libgtest-dev libbenchmark-dev
    libstb-dev nlohmann-json3-dev
    clang libclang-rt-14-dev
    clang-14 lld-14 llvm-14
    fonts-dejavu-core fonts-wqy-microhei xfonts-base fonts-liberation2
    python3-fonttools python3-jsonschema imagemagick
    help2man lintian
)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
if [ "${#missing[@]}" -gt 0 ]; then
    apt_update
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Make sure the source index knows the FreeType package (the sources file may be new).
if ! apt-cache showsrc freetype 2>/dev/null | grep -q '^Package: freetype'; then
    apt_update
fi
echo "setup: all packages present"
