"""The editor opens and closes repeatedly in a host window (needs an X server, e.g. xvfb-run)."""
import os
import subprocess
import unittest

import orvik


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class EditorTest(unittest.TestCase):
    def test_open_and_close_repeatedly(self):
        result = orvik.run_host("editor", "--seconds", "0.3", "--repeat", "3", timeout=120)
        self.assertEqual(result.stdout.count("editor 1150x670"), 3)

    def test_screenshot_shows_the_painted_editor(self):
        # A home of its own: a window size stored by an earlier run must not change the picture.
        with orvik.Workdir() as work:
            shot = work.path("editor.png")
            env = dict(os.environ, HOME=work.path(""))
            result = subprocess.run([orvik.HOST, "editor", orvik.PLUGIN, "--seconds", "0.2", "--screenshot", shot],
                                    capture_output=True, text=True, timeout=120, env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            width, height, pixel = orvik.read_png(shot)

        self.assertEqual((width, height), (1150, 670))
        self.assertTrue(any(pixel(x, y) != (0, 0, 0) for y in range(0, height, 10) for x in range(0, width, 10)),
                        "the screenshot is black")
        # The window's background: the status strip left of the info icon, and the top bar's gap
        # between the version label and Menu.
        for x, y in ((3, 660), (160 + 132, 12)):
            self.assertTrue(all(abs(c - e) <= 2 for c, e in zip(pixel(x, y), (0x26, 0x26, 0x24))),
                            f"pixel ({x}, {y}) is {pixel(x, y)}")


if __name__ == "__main__":
    unittest.main()
