#!/usr/bin/env bash
# The entry's waits as a host meets them, through the bare VST2 host (tools/barehost):
#   close:  the longest effClose while another host thread is inside a restore of a 2 MB state
#   idle:   the longest effEditIdle while a worker restores state every millisecond, after the
#           window's first paint; and the first paint itself (the longest idle call before)
#   beside: the longest effClose of an instance with its window open while the GUI thread idles
#           another instance's window, and the longest of those idle calls
# Usage: bash scripts/bench-entry.sh [ROUNDS] (default 3). Without DISPLAY it runs under xvfb-run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"
rounds="${1:-3}"

if [ -z "${ORVIK_BENCH_NO_BUILD:-}" ]; then
    ORVIK_BUILD_TARGETS="KWORVIK2_VST barehost" "$root/scripts/build.sh" >/dev/null
fi
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec env ORVIK_BENCH_NO_BUILD=1 xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" bash "$0" "$@"
fi

bare="$build/tools/barehost"
plugin="${ORVIK_PLUGIN:-$build/KWORVIK2_artefacts/Release/VST/KW-ORVIK2.so}"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
    close=$("$bare" close-during-calls "$plugin" --call setchunk --rounds 10 --state-mb 2 |
        sed -n 's/.*close returned after \([0-9.]*\) ms/\1/p' | sort -g | tail -1)
    idle=$("$bare" idle-under-restores "$plugin" --period-ms 1 --seconds 3)
    beside=$("$bare" close-beside-window "$plugin" --rounds 5 | tail -1)
    echo "round $round: longest effClose with a call inside $close ms"
    echo "round $round: $(echo "$idle" | grep '^idle calls')"
    echo "round $round: $(echo "$idle" | grep '^first paint')"
    echo "round $round: $beside"
done
