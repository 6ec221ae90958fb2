#!/usr/bin/env bash
# Builds with Debian's clang-22 and a sanitizer, then runs every test under it.
#   bash scripts/sanitize.sh asan    AddressSanitizer + UndefinedBehaviorSanitizer
#   bash scripts/sanitize.sh tsan    ThreadSanitizer
#   bash scripts/sanitize.sh rtsan   RealtimeSanitizer: any allocation, lock or system call inside
#                                    the audio callback (marked nonblocking) is reported and fails
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
mode="${1:-asan}"

case "$mode" in
    asan) sanitize="address,undefined" ;;
    tsan) sanitize="thread" ;;
    rtsan) sanitize="realtime" ;;
    *) echo "unknown mode $mode (asan, tsan, rtsan)"; exit 2 ;;
esac

"$root/scripts/install-deps.sh"
"$root/scripts/ensure-packages.sh" clang-22 libclang-rt-22-dev

build="$root/build-$mode"
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
CC=clang-22 CXX=clang++-22 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVIK_SANITIZE="$sanitize" "${launcher[@]}" >/dev/null
ninja -C "$build"

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tools/tsan-host.supp"
export RTSAN_OPTIONS="halt_on_error=1"
cd "$build"
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" ctest --output-on-failure -j "$(nproc)"
else
    ctest --output-on-failure -j "$(nproc)"
fi
