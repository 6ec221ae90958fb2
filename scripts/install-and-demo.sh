#!/usr/bin/env bash
# Builds the plug-in, installs it to ~/.vst/KW-ORVIK2.so and renders a demo through it
# with the project's command-line host (a generated signal through the demo state in docs/),
# writing the processed demo and its dry input side by side.
#   --no-build   installs and renders what is built already; the test suite runs the script this
#                way, naming the built files in ORVIK_PLUGIN and ORVIK_HOST and the demo's path
#                in ORVIK_DEMO_OUT
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVIK_BUILD_DIR:-$root/build}"

if [ "${1:-}" != "--no-build" ]; then
    # Only what the demo needs: the test programs are built by the test command.
    ORVIK_BUILD_TARGETS="KWORVIK2_VST orvikhost" "$root/scripts/build.sh"
fi

plugin="${ORVIK_PLUGIN:-$build/KWORVIK2_artefacts/Release/VST/KW-ORVIK2.so}"
host="${ORVIK_HOST:-$build/tools/orvikhost_artefacts/Release/orvikhost}"
demo="${ORVIK_DEMO_OUT:-$root/demo.wav}"
dry="${demo%.wav}-dry.wav"

mkdir -p "$HOME/.vst"
install -m 0755 "$plugin" "$HOME/.vst/KW-ORVIK2.so"
echo "Installed $HOME/.vst/KW-ORVIK2.so"

# The report and the demo need no display. Without DISPLAY the framework would take :0, whoever's
# it is: on a build machine another job's virtual server, whose end mid-render ended the render
# ("X connection to :0.0 broken") in a fresh Debian root beside another suite. An address that
# names no server leaves the framework without one.
if [ -z "${DISPLAY:-}" ]; then
    export DISPLAY=none
fi

# The report is taken whole before its first lines are shown: piped into head, the host would
# be ended by SIGPIPE once head has its lines, and under pipefail so would this script.
info="$("$host" info "$HOME/.vst/KW-ORVIK2.so")"
sed -n 1,12p <<<"$info"
# A state that uses the plug-in, so that the demo lets one hear it; the dry input goes beside it.
# Played in real time, as a DAW plays (a render at full speed sounds the same).
"$host" render "$HOME/.vst/KW-ORVIK2.so" --state-in "$root/docs/demo-state.fxb" --signal demo --seconds 4 --pace 1 \
    --out "$demo" --dry-out "$dry" --timing
echo "Demo written to $demo, its input to $dry"
