"""Switches and gains that promise a ramp must not click: with a steady sine in, no step of the
output may be much larger than the sine's own steps before and after the change.

Why 4 x: a linear gain ramp over L samples adds at most |g1 - g0| x A / L to a step of a signal
of amplitude A. At 80 Hz and 48 kHz a sine steps by up to s = A x 2 pi 80 / 48000 = A / 95, and
the shortest ramp among these (the unit on/off crossfade, 1 ms = 48 samples) adds at most
A / 48, about 2 s, for a full change; a gain ramp scales s by at most its larger end. So a ramped
change stays below 3 x the larger steady step, and 4 x leaves room for the effects' own
transients. An unramped change jumps by the signal's whole difference, which at a phase where
the sine stands above 4 % of its peak breaks the bound; the changes come at four phases a
quarter period apart, so every switch meets the sine well away from zero in one direction.

Not checked: the band and master bypass, which switch without a ramp by design, and the
equaliser and crossover, whose glides step once per block."""
import unittest

import orvik

RATE = 48000
FREQ = 80.0
BLOCK = "32"
SPACING = 0.5  # seconds between changes: a whole number of periods, plus the phase offset
FIRST = 1.0
CHANGE_WINDOW = 0.3  # the longest ramp here (type change: fade out, swap, fade in) ends within
STEADY_WINDOW = 0.1
BOUND = 4.0

LOW = orvik.strip_row(0)
MID = orvik.strip_row(1)
UNIT1, UNIT2, UNIT3 = (orvik.unit_row(0, u) for u in range(3))
MASTER_UNIT = orvik.unit_row(orvik.MASTER)
HP_LP, OVERDRIVE = 7, 17

# Low unit 1, low unit 3 and the master unit run HP/LP opened wide (20 Hz to the top) with
# gain, fully wet: switching them, or moving unit 3's mix, changes the level (+6 or +12 dB in the
# low band, +6 dB in the master) but hardly the shape, so that the filters add no transients
# of their own.
def wide_gain(unit, gain_knob, mix):
    return [(unit + orvik.FXTYPE, orvik.fxtype_value(HP_LP)), (unit + orvik.KNOB1, 0.0), (unit + orvik.KNOB1 + 1, 1.0),
            (unit + orvik.KNOB1 + 2, gain_knob), (unit + orvik.SLIDER, mix)]


SETUP = wide_gain(UNIT1, 0.5, 1.0) + wide_gain(UNIT3, 1.0, 0.0) + wide_gain(MASTER_UNIT, 0.5, 1.0)

# (what, row, value): each a change the engine promises to ramp, most of them undone by the next.
CHANGES = [
    ("low unit 1 off (1 ms crossfade)", UNIT1 + orvik.ONOFF, 0.0),
    ("low unit 1 on", UNIT1 + orvik.ONOFF, 1.0),
    ("low band mute (2 ms)", LOW + orvik.STRIP_MUTE, 1.0),
    ("low band unmute", LOW + orvik.STRIP_MUTE, 0.0),
    ("mid band solo mutes the low band", MID + orvik.STRIP_SOLO, 1.0),
    ("mid band solo off", MID + orvik.STRIP_SOLO, 0.0),
    ("low band in +16 dB (1.5 ms)", LOW + orvik.STRIP_IN, 1.0),
    ("low band in 0 dB", LOW + orvik.STRIP_IN, 0.5),
    ("low band out -16 dB (1.5 ms)", LOW + orvik.STRIP_OUT, 0.0),
    ("low band out 0 dB", LOW + orvik.STRIP_OUT, 0.5),
    ("low band pan hard left (1.5 ms)", LOW + orvik.STRIP_PAN, 0.0),
    ("low band pan centre", LOW + orvik.STRIP_PAN, 0.5),
    ("master in +8 dB (1.5 ms)", orvik.MASTER_IN, 0.75),
    ("master in 0 dB", orvik.MASTER_IN, 0.5),
    ("master out -16 dB (1.5 ms)", orvik.MASTER_OUT, 0.0),
    ("master out 0 dB", orvik.MASTER_OUT, 0.5),
    ("master pan hard right (1.5 ms)", orvik.MASTER_PAN, 1.0),
    ("master pan centre", orvik.MASTER_PAN, 0.5),
    ("master unit off (1 ms crossfade)", MASTER_UNIT + orvik.ONOFF, 0.0),
    ("master unit on", MASTER_UNIT + orvik.ONOFF, 1.0),
    ("low unit 3 mix dry to wet (80 ms)", UNIT3 + orvik.SLIDER, 1.0),
    ("low unit 3 mix wet to dry", UNIT3 + orvik.SLIDER, 0.0),
    ("low unit 2 type none to Overdrive (50 ms fades)", UNIT2 + orvik.FXTYPE, orvik.fxtype_value(OVERDRIVE)),
    ("low unit 2 type Overdrive to none", UNIT2 + orvik.FXTYPE, 0.0),
]


def change_time(k):
    # A quarter period further on the sine at each change.
    return FIRST + k * SPACING + (k % 4) / (4 * FREQ)


def largest_step(channel, start, end):
    return max(abs(channel[i] - channel[i - 1]) for i in range(start, end))


class RampTest(unittest.TestCase):
    def test_ramped_changes_do_not_click(self):
        events = [(change_time(k), row, value) for k, (_, row, value) in enumerate(CHANGES)]
        seconds = change_time(len(CHANGES)) + SPACING
        with orvik.Workdir() as work:
            out_l, out_r, summary = orvik.render_stereo(
                work, "--signal", "sine", "--freq", str(FREQ), "--seconds", str(seconds), "--rate", str(RATE),
                "--block", BLOCK, "--pace", "2", *orvik.settings(SETUP), *orvik.automation(events))
        orvik.assert_clean_render(self, summary)

        def samples(seconds):
            return round(seconds * RATE)

        for k, (what, _, _) in enumerate(CHANGES):
            at = samples(change_time(k))
            for side, out in (("left", out_l), ("right", out_r)):
                before = largest_step(out, at - samples(STEADY_WINDOW), at)
                during = largest_step(out, at, at + samples(CHANGE_WINDOW))
                after = largest_step(out, at + samples(CHANGE_WINDOW), at + samples(CHANGE_WINDOW + STEADY_WINDOW))
                with self.subTest(change=what, side=side):
                    self.assertGreater(max(before, after), 0.0)
                    self.assertLessEqual(during, BOUND * max(before, after),
                                         f"step {during:.4g}, steady steps {before:.4g} and {after:.4g}")


if __name__ == "__main__":
    unittest.main()
