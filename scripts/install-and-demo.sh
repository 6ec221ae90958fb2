#!/usr/bin/env bash
# Builds the plug-in, installs it to ~/.vst/KW-ORVIK2.so and renders a demo through it
# with the project's command-line host (a generated signal: no input files needed).
#   --no-build   installs and renders what is built already; the test suite runs the script this
#                way, naming the built files in ORVIK_PLUGIN and ORVIK_HOST and the demo's path
#                in ORVIK_DEMO_OUT
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"

if [ "${1:-}" != "--no-build" ]; then
    "$root/scripts/build.sh"
fi

plugin="${ORVIK_PLUGIN:-$build/KWORVIK2_artefacts/Release/VST/KW-ORVIK2.so}"
host="${ORVIK_HOST:-$build/tools/orvikhost_artefacts/Release/orvikhost}"
demo="${ORVIK_DEMO_OUT:-$root/demo.wav}"

mkdir -p "$HOME/.vst"
install -m 0755 "$plugin" "$HOME/.vst/KW-ORVIK2.so"
echo "Installed $HOME/.vst/KW-ORVIK2.so"

# The report is taken whole before its first lines are shown: piped into head, the host would
# be ended by SIGPIPE once head has its lines, and under pipefail so would this script.
info="$("$host" info "$HOME/.vst/KW-ORVIK2.so")"
sed -n 1,12p <<<"$info"
"$host" render "$HOME/.vst/KW-ORVIK2.so" --signal demo --seconds 4 --out "$demo" --timing
echo "Demo written to $demo"
