"""The editor opens and closes repeatedly in a host window (needs an X server, e.g. xvfb-run)."""
import os
import subprocess
import unittest

import orvik

# A sanitizer build paints a whole window in many more idle calls; under a loaded suite its first
# paint was not done 0.2 s after the window opened.
SLOWER = 10.0 if orvik.SANITIZED else 1.0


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
            result = subprocess.run([orvik.HOST, "editor", orvik.PLUGIN, "--seconds", str(0.2 * SLOWER), "--screenshot", shot],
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


    def screenshot(self, *args, seconds=0.6):
        with orvik.Workdir() as work:
            shot = work.path("editor.png")
            env = dict(os.environ, HOME=work.path(""))
            result = subprocess.run([orvik.HOST, "editor", orvik.PLUGIN, "--seconds", str(seconds * SLOWER), *args,
                                     "--screenshot", shot],
                                    capture_output=True, text=True, timeout=120, env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            return orvik.read_png(shot)[2]

    @staticmethod
    def is_colour(pixel, x, y, expected):
        want = ((expected >> 16) & 255, (expected >> 8) & 255, expected & 255)
        return all(abs(c - e) <= 2 for c, e in zip(pixel(x, y), want))

    def assert_colour(self, pixel, x, y, expected):
        self.assertTrue(self.is_colour(pixel, x, y, expected), f"pixel ({x}, {y}) is {pixel(x, y)}, not {expected:06X}")

    def test_hosted_editor_shows_its_areas_and_moving_meters(self):
        quiet = self.screenshot()
        # Meters take peaks from the moment the window opens, analysed on a background thread:
        # on a busy machine the first lit segment may come later than 0.6 s, so look again for
        # longer before calling the meters dead.
        for seconds in (0.6, 1.5, 4.0):
            playing = self.screenshot("--with-audio", seconds=seconds)
            if self.is_colour(playing, 1110, 95, 0x00A968):
                break
        # Flat fills at known places of the default editor: the window, a band strip's title row,
        # the empty well under a band's units, the crossover strip and the L1 source button.
        for x, y, colour in ((3, 660, 0x262624), (120, 40, 0x4B4B48), (150, 500, 0x1A1A19), (600, 630, 0x424241),
                             (915, 401, 0x005F62)):
            self.assert_colour(quiet, x, y, colour)
        # The master meters' lowest segments: unlit while silent, green while audio plays.
        self.assert_colour(quiet, 1110, 95, 0x423F3F)
        self.assert_colour(playing, 1110, 95, 0x00A968)


if __name__ == "__main__":
    unittest.main()
