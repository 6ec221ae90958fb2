#!/usr/bin/env bash
# Measures the audio side's speed and memory at 48 kHz, 512-sample blocks (see the README's table).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"
"$root/scripts/build.sh"
"$build/tools/orvik_bench" --benchmark_min_time=0.5 "$@"
