#!/usr/bin/env bash
# Sets up this machine (Debian 12), builds every configuration and runs all
# tests in one ctest run: native, native under ASan/UBSan, the fuzz targets'
# short runs, and the Windows tests under Wine.
#
#   tools/test.sh            everything
#   tools/test.sh --no-setup skip the package check (it needs root or sudo)
#   QUILLOR_TEST_JOBS=N      build and test with N jobs (default: every core)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ "${1:-}" != "--no-setup" ]; then
    bash tools/setup-debian.sh
fi

presets=(windows native native-asan fuzz)
jobs=${QUILLOR_TEST_JOBS:-$(nproc)}
for preset in "${presets[@]}"; do
    echo "== configure and build: $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
done

# One ctest run over all build trees, so that its summary covers every test.
{
    echo "# Made by tools/test.sh: runs the tests of every build tree."
    for preset in "${presets[@]}"; do
        echo "subdirs(\"$root/build/$preset\")"
    done
} >build/CTestTestfile.cmake

# The tests' fixtures stop their prefixes; this is for a run that was cut short.
# (wine-user, tools/run.sh's prefix, is the user's and is left alone.)
stop_wine() {
    local state
    for state in "$root"/build/windows/{wine,wine-list,wine-zip,wine-app-*}/; do
        if [ -d "$state/prefix" ]; then
            bash "$root/tools/wine-run.sh" --state "$state" --stop || true
        fi
    done
}
trap stop_wine EXIT

cd build
ctest --output-on-failure -j "$jobs" --timeout 600
