#!/usr/bin/env bash
# Whether a change of the audio code left the sound bit-exact: renders the golden scenarios
# (tools/bench/GoldenRender.cpp: default state, each effect type alone, full load) with two
# builds made alike (Release, this machine's compiler) and compares them sample by sample.
#   bash scripts/golden.sh BEFORE           BEFORE against the working tree
#   bash scripts/golden.sh BEFORE AFTER     two commits against each other
# Commits are built in worktrees under build-golden/, with today's renderer and scenarios.
# Renders of one compiler and flags only are comparable, so this is a step to run by hand
# around an audio change, not a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$root/build-golden"
mkdir -p "$work"

launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi

# Builds the renderer of a commit in build-golden/NAME and prints the program's path.
build_commit() {
    local commit tree="$work/$2"
    commit="$(git -C "$root" rev-parse --verify "$1^{commit}")"
    if [ -d "$tree" ]; then
        git -C "$tree" clean -fdq -e /build
        git -C "$tree" checkout -q -f --detach "$commit"
    else
        git -C "$root" worktree add -q --detach "$tree" "$commit"
    fi
    cp "$root/tools/bench/GoldenRender.cpp" "$root/tools/bench/BenchScenarios.h" "$tree/tools/bench/"
    grep -q orvik_golden "$tree/tools/CMakeLists.txt" \
        || sed -n '/^# Golden renders/,/^target_link_libraries(orvik_golden/p' "$root/tools/CMakeLists.txt" >> "$tree/tools/CMakeLists.txt"
    CCACHE_BASEDIR="$tree" cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
    CCACHE_BASEDIR="$tree" ninja -j "${ORVIK_JOBS:-6}" -C "$tree/build" orvik_golden >/dev/null
    echo "$tree/build/tools/orvik_golden"
}

before="$(build_commit "${1:?usage: golden.sh BEFORE [AFTER]}" before-tree)"
if [ $# -ge 2 ]; then
    after="$(build_commit "$2" after-tree)"
else
    "$root/scripts/build.sh" >/dev/null
    after="$root/build/tools/orvik_golden"
fi

rm -rf "$work/before" "$work/after"
"$before" "$work/before" >/dev/null
"$after" "$work/after" >/dev/null

python3 - "$work/before" "$work/after" <<'PY'
import array, math, os, sys
before, after = sys.argv[1:3]
exact = 0
for name in sorted(os.listdir(before)):
    a, b = array.array("f"), array.array("f")
    with open(os.path.join(before, name), "rb") as f:
        a.frombytes(f.read())
    with open(os.path.join(after, name), "rb") as f:
        b.frombytes(f.read())
    if a.tobytes() == b.tobytes():
        exact += 1
        print(f"{name[:-4]:10s} bit-exact")
        continue
    if len(a) != len(b):
        print(f"{name[:-4]:10s} DIFFERENT LENGTH")
        continue
    diffs = [x - y for x, y in zip(a, b)]
    first = next(i for i, d in enumerate(diffs) if d != 0.0)
    peak = max(abs(d) for d in diffs)
    rms_d = math.sqrt(sum(d * d for d in diffs) / len(diffs))
    rms_s = math.sqrt(sum(x * x for x in a) / len(a)) or 1.0
    db = lambda v: 20 * math.log10(v) if v > 0 else float("-inf")
    print(f"{name[:-4]:10s} differs from frame {first // 2}: peak {peak:.3g} ({db(peak):.1f} dBFS), "
          f"difference RMS {db(rms_d / rms_s):.1f} dB below the signal")
print(f"{exact} of {len(os.listdir(before))} renders bit-exact")
PY
