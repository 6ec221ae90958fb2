#!/usr/bin/env bash
# Measures the audio side's speed and memory at 48 kHz, 512-sample blocks, and the open editor's
# cost (see the README's table).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
# The editor's share needs a window on screen: without an X server, a virtual one.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec xvfb-run -a -s "-noreset" "$build/tools/orvik_bench" --benchmark_min_time=0.5 "$@"
fi
"$build/tools/orvik_bench" --benchmark_min_time=0.5 "$@"
