"""The limiter's look-ahead is reported to the host as latency, and is the delay it adds."""
import json
import unittest

import orvik


class LatencyTest(unittest.TestCase):
    def render_summary(self, *args):
        return json.loads(orvik.run_host("render", "--signal", "noise", "--json", *args).stdout)

    def test_reported_latency_follows_the_limiter_switch_and_the_rate(self):
        cases = [
            (44100, ["--set", "Master Limit=1"], 44),
            (96000, ["--set", "Master Limit=1"], 96),
            (22050, ["--set", "Master Limit=1"], 22),
            (48000, [], 0),
            # The plug-in looks at the switch every 256 blocks: small blocks see the change in time.
            (48000, ["--block", "64", "--automate", "489=1@0.2"], 48),
            (48000, ["--block", "64", "--set", "Master Limit=1", "--automate", "489=0@0.2"], 0),
        ]
        for rate, extra, latency in cases:
            with self.subTest(rate=rate, extra=extra):
                summary = self.render_summary("--rate", str(rate), "--seconds", "1.5", *extra)
                self.assertEqual(summary["latency"], latency)

    def test_limiter_delays_quiet_audio_by_its_latency(self):
        with orvik.Workdir() as work:
            left = orvik.noise(8000, 4, amplitude=0.05)
            right = orvik.noise(8000, 5, amplitude=0.05)
            off_l, _, _ = orvik.render_frames(work, left, right, "--rate", "44100")
            on_l, _, summary = orvik.render_frames(work, left, right, "--rate", "44100", "--set", "Master Limit=1")
        self.assertEqual(summary["latency"], 44)
        for n in range(2000, 7000):
            self.assertAlmostEqual(on_l[n + 44], off_l[n], places=5)

    def test_bypassed_audio_arrives_with_the_reported_latency(self):
        # The host moves every other track by the reported latency, so bypassed audio must be
        # as late as processed audio: an impulse leaves at the same sample either way.
        rate, at = 44100, 20000
        cases = [("master bypass", ["--set", "Master Bypass=1"]),
                 ("host bypass", ["--host-bypass"]),
                 ("both bypasses", ["--host-bypass", "--set", "Master Bypass=1"])]
        for name, extra in cases:
            with self.subTest(name), orvik.Workdir() as work:
                left = [0.0] * (at + 4000)
                left[at] = 0.5
                out_l, out_r, summary = orvik.render_frames(work, left, list(left), "--rate", str(rate),
                                                            "--block", "256", "--set", "Master Limit=1", *extra)
                self.assertEqual(summary["latency"], 44)
                for out in (out_l, out_r):
                    peak = max(range(len(out)), key=lambda i: abs(out[i]))
                    self.assertEqual(peak, at + 44)
                    self.assertEqual(out[peak], 0.5)
                    self.assertEqual(max(abs(x) for i, x in enumerate(out) if i != peak), 0.0)


if __name__ == "__main__":
    unittest.main()
