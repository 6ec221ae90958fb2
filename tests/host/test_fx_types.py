"""Every effect type in every band and in the master unit, as a host runs it: noise with knob
and switch automation, then silence."""
import random
import unittest

import orvik

RATE = 48000
# The host runs the audio at most this many times faster than real time, so that each type
# change (fade out, build on the message thread, swap, fade in) lands early in its burst.
PACE = "10"
NOISE_SECONDS = 1.2
SILENCE_SECONDS = 4.0
# What counts as silence at the end of a silent stretch: below -100 dBFS over its last 0.5 s.
SILENCE_LEVEL = 1e-5
SILENCE_CHECKED = 0.5

# The knobs that set how long a recirculating type rings on. Near their ends these ring for
# minutes, or for ever by design (a delay's feedback reaches 1.08), so before each silent
# stretch they take random values inside the ranges given here; every other knob and switch
# keeps its random value. Rows: type -> [(knob 1 to 4, lowest, highest)].
SHORT_TIME = (0.0, 0.5)  # a delay time up to about 0.17 s, with Sync off
LOW_FEEDBACK = (0.0, 0.25)
RING_KNOBS = {
    1: [(1, *SHORT_TIME), (3, *LOW_FEEDBACK)],  # Simple Delay: Time, FBK
    2: [(1, *SHORT_TIME), (2, *SHORT_TIME), (3, *LOW_FEEDBACK)],  # PingPong: Ping, Pong, FBK
    3: [(1, *SHORT_TIME), (3, *LOW_FEEDBACK)],  # Reverse Delay: Time, FBK
    # M-Tap Delay: Time, FBK, and Spread, whose low end spaces the taps of the loop widely.
    4: [(1, 0.0, 0.3), (2, 0.5, 1.0), (3, *LOW_FEEDBACK)],
    9: [(3, *LOW_FEEDBACK), (4, 0.0, 0.25)],  # Comb: FB, and Tone, the allpass inside its loop
    22: [(2, 0.0, 0.25)],  # Reverb: Decay
}
# The Sync switch of each time knob above: a synced time follows the tempo instead.
SYNC_SWITCH = {1: [1], 2: [1, 2], 3: [1], 4: [1]}


def rotation(phase):
    """Effect type of each of the sixteen units in a phase: over 22 phases every unit runs
    every type once, so each type runs five times in each band and once in the master unit."""
    return [(slot + phase) % orvik.NUM_FX_TYPES + 1 for slot in range(len(orvik.ALL_UNITS))]


def ring_ranges(*fx_types):
    """Knob -> the range that keeps every one of the given types from ringing on."""
    ranges = {}
    for fx_type in fx_types:
        for knob, lowest, highest in RING_KNOBS.get(fx_type, []):
            low, high = ranges.get(knob, (0.0, 1.0))
            ranges[knob] = (max(low, lowest), min(high, highest))
    return ranges


def knob_and_switch_rows(unit):
    return [unit + orvik.KNOB1 + k for k in range(4)] + [unit + orvik.BUTTON1 + k for k in range(4)] \
        + [unit + orvik.SLIDER]


class EffectTypesTest(unittest.TestCase):
    def test_every_type_in_every_unit_stays_finite_and_falls_silent(self):
        rng = random.Random(22)
        phase_seconds = NOISE_SECONDS + SILENCE_SECONDS
        events = []
        for phase in range(orvik.NUM_FX_TYPES):
            start = phase * phase_seconds
            types = rotation(phase)
            events += [(start, unit + orvik.FXTYPE, orvik.fxtype_value(t)) for unit, t in zip(orvik.ALL_UNITS, types)]
            # Four random knob, switch or mix changes every 25 ms while the noise plays.
            t = start
            while t < start + NOISE_SECONDS:
                for _ in range(4):
                    events.append((t, rng.choice(knob_and_switch_rows(rng.choice(orvik.ALL_UNITS))), rng.random()))
                t += 0.025
            # The previous phase's type too, in case its node is still playing: a swap waits
            # for the message thread, which a busy machine may hold up.
            quiet = start + NOISE_SECONDS
            for unit, fx_type, previous in zip(orvik.ALL_UNITS, types, rotation(phase - 1)):
                for knob, (lowest, highest) in ring_ranges(fx_type, previous).items():
                    events.append((quiet, unit + orvik.KNOB1 + knob - 1, rng.uniform(lowest, highest)))
                for switch in set(SYNC_SWITCH.get(fx_type, []) + SYNC_SWITCH.get(previous, [])):
                    events.append((quiet, unit + orvik.BUTTON1 + switch - 1, 0.0))

        with orvik.Workdir() as work:
            out_l, out_r, summary = orvik.render_stereo(
                work, "--signal", "noise", "--bursts", f"{NOISE_SECONDS}:{SILENCE_SECONDS}",
                "--seconds", str(orvik.NUM_FX_TYPES * phase_seconds), "--rate", str(RATE), "--block", "256",
                "--pace", PACE, *orvik.automation(events), timeout=500)

        orvik.assert_clean_render(self, summary)
        for phase in range(orvik.NUM_FX_TYPES):
            end = round((phase + 1) * phase_seconds * RATE)
            tail = max(max(abs(x) for x in out[end - round(SILENCE_CHECKED * RATE):end]) for out in (out_l, out_r))
            with self.subTest(phase=phase, types=rotation(phase)):
                self.assertLess(tail, SILENCE_LEVEL)

    def test_silence_in_gives_silence_out_for_every_type(self):
        # Without input, no type may make a sound, whatever its knobs, switches and mix do.
        rng = random.Random(5)
        phase_seconds = 0.5
        events = []
        for phase in range(orvik.NUM_FX_TYPES):
            start = phase * phase_seconds
            events += [(start, unit + orvik.FXTYPE, orvik.fxtype_value(t))
                       for unit, t in zip(orvik.ALL_UNITS, rotation(phase))]
            for step in range(10):
                at = start + step * phase_seconds / 10
                events += [(at, rng.choice(knob_and_switch_rows(unit)), rng.random()) for unit in orvik.ALL_UNITS]
        summary = orvik.render_json("render", "--signal", "silence", "--sidechain", "silence",
                                    "--seconds", str(orvik.NUM_FX_TYPES * phase_seconds), "--rate", str(RATE),
                                    "--block", "128", "--pace", PACE, *orvik.automation(events))
        orvik.assert_clean_render(self, summary)
        self.assertEqual(summary["peak"], 0.0)


if __name__ == "__main__":
    unittest.main()
