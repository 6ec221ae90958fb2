#!/usr/bin/env bash
# What an instance costs outside its audio callback, KW-ORVIK2 beside Debian's VST2 builds of
# Dragonfly Plate and LSP Compressor Stereo, measured by the same hosts (orvikhost, and barehost
# for the bare VST2 entry) in the same minutes: the plug-ins take turns in every round, and the
# figures are medians over the rounds.
#   idle:      8 prepared instances, no audio, no window, 5 s of message loop: the process's CPU
#              time and voluntary context switches over the host alone
#   lifecycle: create + prepare, close the editor, delete; the 2nd to 9th instance in one process,
#              through the framework's host and again through the bare VST2 entry (without the
#              host's own wrapper for every parameter); and the delete of the last instance, alone
#              in the process after its window was opened and closed (the usual case in a project)
#   editor:    one instance with a 220 Hz sine in real time, its window open against closed: the
#              process's and the X server's CPU time (KW-ORVIK2 and Dragonfly, which has a window)
#              (the editor measurement alone, in as many rounds: ORVIK_BENCH_ONLY=editor; the
#              lifecycle through the framework's host alone, a few seconds a round, so that many
#              rounds fit into the same minutes: ORVIK_BENCH_ONLY=lifecycle)
# Usage: bash scripts/bench-host.sh [ROUNDS] (default 3). Needs an X server for the editor close
# (without DISPLAY it runs under xvfb-run, beside an XSETTINGS manager as a desktop has one).
# ORVIK_BENCH_BASELINE=PATH.so adds another build of KW-ORVIK2 ("KW-ORVIK2 baseline") to the
# rounds, so that a change is measured against the code before it in the same minutes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"
rounds="${1:-3}"

if [ -z "${ORVIK_BENCH_NO_BUILD:-}" ]; then
    "$root/scripts/build.sh" >/dev/null
fi
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null; then
    exec env ORVIK_BENCH_NO_BUILD=1 ORVIK_BENCH_OWN_X=1 xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" bash "$0" "$@"
fi

"$root/scripts/ensure-packages.sh" lsp-plugins-vst dragonfly-reverb-vst xsettingsd >/dev/null
only="${ORVIK_BENCH_ONLY:-all}"

host="$build/tools/orvikhost_artefacts/Release/orvikhost"
barehost="$build/tools/barehost"
ours="${ORVIK_PLUGIN:-$build/KWORVIK2_artefacts/Release/VST/KW-ORVIK2.so}"
dragonfly="$(dpkg -L dragonfly-reverb-vst | grep 'DragonflyPlateReverb-vst.so$' | head -1)"
lsp="$(dpkg -L lsp-plugins-vst | grep '/compressor-stereo.so$' | head -1)"

# A bare X server has no XSETTINGS manager, which every desktop runs. Without one the framework of
# each plug-in that opens a window forks the host process once to ask gsettings for the theme,
# and from then on every page that any plug-in writes for the first time (deleting an instance
# writes most of its own) costs a copy-on-write fault: the delete times would measure the fork.
if [ -n "${ORVIK_BENCH_OWN_X:-}" ] && command -v xsettingsd >/dev/null; then
    settings="$(mktemp)"
    printf 'Net/ThemeName "Adwaita"\n' >"$settings"
    xsettingsd -c "$settings" >/dev/null 2>&1 &
    settingsManager=$!
    trap 'kill "$settingsManager" 2>/dev/null; rm -f "$settings"' EXIT
    sleep 0.5
fi

# The X server whose drawing the open windows cost.
xserver="$(pgrep -f "Xvfb ${DISPLAY}( |\$)" | head -1 || true)"

plugins=("KW-ORVIK2=$ours")
if [ -n "${ORVIK_BENCH_BASELINE:-}" ]; then
    plugins+=("KW-ORVIK2 baseline=$ORVIK_BENCH_BASELINE")
fi
plugins+=("Dragonfly Plate=$dragonfly")
if [ "$only" != editor ]; then
    plugins+=("LSP Compressor Stereo=$lsp")
fi

python3 - "$host" "$barehost" "$rounds" "${xserver:-0}" "$only" "${plugins[@]}" <<'EOF'
import json, statistics, subprocess, sys

host, barehost, rounds, xserver, only = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
plugins = [arg.split("=", 1) for arg in sys.argv[6:]]

def run(*args, binary=host):
    out = subprocess.run([binary, *args, "--json"], check=True, capture_output=True, text=True).stdout
    return json.loads(out[out.index("{"):])

results = {name: [] for name, _ in plugins}
for r in range(rounds):
    # A different plug-in goes first in each round.
    order = plugins[r % len(plugins):] + plugins[:r % len(plugins)]
    for name, path in order:
        row = {}
        if only == "all":
            row.update(run("idle", path, "--count", "8", "--seconds", "5"))
        if only in ("all", "lifecycle"):
            row.update(run("lifecycle", path, "--count", "9", "--editor"))
        if only == "all":
            bare = run("lifecycle", path, "--count", "9", binary=barehost)
            row.update(bareCreateMs=bare["createMs"], bareDeleteMs=bare["deleteMs"])
        if only in ("all", "editor") and not name.startswith("LSP"):
            audio = run("idle", path, "--count", "1", "--seconds", "4", "--with-audio", "--xserver-pid", xserver)
            window = run("idle", path, "--count", "1", "--seconds", "4", "--with-audio", "--editor", "--xserver-pid", xserver)
            row["editorPercent"] = window["withInstancesPercent"] - audio["withInstancesPercent"]
            row["editorXServerPercent"] = window["withInstancesXServerPercent"] - audio["withInstancesXServerPercent"]
            row["editorAllPercent"] = row["editorPercent"] + row["editorXServerPercent"]
        results[name].append(row)
        print(f"round {r + 1}: {name}: "
              + (f"added {row['addedPercent']:.3f} % of a core, {row['addedWakeUps']:.0f} wake-ups/s; "
                 if "addedPercent" in row else "")
              + (f"create {row['createMs']:.2f} ms, editor close {row['editorCloseMs']:.2f} ms, "
                 f"delete {row['deleteMs']:.2f} ms, last delete {row['lastDeleteMs']:.2f} ms; "
                 if "lastDeleteMs" in row else "")
              + (f"bare entry: create {row['bareCreateMs']:.2f} ms, delete {row['bareDeleteMs']:.2f} ms; "
                 if "bareCreateMs" in row else "")
              + (f"open editor with audio +{row['editorAllPercent']:.2f} % of a core "
                 f"(process {row['editorPercent']:+.2f}, X server {row['editorXServerPercent']:+.2f})"
                 if "editorPercent" in row else ""), flush=True)

def med(name, key):
    values = [row[key] for row in results[name] if key in row]
    return statistics.median(values) if values else float("nan")

keys = [("addedPercent", "idle, 8 instances: added % of a core"),
        ("addedWakeUps", "idle, 8 instances: added wake-ups/s"),
        ("hostAlonePercent", "host alone: % of a core"),
        ("hostAloneWakeUps", "host alone: wake-ups/s"),
        ("createMs", "create + prepare (ms)"),
        ("editorCloseMs", "editor close (ms)"),
        ("deleteMs", "delete (ms)"),
        ("lastDeleteMs", "delete of the last instance (ms)"),
        ("bareCreateMs", "bare entry: create + prepare (ms)"),
        ("bareDeleteMs", "bare entry: delete (ms)"),
        ("editorAllPercent", "open editor with audio: % of a core"),
        ("editorPercent", "  of which the process"),
        ("editorXServerPercent", "  of which the X server")]
names = [name for name, _ in plugins]
print(f"\nmedians of {rounds} rounds")
print(f"{'':42}" + "".join(f"{n:>24}" for n in names))
for key, label in keys:
    if any(key in row for n in names for row in results[n]):
        print(f"{label:42}" + "".join(f"{med(n, key):>24.3f}" for n in names))
spans = {n: [row["editorAllPercent"] for row in results[n] if "editorAllPercent" in row] for n in names}
if any(spans.values()):
    print(f"{'open editor with audio: lowest to highest':42}"
          + "".join(f"{(f'{min(v):+.2f} to {max(v):+.2f}' if v else '-'):>24}" for v in spans.values()))
ours = names[0]
print("\nratios of KW-ORVIK2's medians to each peer's")
for key in ("createMs", "editorCloseMs", "deleteMs", "lastDeleteMs", "bareCreateMs", "editorAllPercent"):
    if not any(key in row for row in results[ours]):
        continue
    print(f"{key:42}" + "".join(f"{med(ours, key) / med(n, key):>24.2f}" for n in names[1:]))
EOF
