"""A real pointer at the hosted editor, through the X server's XTest extension."""
import contextlib
import os
import unittest

import orvik
from test_editor_window import keep_picture


def run_input(script, seconds="0.3"):
    return orvik.run_host("editor", "--seconds", seconds, "--input", script, timeout=120, check=False)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class EditorInputTest(unittest.TestCase):
    def test_script_reports_every_parameter_after_the_pointer_moved(self):
        result = run_input("move 5,5; click 1,1; wait 20; params")
        self.assertEqual(result.returncode, 0, result.stderr)
        params = [line for line in result.stdout.splitlines() if line.startswith("param ")]
        self.assertEqual(len(params), orvik.NUM_PARAMS)

    def test_unreadable_steps_are_refused(self):
        for script in ("jump 1,2", "click 1", "drag 1,2>3", "wait x", "until 1", "until x>1", "until 99999=1"):
            with self.subTest(script=script):
                self.assertNotEqual(run_input(script, "0.1").returncode, 0)


if __name__ == "__main__":
    unittest.main()


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class HostedEditorGesturesTest(unittest.TestCase):
    """Places in the default 1150x670 editor: the low band's Input knob, the three band mute
    switches, unit 1's power switch and the low band's bypass switch."""
    LOW_INPUT = "37,88"
    MUTES = ("156,40", "443,40", "730,40")

    def values(self, stdout):
        return [float(line.split()[2]) for line in stdout.splitlines() if line.startswith("param ")]

    def test_knob_drag_and_double_click_reach_the_parameter(self):
        low_input = orvik.strip_row(0) + orvik.STRIP_IN
        result = run_input(f"param {low_input}; drag {self.LOW_INPUT}>37,48; until {low_input}>0.55; param {low_input}; "
                           f"dblclick {self.LOW_INPUT}; until {low_input}=0.5; param {low_input}", "1")
        self.assertEqual(result.returncode, 0, result.stderr)
        before, dragged, reset = self.values(result.stdout)
        self.assertEqual(before, 0.5)
        self.assertGreater(dragged, 0.55)
        self.assertEqual(reset, 0.5)

    def test_switches_reach_the_parameters(self):
        rows = [orvik.strip_row(0) + orvik.STRIP_MUTE, orvik.unit_row(0, 0) + orvik.ONOFF,
                orvik.strip_row(0) + orvik.STRIP_BYP]
        result = run_input(f"click {self.MUTES[0]}; click 53,128; click 220,40; "
                           f"until {rows[0]}=1; until {rows[1]}=0; until {rows[2]}=1; "
                           + "; ".join(f"param {r}" for r in rows), "1")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.values(result.stdout), [1.0, 0.0, 1.0])

    def test_muting_every_band_from_the_window_silences_the_audio(self):
        result = orvik.run_host("editor", "--seconds", "1", "--with-audio", "--input",
                                "until level>0.05; level; " + "; ".join(f"click {m}" for m in self.MUTES)
                                + "; until level<0.0001; level",
                                timeout=120)
        levels = [float(line.split()[1]) for line in result.stdout.splitlines() if line.startswith("level ")]
        self.assertGreater(levels[0], 0.05)
        self.assertLess(levels[1], 1.0e-4)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class HostedEditorDragsTest(unittest.TestCase):
    def test_unit_dragged_by_its_handle_takes_the_new_place(self):
        with orvik.Workdir() as work:
            saved = work.path("after.bin")
            result = run_input(f"drag 258,128>258,340; wait 400; save {saved}", "1")
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(saved, "rb") as f:
                state = f.read()
        self.assertIn(b'fxOrder1="1_2_3_0_4"', state)
        self.assertIn(b'fxOrder2="0_1_2_3_4"', state)

    def test_sources_dragged_onto_slots_are_assigned_with_the_depth_unchanged(self):
        low1 = orvik.unit_row(0, 0)
        # The tiles above "L2" and "L1" onto unit 1's first two slots. A drop's image fades on the
        # plug-in's own timer and no new drag starts while one is still on screen, so the hand
        # pauses between the two as a user's does.
        result = run_input(f"wait 300; drag 940,382>24,219; until {low1 + orvik.MODSRC}=0.2; wait 1000; "
                           f"drag 916,382>52,219; until {low1 + orvik.MODSRC + 1}=0.1; "
                           f"param {low1 + orvik.MODSRC}; param {low1 + orvik.MODSRC + 1}; param {low1 + orvik.MODDEP}",
                           "1")
        self.assertEqual(result.returncode, 0, result.stderr)
        values = [float(line.split()[2]) for line in result.stdout.splitlines() if line.startswith("param ")]
        self.assertEqual(values, [0.2, 0.1, 0.5])


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class FinishedDragLeavesNothingTest(unittest.TestCase):
    """The pointer rests where a drag ended. What the screen shows then must be what the window
    paints when all of it is painted anew (a window laid over it and taken away, the pointer not
    moving), and, off the pointer's hover, what it shows once the pointer has moved away (the
    window manager frames nothing that is looked at here)."""
    AWAY = "1400,900"
    # The control under the resting pointer and the status line (the hovered control's tooltip)
    # show the hover a new paint finds, which the screen at rest may not have shown yet.
    HOVER_REACH = 24
    STATUS_LINE = 24
    ROWS = (
        # A unit dropped on the third unit of its band; its picture hangs left of the pointer.
        ("unit-reorder", "drag 258,128>258,340", (258, 340), (20, 290, 330, 480), None),
        # The tile above "L2" dropped on unit 1's first slot; its picture is centred on the pointer,
        # which rests on the slot's hover outline, gone once the pointer moves: no area to compare
        # with the pointer away. Where the picture lay, inside the outline, the hover changes nothing.
        ("modulation-drop", "wait 300; drag 940,382>24,219", (24, 219), None, (16, 215, 31, 224)),
        # The same in a window whose content is scaled down: there the repaint of the picture's
        # small area was all that the window sent after the drop.
        ("modulation-drop-scaled", "hostsize 1400,500; wait 1500; drag 972,285>289,163", (289, 163), None,
         (281, 159, 296, 168)),
    )

    def test_the_control_under_the_resting_pointer_is_hovered_at_once(self):
        # After the drop, with the pointer still, the window must show what a tiny move of the
        # pointer over the same control shows: that control's hover and its tip in the status line,
        # nothing of the dragged thing's.
        for manager in (False, True):
            for name, drag, (rest_x, rest_y), _, _ in self.ROWS:
                with self.subTest(name, window_manager=manager), orvik.Workdir() as work:
                    held, nudged = work.path("held.png"), work.path("nudged.png")
                    with orvik.WindowManager(work) if manager else contextlib.nullcontext():
                        result = run_input(f"wait {2500 if manager else 300}; {drag}; wait 1500; shot {held}; "
                                           f"move {rest_x + 1},{rest_y}; wait 1500; shot {nudged}", "1")
                    self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                    suffix = "-wm" if manager else ""
                    keep_picture(held, f"drag-{name}-hover-held{suffix}")
                    keep_picture(nudged, f"drag-{name}-hover-nudged{suffix}")
                    width, height, at_rest = orvik.read_png(held)
                    _, _, moved = orvik.read_png(nudged)
                    differing = [(x, y) for y in range(height) for x in range(width) if at_rest(x, y) != moved(x, y)]
                    self.assertEqual(differing[:20], [], f"{name}: the hover after the drop is not the control's")

    def test_no_picture_of_the_drag_stays(self):
        for manager in (False, True):
            for name, drag, (rest_x, rest_y), off_hover, picture in self.ROWS:
                with self.subTest(name, window_manager=manager), orvik.Workdir() as work:
                    held, repainted, away = work.path("held.png"), work.path("repainted.png"), work.path("away.png")
                    with orvik.WindowManager(work) if manager else contextlib.nullcontext():
                        result = run_input(f"wait {2500 if manager else 300}; {drag}; wait 1500; shot {held}; "
                                           f"cover; wait 1500; shot {repainted}; "
                                           f"move {self.AWAY}; wait 2500; shot {away}", "1")
                    self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                    suffix = "-wm" if manager else ""
                    keep_picture(held, f"drag-{name}-held{suffix}")
                    keep_picture(repainted, f"drag-{name}-repainted{suffix}")
                    keep_picture(away, f"drag-{name}-pointer-away{suffix}")
                    width, height, at_rest = orvik.read_png(held)
                    _, _, anew = orvik.read_png(repainted)
                    differing = [(x, y) for y in range(height - self.STATUS_LINE) for x in range(width)
                                 if max(abs(x - rest_x), abs(y - rest_y)) > self.HOVER_REACH and at_rest(x, y) != anew(x, y)]
                    self.assertEqual(differing[:20], [], f"{name}: the screen after the drag is not what the window paints")
                    if picture is not None:
                        left, top, right, bottom = picture
                        differing = [(x, y) for y in range(top, bottom) for x in range(left, right)
                                     if at_rest(x, y) != anew(x, y)]
                        self.assertEqual(differing[:20], [], f"{name}: the drag's picture stays under the pointer")
                    if off_hover is None:
                        continue
                    left, top, right, bottom = off_hover
                    _, _, settled = orvik.read_png(away)
                    differing = [(x, y) for y in range(top, bottom) for x in range(left, right)
                                 if at_rest(x, y) != settled(x, y)]
                    self.assertLess(len(differing), (right - left) * (bottom - top) // 100,
                                    f"{name}: the drag's picture stays where it was dropped")
