"""Audio through the plug-in as a host runs it: rates, block sizes, trim, clip, bypass."""
import math
import unittest

import orvik

TRIM = 0.98


class AudioRoadTest(unittest.TestCase):
    def assert_trimmed_copy(self, inp, out, places=6):
        self.assertEqual(len(inp), len(out))
        for i, (x, y) in enumerate(zip(inp, out)):
            if abs(x * TRIM - y) > 1e-6 * max(1.0, abs(x)):
                self.fail(f"sample {i}: {y} != {x} * {TRIM}")

    def test_rates_and_block_sizes(self):
        cases = [(22050, ["--block", "1"]), (44100, ["--block", "64"]), (48000, ["--block", "512"]),
                 (88200, ["--block", "4096"]), (96000, ["--block", "8192"]),
                 (192000, ["--block-random", "1:1500", "--seed", "9"])]
        for rate, blocks in cases:
            with self.subTest(rate=rate, blocks=blocks), orvik.Workdir() as work:
                left = orvik.noise(6000, rate)
                right = orvik.noise(6000, rate + 1)
                out_l, out_r, summary = orvik.render_frames(work, left, right, "--rate", str(rate), *blocks)
                self.assertEqual(summary["nonFinite"], 0)
                self.assert_trimmed_copy(left, out_l)
                self.assert_trimmed_copy(right, out_r)

    def test_clip_at_thirty(self):
        with orvik.Workdir() as work:
            left = [40.0, -35.0, 10.0, 0.5]
            out_l, out_r, _ = orvik.render_frames(work, left, [-x for x in left], "--block", "4")
        expected = [30.0, -30.0, 9.8, 0.49]
        for got, want in zip(out_l, expected):
            self.assertAlmostEqual(got, want, places=5)
        for got, want in zip(out_r, expected):
            self.assertAlmostEqual(got, -want, places=5)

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
