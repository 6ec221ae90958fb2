"""Renders faster than real time, as a bounce, an offline export or a batch renderer makes them,
against the same render paced at real time (or said offline): right after a restore that changes
effect types, and with effect types automated on the render thread. And renders after a restore
made while the host's transport stopped, against a restore before any audio. Each render is made
once: a fault that shows one run in three fails one run in three."""
import os
import re
import unittest

import orvik

DEMO_STATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "demo-state.fxb")


# How far any window's level may be from playback's: one change, and types changed every half second.
LARGEST_DB = 0.5
LARGEST_TYPES_DB = 1.0
# Before a render not said offline is a second ahead of the clock its blocks may be a burst of
# playback, which waits a millisecond at most for a new node: on a machine that leaves the node
# builder without a core, a unit whose node is late plays its current type again until the node is
# built, and the change comes that much later than in playback (never a longer silence).
FIRST_SECOND_TYPES_DB = 3.0
WINDOW_SECONDS = 0.25  # the bare host's level windows
BLOCK = 512  # the bare host's block size

# The first unit of every band and the master unit, their types changed together.
FOUR_UNITS = "Low Unit1 FxType,Mid Unit1 FxType,High Unit1 FxType,Master FX FxType"
TYPES = "17,6,12,19,10,3,22,13"


def render(level, case, *extra):
    result = orvik.run_barehost("offline-render", "--level", level, "--case", case, "--seconds", "2", *extra,
                                timeout=300)
    out = result.stdout
    found = {
        "difference": re.search(r"largest difference ([\d.]+) dB", out),
        "zeros": re.search(r"zero samples after the first window (\d+) of (\d+)", out),
        "finite": re.search(r"finite (\w+)", out),
    }
    for name, match in found.items():
        if match is None:
            raise AssertionError(f"no {name} in:\n{out}")
    zeros = int(found["zeros"].group(1)) / int(found["zeros"].group(2))
    return float(found["difference"].group(1)), zeros, found["finite"].group(1), out


def types_render(*extra):
    """The demo state, then four units' types changed together every half second from the first
    block on, rendered faster than real time with the process level unknown (as Ardour exports),
    beside the same render said offline: each change where playback whose node builder is in time
    hears it (a paced render beside other suites may itself hear a change late, its builder left
    without a core: no fixed mark)."""
    out = orvik.run_barehost("offline-render", "--case", "automate", "--level", "unknown", "--state", DEMO_STATE,
                             "--param", FOUR_UNITS, "--every", "0.5", "--from-start", "--types", TYPES,
                             "--seconds", "3", "--reference", "offline", *extra, timeout=300).stdout
    found = {
        "full speed": re.search(r"levels full speed:(.*)", out),
        "reference": re.search(r"levels reference:(.*)", out),
        "silence": re.search(r"longest silence (\d+) samples, (\d+) in the reference", out),
        "ahead": re.search(r"a second ahead of the clock at (-?[\d.]+) s", out),
        "first block": re.search(r"first block largest sample difference ([\d.e+-]+)", out),
    }
    for name, match in found.items():
        if match is None or "finite yes" not in out:
            raise AssertionError(f"no {name} in:\n{out}")
    levels = [[float(db) for db in found[which].group(1).split()] for which in ("full speed", "reference")]
    silences = int(found["silence"].group(1)), int(found["silence"].group(2))
    return list(zip(*levels)), silences, float(found["ahead"].group(1)), float(found["first block"].group(1)), out


def difference_and_silence(*args):
    out = orvik.run_barehost("offline-render", *args, timeout=300).stdout
    difference = re.search(r"largest difference ([\d.]+) dB", out)
    silence = re.search(r"longest silence (\d+) samples", out)
    if difference is None or "finite yes" not in out:
        raise AssertionError(out)
    return float(difference.group(1)), int(silence.group(1)) if silence else None, out


class OfflineRenderTest(unittest.TestCase):
    def test_a_render_right_after_a_restore_sounds_as_playback_does(self):
        # The demo state changes nine units' types, the master unit's among them: every band
        # goes through it, so a unit left waiting for its node silences the whole output.
        for level in ("offline", "realtime"):
            with self.subTest(level=level):
                difference, zeros, finite, out = render(level, "restore", "--state", DEMO_STATE)
                self.assertEqual(finite, "yes", out)
                self.assertLess(difference, LARGEST_DB, out)
                self.assertLess(zeros, 0.001, out)

    def test_a_type_automated_in_an_offline_render_is_heard_as_in_playback(self):
        # Half a second in, the master unit becomes an overdrive: it fades out, and in again with
        # the new node, within the window of the change (about 30 ms of it silent).
        difference, zeros, finite, out = render("offline", "automate")
        self.assertEqual(finite, "yes", out)
        self.assertLess(difference, LARGEST_DB, out)
        self.assertLess(zeros, 0.05, out)

    def test_a_restore_before_any_audio_sounds_the_same_in_any_block_size(self):
        # The crossovers, the units' nodes (the compressors' thresholds, the delays' feedback,
        # the reverb's decay) step their glides once per block: from the defaults to the restored
        # values they took seconds of 4096-sample blocks. Nobody heard the defaults.
        difference, _, out = difference_and_silence("--case", "blocks", "--blocks", "32,512,4096", "--seconds", "3",
                                                    "--state", DEMO_STATE)
        self.assertLess(difference, 0.5, out)

    def test_a_restore_while_the_host_calls_no_process_is_applied_whole(self):
        # Played a second, then no process call for 400 ms (a stopped transport in Qtractor), then
        # the host's restore, then a render: as an instance restored before any audio, without the
        # old state fading out or a silent gap before the new one.
        difference, silence, out = difference_and_silence("--case", "stopped-load", "--level", "unknown",
                                                          "--seconds", "1", "--state", DEMO_STATE)
        self.assertLess(difference, 0.5, out)
        self.assertEqual(silence, 0, out)

    def test_a_restore_between_one_block_pulses_of_a_stopped_transport_is_applied_whole(self):
        # Played a second, then one block every 200 ms (a host that goes on calling process now
        # and then while its transport is stopped), restored between two of them, then played:
        # as an instance restored before any audio, with no fade still running and no silent gap.
        difference, silence, out = difference_and_silence("--case", "pulse-load", "--level", "unknown",
                                                          "--seconds", "1", "--pulse-ms", "200", "--state", DEMO_STATE)
        self.assertLess(difference, 0.5, out)
        self.assertEqual(silence, 0, out)

    def test_a_session_exported_from_its_start_begins_as_a_restore_before_any_audio(self):
        # As Qtractor opens a saved session (the chunk, then the switch-on) and exports it with its
        # transport playing from the first block; then again after it played a second, was
        # switched off while stopped and on again. Nothing heard comes before either export's first
        # block: it starts at full level. Switched off and on between heard blocks, it fades in.
        cases = [
            ("opened and exported", [], 0.1),
            ("switched off and on while stopped", ["--played", "1", "--stopped-ms", "400"], 2.0),
        ]
        for name, extra, level_db in cases:
            with self.subTest(name):
                difference, silence, out = difference_and_silence("--case", "session-export", "--level", "unknown",
                                                                  "--seconds", "1", "--state", DEMO_STATE, *extra)
                start = float(re.search(r"first quarter level (-?[\d.]+) dB", out).group(1))
                self.assertLess(abs(start), level_db, out)
                if not extra:
                    first = float(re.search(r"first block largest sample difference ([\d.e+-]+)", out).group(1))
                    self.assertLess(first, 1.0e-3, out)
                self.assertLess(difference, 1.0, out)
                self.assertEqual(silence, 0, out)
        _, _, out = difference_and_silence("--case", "session-export", "--level", "unknown", "--seconds", "1",
                                           "--state", DEMO_STATE, "--played", "1", "--stopped-ms", "0")
        self.assertLess(float(re.search(r"first quarter level (-?[\d.]+) dB", out).group(1)), -3.0, out)

    def test_types_automated_faster_than_real_time_sound_as_paced_when_the_host_does_not_say_offline(self):
        # Ardour answers the process-level question with 0 while it exports: the render's own pace
        # tells that it is not real time, once it is a second ahead of the clock; from there every
        # change is heard where playback hears it. The changes at the first block fade as in
        # playback (a restored type is the only one in at once). Before that second no unit, and no
        # mix through the master unit, is silent longer than in playback. With the window open and
        # the host's GUI thread busy rendering, no idle call runs the plug-in's message thread.
        # A render whose thread slips is not sure again until it has made good what the slip cost
        # (see KwRenderPace): around each slip the first second's rule holds, not the tight bound.
        cases = [("full speed", [], True), ("10 times real time", ["--speed", "10"], True),
                 ("3 times real time with slips", ["--speed", "3", "--slip-ms", "50", "--slip-every", "0.7"], False)]
        if os.environ.get("DISPLAY"):
            cases.append(("full speed, window open", ["--window"], True))
        for name, extra, steady in cases:
            with self.subTest(name):
                windows, (silence, playback_silence), ahead, first_block, out = types_render(*extra)
                self.assertLess(first_block, 1.0e-3, out)
                for w, (fast, paced) in enumerate(windows):
                    known = steady and 0 <= ahead <= w * WINDOW_SECONDS
                    self.assertLess(abs(fast - paced), LARGEST_TYPES_DB if known else FIRST_SECOND_TYPES_DB,
                                    f"window {w}, a second ahead at {ahead} s:\n{out}")
                self.assertLessEqual(silence, playback_silence + BLOCK, out)

if __name__ == "__main__":
    unittest.main()
