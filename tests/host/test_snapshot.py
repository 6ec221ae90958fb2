"""Headless pictures of the editor: drawn in-process by the software renderer, with no X server."""
import os
import re
import subprocess
import tempfile
import unittest

SNAP = os.environ.get("ORVIK_SNAP", "orviksnap")
BACKGROUND = "0xff262624"


def snap(*args):
    # A display that cannot exist: without one the framework falls back to ":0", which on a machine
    # running tests side by side is another test's server, there one moment and gone the next.
    env = dict(os.environ, DISPLAY=":65535")
    return subprocess.run([SNAP, *args], capture_output=True, text=True, env=env, timeout=120)


class SnapshotTest(unittest.TestCase):
    def test_editor_is_drawn_at_every_scale_without_an_x_server(self):
        with tempfile.TemporaryDirectory() as tmp:
            for scale, size in (("0.5", "575x335"), ("1", "1150x670"), ("2", "2300x1340")):
                out = os.path.join(tmp, f"editor-{scale}.png")
                result = snap("--out", out, "--scale", scale, "--probe", "0,0")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(f"wrote {out} {size}", result.stdout)
                self.assertIn(f"probe 0,0 {BACKGROUND}", result.stdout)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")

    def test_tree_lists_the_editor_at_its_design_size(self):
        result = snap("--tree")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout.splitlines()[0], r'^"[^"]*" 0,0,1150,670')

    def test_unknown_component_and_unreadable_state_are_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "x.png")
            self.assertEqual(snap("--out", out, "--component", "no such panel").returncode, 1)
            self.assertEqual(snap("--out", out, "--state", os.path.join(tmp, "missing.xml")).returncode, 1)
            self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    unittest.main()
