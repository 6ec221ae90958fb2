#!/usr/bin/env bash
# Runs the fuzz driver of the outside-text roads (tools/fuzz) in the AddressSanitizer build.
#   bash scripts/sanitize.sh asan              # once, to configure and build build-asan/
#   bash scripts/fuzz.sh --cases 3000          # every road; --road chunk|archive|paste|unitpreset|settings
# ORVIK_FUZZ_BUILD=build runs it in the Release build instead. Exit status 1 when a case took
# longer than --limit-ms (1000) or left the plug-in unable to play or save.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_FUZZ_BUILD:-$root/build-asan}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
if [ ! -f "$build/build.ninja" ]; then
    echo "$build is not configured: run bash scripts/sanitize.sh asan first (or set ORVIK_FUZZ_BUILD)" >&2
    exit 2
fi
ninja -C "$build" orvik_fuzz
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The plug-in's reader must never touch an X server.
DISPLAY=:99999 "$build/tools/orvik_fuzz" "$@"
