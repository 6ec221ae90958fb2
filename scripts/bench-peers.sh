#!/usr/bin/env bash
# Per-block cost of the plug-in against Debian's VST2 peers, at 48 kHz and blocks of 32, 64 and
# 512 samples: the reverb alone against Dragonfly Plate, the compressor alone against LSP
# Compressor Stereo, the default state against LSP Crossover Stereo. Each pair runs in one host
# process (orvikhost compare), in alternating rounds, so the ratios hold however busy the machine
# is; the absolute times do not.
#   bash scripts/bench-peers.sh                 the plug-in of this tree's build
#   bash scripts/bench-peers.sh PLUGIN.so ...   another build; further arguments go to compare
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"

if [ $# -ge 1 ]; then
    plugin="$1"
    shift
else
    "$root/scripts/build.sh" >/dev/null
    plugin="$build/KWORVIK2_artefacts/Release/VST/KW-ORVIK2.so"
fi
host="${ORVIK_HOST:-$build/tools/orvikhost_artefacts/Release/orvikhost}"

"$root/scripts/ensure-packages.sh" lsp-plugins-vst dragonfly-reverb-vst
plate="$(dpkg -L dragonfly-reverb-vst | grep 'DragonflyPlateReverb-vst\.so$')"
compressor="$(dpkg -L lsp-plugins-vst | grep '/compressor-stereo\.so$')"
crossover="$(dpkg -L lsp-plugins-vst | grep '/crossover-stereo\.so$')"

# Parameter 9 is the low band's first effect type (normalised: type / 22).
reverb=(--set 9=1)
comp=(--set 9=0.8636364)

# No window is opened: a display that does not exist keeps the run off any X server.
export DISPLAY=:99999
echo "== reverb alone against Dragonfly Plate"
"$host" compare "$plugin" --peer "$plate" "${reverb[@]}" "$@"
echo "== compressor alone against LSP Compressor Stereo"
"$host" compare "$plugin" --peer "$compressor" "${comp[@]}" "$@"
echo "== default state against LSP Crossover Stereo"
"$host" compare "$plugin" --peer "$crossover" "$@"
