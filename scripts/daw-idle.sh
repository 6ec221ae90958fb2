#!/bin/bash
# The editor's idle calls as a DAW makes them: Ardour 7 (Debian's `ardour`) under Xvfb with openbox
# and its Dummy backend, eight tracks each with one instance of a plug-in on a sine from the
# backend's inputs, the transport rolling and all eight plug-in windows open, each window's calls
# logged by the forwarding plug-in tools/vst2log. Ardour makes every plug-in window's calls on one
# thread of its own and idles the open windows in turn.
#
#   bash scripts/daw-idle.sh [PLUGIN.so ...]
#
# Without arguments: this build's KW-ORVIK2 and Debian's Dragonfly Plate (dragonfly-reverb-vst).
# For each plug-in, in its own Ardour home: SECONDS (default 15) rolling, then as long again with
# the windows raised one after another every half second, as a user clicks through them. Prints
# the tally of each (tools/vst2log/idle_report.py) and leaves the logs and screenshots in
# ORVIK_DAW_OUT (default build/daw-idle/); ORVIK_DAW_SCREENSHOTS=1 adds a phase of whole-screen
# screenshots, each holding the X server. Not part of the test suite: it needs Ardour, xdotool,
# x11-apps and imagemagick (Debian packages), about a minute a plug-in.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${ORVIK_BUILD_DIR:-$ROOT/build}"
OUT="${ORVIK_DAW_OUT:-$BUILD/daw-idle}"
SECONDS_EACH="${ORVIK_DAW_SECONDS:-15}"
LOGGER="$BUILD/tools/vst2log.so"

for tool in ardour ardour7-lua xvfb-run openbox xdotool import; do
    command -v "$tool" >/dev/null || { echo "daw-idle: $tool is missing (apt-get install ardour xvfb openbox xdotool x11-apps imagemagick)" >&2; exit 1; }
done
[ -f "$LOGGER" ] || { echo "daw-idle: no $LOGGER (ninja -C $BUILD vst2log)" >&2; exit 1; }

if [ $# -eq 0 ]; then
    set -- "$BUILD/KWORVIK2_artefacts/Release/VST/KW-ORVIK2.so" /usr/lib/lxvst/DragonflyPlateReverb-vst.so
fi
mkdir -p "$OUT"

# An Ardour home of its own: no first-run dialogs, the Dummy backend shown and started with the
# session, its inputs playing sines, the logging copy of the plug-in its only VST2 folder.
make_home() {
    local home="$1" lxvst="$2"
    mkdir -p "$home/.config/ardour7"
    touch "$home/.config/ardour7/.a7"
    cat > "$home/.config/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="discover-plugins-on-start" value="1"/>
    <Option name="plugin-path-lxvst" value="$lxvst"/>
    <Option name="plugin-path-vst3" value=""/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Sine Wave" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
}

# The first window whose name matches, looked for every 0.2 s at most TRIES times; empty if none came.
await_window() {
    local pattern="$1" tries="$2" w=""
    for _ in $(seq "$tries"); do
        w=$(xdotool search --name "$pattern" 2>/dev/null | head -1 || true)
        [ -n "$w" ] && break
        sleep 0.2
    done
    echo "$w"
}

# Runs inside xvfb-run: openbox, Ardour on the session, the mixer, the eight windows, the transport.
run_gui() {
    local work="$1" seconds="$2"
    local log="$VST2LOG_FILE"
    openbox --sm-disable &
    local wm=$!
    ardour -n -a "$work/session/daw-idle.ardour" > "$work/ardour.out" 2>&1 &
    local daw=$!
    local main
    main=$(await_window "^daw-idle - Ardour" 600)
    [ -n "$main" ] || { echo "daw-idle: Ardour's window did not come" >&2; import -window root "$work/no-window.png"; kill "$daw" "$wm"; return 1; }
    sleep 3
    # Positions inside Ardour's main window at the size it first had here (1348 x 713): the Mix
    # button, Play, and the first strip's plug-in in the mixer, the strips 110 pixels apart.
    xdotool windowsize "$main" 1348 713
    sleep 2
    eval "$(xdotool getwindowgeometry --shell "$main")"
    local mx=$X my=$Y
    xdotool mousemove $((mx + 1324)) $((my + 52)) click 1
    sleep 3
    for i in 1 2 3 4 5 6 7 8; do
        xdotool mousemove $((mx + 329 + (i - 1) * 110)) $((my + 195)) click --repeat 2 --delay 80 1
        local w
        w=$(await_window "^Tone $i: " 100)
        [ -n "$w" ] || { echo "daw-idle: window $i did not open" >&2; import -window root "$work/window-$i.png"; break; }
        sleep 1
        # Below the strips' plug-in row, overlapping one another as eight windows on one screen do.
        xdotool windowmove "$w" $(((i - 1) * 90)) $((490 + (i - 1) * 8))
        sleep 0.5
    done
    sleep 2
    echo "MARK rolling" >> "$log"
    xdotool mousemove $((mx + 155)) $((my + 23)) click 1
    sleep "$seconds"
    echo "MARK raising" >> "$log"
    local rounds=$((seconds * 2))
    for r in $(seq "$rounds"); do
        local i=$(((r - 1) % 8 + 1))
        xdotool search --name "^Tone $i: " windowraise 2>/dev/null || true
        sleep 0.5
    done
    # With ORVIK_DAW_SCREENSHOTS=1, as long again with the windows still raised in turn while
    # screenshots of the whole screen follow one another: each holds the X server (XGrabServer)
    # for a few hundred ms, and no idle call should wait for it.
    if [ "${ORVIK_DAW_SCREENSHOTS:-0}" = 1 ]; then
        echo "MARK screenshots, each holding the server" >> "$log"
        local until=$((SECONDS + seconds)) shot=0
        ( while [ $SECONDS -lt $until ]; do import -window root "$work/shot-$((shot++ % 2)).png"; done ) &
        local shooter=$!
        for r in $(seq "$rounds"); do
            local i=$(((r - 1) % 8 + 1))
            xdotool search --name "^Tone $i: " windowraise 2>/dev/null || true
            sleep 0.5
        done
        wait "$shooter" || true
    fi
    # A screenshot holds the X server: the calls that wait on it are not the plug-in's.
    echo "MARK screenshot" >> "$log"
    import -window root "$work/windows.png"
    kill "$daw"
    wait "$daw" || true
    kill "$wm" || true
}

if [ "${1:-}" = "--inside-x-server" ]; then
    run_gui "$2" "$3"
    exit
fi

for plugin in "$@"; do
    name=$(basename "$plugin" .so)
    work="$OUT/$name"
    rm -rf "$work"
    mkdir -p "$work/lxvst"
    cp "$LOGGER" "$work/lxvst/$name-logged.so"
    echo "$plugin" > "$work/lxvst/$name-logged.so.target"
    # Ardour takes an index written in the second the library was copied for an old one.
    touch -d "-1 minute" "$work/lxvst/$name-logged.so"
    make_home "$work/home" "$work/lxvst"
    export HOME="$work/home" VST2LOG_FILE="$work/calls.log" LXVST_PATH="$work/lxvst"
    # Ardour's scanner indexes the plug-in; the name it found is the one the session asks for.
    LD_LIBRARY_PATH=/usr/lib/ardour7 DISPLAY=:987 /usr/lib/ardour7/ardour-vst-scanner -f "$work/lxvst/$name-logged.so" \
        > "$work/scan.out" 2>&1 || true
    effect=$(sed -n "s/.*Found Plugin: '....' \(.*\)$/\1/p" "$work/scan.out" | head -1)
    [ -n "$effect" ] || { cat "$work/scan.out" >&2; echo "daw-idle: Ardour's scanner found no plug-in in $plugin" >&2; exit 1; }
    mkdir -p "$HOME/.config/ardour7/plugin_metadata"
    cat > "$HOME/.config/ardour7/plugin_metadata/scan_log" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<PluginScanLog version="1">
  <PluginScanLogEntry type="LXVST" path="$work/lxvst/$name-logged.so" scan-log="" scan-result="0"/>
</PluginScanLog>
EOF
    cat > "$work/create.lua" <<EOF
AudioEngine:set_backend("None (Dummy)", "", "")
AudioEngine:set_device_name("Sine Wave")
local s = create_session("$work/session", "daw-idle", 48000)
assert(s, "cannot create the session")
for i = 1, 8 do
  local tl = Session:new_audio_track(1, 2, nil, 1, "Tone " .. i, -1, ARDOUR.TrackMode.Normal, true)
  for t in tl:iter() do
    local p = ARDOUR.LuaAPI.new_plugin(Session, "$effect", ARDOUR.PluginType.LXVST, "")
    assert(not p:isnil(), "no plug-in $effect")
    t:add_processor_by_index(p, 0, nil, true)
    t:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  end
end
Session:save_state("", false, false, false, false, false)
EOF
    DISPLAY=:987 ardour7-lua "$work/create.lua" > "$work/create.out" 2>&1 || true
    if grep -q "^Error" "$work/create.out" || [ ! -f "$work/session/daw-idle.ardour" ]; then
        grep -v WARNING "$work/create.out" >&2
        echo "daw-idle: no session" >&2
        exit 1
    fi
    : > "$VST2LOG_FILE"
    xvfb-run -a -s "-screen 0 1920x1200x24" bash "$ROOT/scripts/daw-idle.sh" --inside-x-server "$work" "$SECONDS_EACH"
    echo "== $effect ($plugin)"
    python3 "$ROOT/tools/vst2log/idle_report.py" "$VST2LOG_FILE"
    echo "screenshot: $work/windows.png"
done
