"""Audio through the plug-in as a host runs it: rates, block sizes, trim, clip, bypass."""
import cmath
import math
import unittest

import orvik

TRIM = 0.98
# An empty effect unit at mix 0.5 passes its input at 0.82 x ((1 - m)^0.7 + m^0.7); each band
# runs five of them and the sum passes the master unit, so the default road is an allpass with
# six times that gain, then the trim.
UNIT_GAIN = 0.82 * 2.0 * 0.5 ** 0.7
ROAD_GAIN_DB = 20.0 * math.log10(TRIM * UNIT_GAIN ** 6)


def magnitude_db(ir, freq, rate):
    step = cmath.exp(-2j * math.pi * freq / rate)
    rot, total = 1.0 + 0j, 0j
    for x in ir:
        total += x * rot
        rot *= step
    return 20.0 * math.log10(abs(total))


class AudioRoadTest(unittest.TestCase):
    def assert_trimmed_copy(self, inp, out, places=6):
        self.assertEqual(len(inp), len(out))
        for i, (x, y) in enumerate(zip(inp, out)):
            if abs(x * TRIM - y) > 1e-6 * max(1.0, abs(x)):
                self.fail(f"sample {i}: {y} != {x} * {TRIM}")

    def test_rates_and_block_sizes(self):
        # After the crossover glide (a fixed number of blocks) and the unit ramps (80 ms), an
        # impulse must come out as a flat allpass at the road's gain, whatever the rate and
        # however the host cuts the blocks.
        cases = [(22050, ["--block", "1"], 1), (44100, ["--block", "64"], 64), (48000, ["--block", "512"], 512),
                 (88200, ["--block", "4096"], 4096), (96000, ["--block", "8192"], 8192),
                 (192000, ["--block-random", "1:1500", "--seed", "9"], 1500)]
        for rate, blocks, largest_block in cases:
            with self.subTest(rate=rate, blocks=blocks), orvik.Workdir() as work:
                settle = math.floor(0.0008 * rate) * largest_block + int(0.2 * rate)
                length = settle + int(0.25 * rate)
                left = [0.0] * length
                left[settle] = 1.0
                out_l, out_r, summary = orvik.render_frames(work, left, list(left), "--rate", str(rate), *blocks)
                self.assertEqual(summary["nonFinite"], 0)
                self.assertEqual(len(out_l), length)
                for out in (out_l, out_r):
                    ir = out[settle:]
                    for freq in (30.0, 100.0, 255.0, 1000.0, 4427.0, 10000.0, 18000.0):
                        if freq < 0.4 * rate:
                            self.assertAlmostEqual(magnitude_db(ir, freq, rate), ROAD_GAIN_DB, delta=0.01,
                                                   msg=f"{freq} Hz")

    def test_clip_at_thirty(self):
        # The dry input under the master bypass is still clipped.
        with orvik.Workdir() as work:
            left = [40.0, -35.0, 10.0, 0.5]
            out_l, out_r, _ = orvik.render_frames(work, left, [-x for x in left], "--block", "4",
                                                  "--set", "Master Bypass=1")
        expected = [30.0, -30.0, 10.0, 0.5]
        for got, want in zip(out_l, expected):
            self.assertAlmostEqual(got, want, places=5)
        for got, want in zip(out_r, expected):
            self.assertAlmostEqual(got, -want, places=5)

        # So is the engine's output: a settled spike far above the ceiling leaves at 30.
        with orvik.Workdir() as work:
            left = [0.0] * 24000 + [1000.0, -1000.0] + [0.0] * 100
            out_l, out_r, _ = orvik.render_frames(work, left, [-x for x in left], "--block", "64")
        for out in (out_l, out_r):
            self.assertLessEqual(max(abs(x) for x in out), 30.0)
            self.assertAlmostEqual(max(abs(x) for x in out), 30.0, places=5)

    def test_master_bypass_gives_the_dry_input(self):
        with orvik.Workdir() as work:
            left = orvik.noise(4000, 1)
            right = orvik.noise(4000, 2)
            out_l, out_r, _ = orvik.render_frames(work, left, right, "--set", "Master Bypass=1")
        self.assertEqual(list(out_l), [float(x) for x in orvik.array.array("f", left)])
        self.assertEqual(list(out_r), [float(x) for x in orvik.array.array("f", right)])

    def test_generated_signals_stay_finite(self):
        for signal in ["demo", "noise", "sine", "impulse", "silence"]:
            with self.subTest(signal=signal):
                result = orvik.run_host("render", "--signal", signal, "--seconds", "1", "--sidechain", "noise", "--json")
                summary = orvik.json.loads(result.stdout)
                self.assertEqual(summary["nonFinite"], 0)
                self.assertEqual(summary["subnormal"], 0)
                if signal == "silence":
                    self.assertEqual(summary["peak"], 0.0)


if __name__ == "__main__":
    unittest.main()
