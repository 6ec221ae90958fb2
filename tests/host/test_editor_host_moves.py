"""What the host does to the open window: resizing it to its own area, hiding and showing it again.
The window follows, but a size the host chose is never kept for the next window, and the status
line does not keep a tip from before. Also the modulation level bars in the running window."""
import os
import re
import unittest

import orvik
from test_editor_close import write_settings
from test_editor_window import keep_picture

SAVE = "757,13"
LFO1_OFFSET, MACRO1 = 539, 600
# The level bars' row over the modulation sources: ten cells from x 905, about 23 pixels apiece.
BAR_ROW, FIRST_BAR_X, BAR_PITCH = 371, 905, 22.9
# The status line: from the info icon's right to 0.7 of the width, in the bottom strip.
STATUS_LINE = (30, 653, 835, 665)
OUTSIDE_THE_WINDOW = "1400,900"
# The empty well below the low band's units: no control, no tip.
NO_TIP = "140,520"
# The framework's corner resizer: the window's bottom right 18 x 18 pixels.
CORNER_RESIZER = "1142,662"


def stored_size(home):
    with open(os.path.join(home, ".config/KW-Plugins/KW-ORVIK2.ini")) as f:
        text = f.read()
    return {name: re.search(f'name="{name}" val="([^"]*)"', text).group(1)
            for name in ("window_width", "window_height", "window_scalefactor")}


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class HostMovesTest(unittest.TestCase):
    def run_window(self, work, script, *extra, settings=None):
        home = work.path("home")
        os.makedirs(home, exist_ok=True)
        write_settings(home, settings or {})
        shot = work.path("window.png")
        result = orvik.run_host("editor", "--seconds", "1", "--screenshot", shot, "--input", script, *extra,
                                timeout=180, check=False, env=dict(os.environ, HOME=home))
        self.assertEqual(result.returncode, 0, result.stderr)
        return home, shot

    def test_level_bars_move_while_lfo_one_rests_at_zero(self):
        with orvik.Workdir() as work:
            _, shot = self.run_window(work, "wait 1500", "--with-audio", "--set", f"{LFO1_OFFSET}=0",
                                      "--set", f"{MACRO1}=0.5")
            keep_picture(shot, "hosted-level-bars-lfo1-at-zero")
            _, _, pixel = orvik.read_png(shot)

        def lit(bar):
            start = FIRST_BAR_X + round(bar * BAR_PITCH)
            return sum(1 for x in range(start, start + 22) if max(pixel(x, BAR_ROW)) > 0x90)

        self.assertEqual(lit(0), 0, "LFO 1 rests at 0")
        # Macro 1 at half: about half of its cell.
        self.assertAlmostEqual(lit(6), 11, delta=2)

    def test_a_host_resize_is_never_stored(self):
        for corner in ("1", "0"):
            with self.subTest(corner_resizer=corner), orvik.Workdir() as work:
                home, shot = self.run_window(
                    work, "wait 500; hostsize 1160,676; wait 1000; hostsize 1000,583; wait 1000",
                    settings={"window_width": "1150", "window_height": "670", "window_scalefactor": "1.0",
                              "resize_rightcorner": corner})
                keep_picture(shot, f"hosted-host-resize-corner{corner}")
                self.assertEqual(stored_size(home),
                                 {"window_width": "1150", "window_height": "670", "window_scalefactor": "1.0"})

    def test_the_corner_resizer_stops_at_the_resize_menus_smallest_size(self):
        # Dragged far up and left: the window stops at "50%", the Resize menu's first step, where
        # the unit names, the top bar and the band titles can still be read.
        with orvik.Workdir() as work:
            home, shot = self.run_window(work, f"wait 500; drag {CORNER_RESIZER}>60,40; wait 1500",
                                         settings={"window_width": "1150", "window_height": "670",
                                                   "window_scalefactor": "1.0", "resize_rightcorner": "1"})
            keep_picture(shot, "hosted-corner-resizer-smallest")
            width, height, _ = orvik.read_png(shot)
            self.assertEqual((width, height), (575, 335))
            self.assertEqual(stored_size(home),
                             {"window_width": "575", "window_height": "335", "window_scalefactor": "0.5"})

    def test_status_line_follows_the_pointer(self):
        # The line follows the window's mouse events: over a control its tip, over a part of the
        # window without one or off the window nothing, and the tip again once back.
        cases = (
            ("resting on Save", f"move {SAVE}; wait 800", True),
            ("on to a place without a tip", f"move {SAVE}; wait 300; move {NO_TIP}; wait 800", False),
            ("off the window", f"move {SAVE}; wait 300; move {OUTSIDE_THE_WINDOW}; wait 800", False),
            ("back on Save", f"move {SAVE}; wait 300; move {OUTSIDE_THE_WINDOW}; wait 300; move {SAVE}; wait 800",
             True),
        )
        for name, script, shows in cases:
            with self.subTest(name), orvik.Workdir() as work:
                _, shot = self.run_window(work, script)
                keep_picture(shot, "hosted-status-line-" + name.replace(" ", "-"))
                _, _, pixel = orvik.read_png(shot)
                left, top, right, bottom = STATUS_LINE
                text = [(x, y) for y in range(top, bottom) for x in range(left, right) if max(pixel(x, y)) > 0x60]
                self.assertEqual(bool(text), shows, f"{name}: {len(text)} lit pixels on the status line")

    def test_status_line_is_empty_when_the_window_is_shown_again(self):
        # Held: the X server answers no question while the window goes and comes back, as when
        # another client holds it, so an answer to where the pointer is may come late.
        for name, away in (("shown", f"hide; move {OUTSIDE_THE_WINDOW}; wait 300; show"),
                           ("shown while the server is held", f"reshow {OUTSIDE_THE_WINDOW} held 600")):
            with self.subTest(name), orvik.Workdir() as work:
                _, shot = self.run_window(work, f"move {SAVE}; wait 600; {away}; wait 800")
                keep_picture(shot, "hosted-status-line-after-" + name.replace(" ", "-"))
                _, _, pixel = orvik.read_png(shot)
                left, top, right, bottom = STATUS_LINE
                text = [(x, y) for y in range(top, bottom) for x in range(left, right) if max(pixel(x, y)) > 0x60]
                self.assertEqual(len(text), 0, f"{name}: the status line still shows a tip")
