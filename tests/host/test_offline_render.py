"""Renders faster than real time, as a bounce, an offline export or a batch renderer makes them,
against the same render paced at real time: right after a restore that changes effect types, and
with an effect type automated on the render thread."""
import os
import re
import unittest

import orvik

DEMO_STATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "demo-state.fxb")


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


class OfflineRenderTest(unittest.TestCase):
    def test_a_render_right_after_a_restore_sounds_as_playback_does(self):
        # The demo state changes nine units' types, the master unit's among them: every band
        # goes through it, so a unit left waiting for its node silences the whole output.
        for level in ("offline", "realtime"):
            with self.subTest(level=level):
                difference, zeros, finite, out = render(level, "restore", "--state", DEMO_STATE)
                self.assertEqual(finite, "yes", out)
                self.assertLess(difference, 0.5, out)
                self.assertLess(zeros, 0.001, out)

    def test_a_type_automated_in_an_offline_render_is_heard_as_in_playback(self):
        # Half a second in, the master unit becomes an overdrive: it fades out, and in again with
        # the new node, within the window of the change (about 30 ms of it silent).
        difference, zeros, finite, out = render("offline", "automate")
        self.assertEqual(finite, "yes", out)
        self.assertLess(difference, 0.5, out)
        self.assertLess(zeros, 0.05, out)


if __name__ == "__main__":
    unittest.main()
