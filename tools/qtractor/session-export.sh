#!/usr/bin/env bash
# Qtractor opening a saved session that holds the plug-in with a state, and exporting it from its
# start, as a user does: jackd's dummy backend, Qtractor on an X server of its own (its sequencer
# calls answered by SeqStub.c where the kernel has none), the export made through its Track menu.
# The plug-in is loaded through vst2log, whose log shows what Qtractor sent with the first blocks
# (the transport, the input) and what the plug-in gave back, beside the exported file.
#   bash tools/qtractor/session-export.sh PLUGIN.so STATE.fxb INPUT.wav OUT_DIR
# OUT_DIR gets session.qtr, export.wav (32-bit float) and vst2log.txt. Needs build/tools/vst2log.so.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
plugin="$(realpath "$1")" state="$(realpath "$2")" input="$(realpath "$3")" out="$(mkdir -p "$4" && realpath "$4")"
"$root/scripts/ensure-packages.sh" qtractor jackd2 xdotool xvfb libasound2-dev

work="$(mktemp -d)"
pids=()
# Qtractor first, then its X server and jackd.
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; --i)); do kill "${pids[i]}" 2>/dev/null || true; sleep 1; done
    rm -rf "$work"
}
trap cleanup EXIT

cc -shared -fPIC -O1 -o "$work/seqstub.so" "$root/tools/qtractor/SeqStub.c"
cp "$root/build/tools/vst2log.so" "$work/vst2log.so"
echo "$plugin" > "$work/vst2log.so.target"

server="orvik-qtractor-$$"
jackd -r -n "$server" -d dummy -r 48000 -p 512 > "$work/jackd.log" 2>&1 & pids+=($!)
display=":$((90 + $$ % 100))"
Xvfb "$display" -screen 0 1600x1000x24 -noreset > "$work/xvfb.log" 2>&1 & pids+=($!)
sleep 2
export DISPLAY="$display"

# The session: one audio track playing INPUT from the start through the plug-in with STATE
# (Qtractor keeps a plug-in's chunk as qCompress'ed base64).
python3 - "$state" "$input" "$work/vst2log.so" "$out" <<'PY'
import base64, struct, sys, wave, zlib
state, wav, plugin, out = sys.argv[1:]
data = open(state, 'rb').read()
chunk = data[160:160 + struct.unpack('>I', data[156:160])[0]]
config = base64.b64encode(struct.pack('>I', len(chunk)) + zlib.compress(chunk)).decode()
with wave.open(wav) as w:
    rate, frames = w.getframerate(), w.getnframes()
open(f'{out}/session.qtr', 'w').write(f'''<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="session">
 <properties><directory>{out}</directory><sample-rate>{rate}</sample-rate><tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat><beats-per-bar>4</beats-per-bar><beat-divisor>2</beat-divisor></properties>
 <devices><audio-engine><audio-bus name="Master" mode="duplex"><monitor>false</monitor><channels>2</channels>
  <auto-connect>false</auto-connect></audio-bus></audio-engine></devices>
 <tracks><track name="Audio" type="audio">
  <properties><input-bus>Master</input-bus><output-bus>Master</output-bus></properties>
  <state><mute>false</mute><solo>false</solo><record>false</record><monitor>false</monitor><gain>1</gain><panning>0</panning></state>
  <clips><clip name="input"><properties><name>input</name><start>0</start><offset>0</offset><length>{frames}</length>
   <gain>1</gain><panning>0</panning><mute>false</mute></properties><audio-clip><filename>{wav}</filename></audio-clip></clip></clips>
  <plugins><plugin type="VST"><filename>{plugin}</filename><index>0</index><label>plug-in</label><activated>true</activated>
   <configs><config key="chunk">{config}</config></configs><params/></plugin></plugins>
 </track></tracks>
</session>
''')
PY

mkdir -p "$work/home/.config/rncbc.org"
printf '[AutoSave]\nEnabled=false\n[Default]\nSessionBackup=false\n' > "$work/home/.config/rncbc.org/Qtractor.conf"
rm -f "$out/export.wav" "$out/vst2log.txt"
HOME="$work/home" QT_X11_NO_MITSHM=1 JACK_DEFAULT_SERVER="$server" LD_PRELOAD="$work/seqstub.so" \
    VST2LOG_FILE="$out/vst2log.txt" VST2LOG_BLOCKS=4 qtractor "$out/session.qtr" > "$work/qtractor.log" 2>&1 & pids+=($!)
sleep 10

# Track > Export Tracks > Audio: the file, the Master bus, 32-bit float, OK.
xdotool mousemove 600 500 click 1; sleep 0.3
xdotool key alt+t; sleep 0.5; xdotool key x; sleep 0.5; xdotool key a; sleep 1.5
dialog="$(xdotool search --name "Export Audio Tracks" | tail -1)"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + 200)) $((Y + 37)) click 1; sleep 0.2
xdotool key ctrl+a; xdotool type --delay 5 "$out/export.wav"; sleep 0.3
xdotool mousemove $((X + 265)) $((Y + 147)) click 1; sleep 0.3
xdotool mousemove $((X + 175)) $((Y + 93)) click 1; sleep 0.6
xdotool key Down Down Down Return; sleep 0.4
xdotool mousemove $((X + 297)) $((Y + 345)) click 1
for _ in $(seq 1 120); do
    sleep 0.5
    xdotool search --name "Export Audio Tracks" > /dev/null 2>&1 || break
done
[ -s "$out/export.wav" ] || { echo "no export (see $work/qtractor.log)"; exit 1; }
grep " block " "$out/vst2log.txt" || true
