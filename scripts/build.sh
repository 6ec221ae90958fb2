#!/usr/bin/env bash
# Configures and builds everything into build/ (or $ORVIK_BUILD_DIR); ORVIK_BUILD_TARGETS, when set,
# names the only targets to build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Configure's own report (the compiler checks) stays out of the way; what the project tells the user
# (the framework it uses, a download of Debian 12's packages or the fonts, what went wrong) comes on
# the error stream and shows.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" >/dev/null
# shellcheck disable=SC2086  # a list of target names
ninja -C "$build" ${ORVIK_BUILD_TARGETS:-}
