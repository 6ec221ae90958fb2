#!/usr/bin/env bash
# Builds the plug-in, installs it to ~/.vst/KW-ORVIK2.so and renders a demo through it
# with the project's command-line host (a generated signal: no input files needed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"

"$root/scripts/build.sh"

mkdir -p "$HOME/.vst"
install -m 0755 "$build/KWORVIK2_artefacts/Release/VST/KW-ORVIK2.so" "$HOME/.vst/KW-ORVIK2.so"
install -m 0755 "$build/tools/orvikhost_artefacts/Release/orvikhost" "$build/orvikhost"
echo "Installed $HOME/.vst/KW-ORVIK2.so"

"$build/orvikhost" info "$HOME/.vst/KW-ORVIK2.so" | head -n 12
"$build/orvikhost" render "$HOME/.vst/KW-ORVIK2.so" --signal demo --seconds 4 --out "$root/demo.wav" --timing
echo "Demo written to $root/demo.wav"
