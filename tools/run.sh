#!/usr/bin/env bash
# Sets up this machine (Debian 12), builds the Windows program and starts it
# under Wine on your display.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--no-setup" ]; then
    bash tools/setup-debian.sh
fi
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target Quillor
echo "run.sh: the main dialog is not built yet; nothing to start." >&2
exit 1
