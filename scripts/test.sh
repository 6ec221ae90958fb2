#!/usr/bin/env bash
# Builds everything and runs every test: unit tests and host-level tests through the built plug-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"

# Editor tests need an X server; give them a virtual one when none is there. -noreset: a server
# resets when its last client leaves and drops any test connecting at that moment, which the
# parallel suite hits now and then.
cd "$build"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure -j "$(nproc)"
else
    ctest --output-on-failure -j "$(nproc)"
fi
