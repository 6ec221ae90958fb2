"""What a user meets in the menus and the About overlay, with a real pointer and keys on the
hosted editor: a unit's preset menu that says why it lists nothing, sub-menu arrows that follow the
content's scale, About put away by Escape and a Resize menu that offers only what fits the screen."""
import os
import shutil
import unittest

import orvik
from test_editor_close import write_settings
from test_editor_window import keep_picture
from test_editor_x_errors import bare_x_server

# Places in the 1150 x 670 design: the plug-in menu's button, its Resize and About rows, the low
# band's first unit's Menu button.
MENU, RESIZE, ABOUT = (373, 13), (400, 236), (400, 376)
UNIT_MENU = (75, 129)
# Rows of the plug-in menu (13 items and 7 separators a tenth of a row high) and the Resize row's
# middle, in rows from the menu's top.
PLUGIN_MENU_ROWS, RESIZE_ROW_MIDDLE = 13.7, 7.9
# How long a menu or the window takes to show itself; a sanitizer build on a busy machine is
# several times slower.
SHOWN = 4000 if orvik.SANITIZED else 1000


def is_menu(pixel):
    """The accent of a menu's face, its darker border or its light text."""
    r, g, b = pixel
    return (g > r + 40 and b > r + 40) or r > 150


def face_top(pixel, x, y, height):
    """The first row of the menu's face below (x, y): the accent."""
    return next(row for row in range(y, height) if pixel(x, row)[1] > pixel(x, row)[0] + 40)


def is_light(pixel):
    return pixel[0] > 150


def run_editor(test, work, script, settings, display=None):
    home = work.path("home")
    os.makedirs(home, exist_ok=True)
    write_settings(home, settings)
    env = dict(os.environ, HOME=home, **({"DISPLAY": display} if display else {}))
    result = orvik.run_host("editor", "--seconds", "1", "--input", script, timeout=180, check=False, env=env)
    test.assertEqual(result.returncode, 0, result.stderr[-2000:])
    return result.stdout


def column_run(pixel, x, y, height):
    """The rows of the menu face that runs down column x from row y."""
    end = y
    while end < height and is_menu(pixel(x, end)):
        end += 1
    return end - y


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class SmallThingsTest(unittest.TestCase):
    def test_a_unit_preset_menu_says_why_it_lists_nothing(self):
        # Save as..., then the list, then Open and Set Preset Folder: a folder without presets, or
        # none at all, gives two greyed lines where the list would be, one row more than a
        # folder holding one preset.
        heights = {}
        for case in ("one preset", "empty", "missing"):
            with self.subTest(case), orvik.Workdir() as work:
                folder = work.path("unit-presets")
                if case != "missing":
                    os.makedirs(folder)
                if case == "one preset":
                    shutil.copy(os.path.join(os.path.dirname(__file__), "test_editor_small_things.py"),
                                os.path.join(folder, "Only.kworvx"))
                shot = work.path("menu.png")
                run_editor(self, work, f"wait 300; click %d,%d; wait {SHOWN}; shot %s" % (*UNIT_MENU, shot),
                           {"presetLocation_fxunit": folder})
                keep_picture(shot, "unit-preset-menu-" + case.replace(" ", "-"))
                _, top, _, bottom = orvik.menu_face(shot, UNIT_MENU)
                heights[case] = bottom - top
        row = heights["one preset"] / 4.2
        self.assertAlmostEqual(heights["empty"] - heights["one preset"], row, delta=2)
        self.assertEqual(heights["missing"], heights["empty"])

    def test_sub_menu_arrows_follow_the_content_scale(self):
        # The Resize row's arrow against the row's height, with the content at 0.61 and at 1.39
        # of the design's size.
        shares = {}
        for width, height in ((700, 410), (1600, 932)):
            with self.subTest(size=f"{width}x{height}"), orvik.Workdir() as work:
                scale = min(width / 1150, height / 670)
                left, top = (width - 1150 * scale) / 2, (height - 670 * scale) / 2
                menu = int(left + scale * MENU[0]), int(top + scale * MENU[1])
                shot = work.path("menu.png")
                run_editor(self, work, f"wait 300; hostsize {width},{height}; wait {SHOWN + 500}; click %d,%d; wait {SHOWN}; "
                                       f"shot {shot}" % menu, {"resize_rightcorner": 1})
                keep_picture(shot, f"plugin-menu-{width}x{height}")
                _, _, pixel = orvik.read_png(shot)
                first = face_top(pixel, menu[0] - 5, menu[1], height)
                row = column_run(pixel, menu[0] - 5, first, height) / PLUGIN_MENU_ROWS
                middle = int(first + RESIZE_ROW_MIDDLE * row)
                right = next(x for x in range(menu[0], width) if not is_menu(pixel(x, middle)))
                ys = [y for x in range(right - int(3 * row), right) for y in range(int(middle - row / 2), int(middle + row / 2))
                      if is_light(pixel(x, y))]
                self.assertTrue(ys, "an arrow at the Resize row's end")
                shares[width] = (max(ys) - min(ys) + 1) / row
        self.assertAlmostEqual(shares[700] / shares[1600], 1.0, delta=0.2, msg=f"arrow / row: {shares}")

    def test_escape_puts_about_away(self):
        with orvik.Workdir() as work:
            shown, escaped = work.path("shown.png"), work.path("escaped.png")
            run_editor(self, work, f"wait 300; click %d,%d; wait {SHOWN}; click %d,%d; wait {SHOWN}; shot %s; key Escape; "
                                   f"wait {SHOWN}; shot %s" % (*MENU, *ABOUT, shown, escaped), {})
            keep_picture(shown, "about-shown")
            keep_picture(escaped, "about-escaped")
            # The overlay blacks the window out around its box.
            self.assertEqual(orvik.read_png(shown)[2](50, 600), (0, 0, 0))
            self.assertNotEqual(orvik.read_png(escaped)[2](50, 600), (0, 0, 0))

    def test_resize_offers_only_the_sizes_that_fit_the_screen(self):
        screen = (1400, 900)
        fitting = [k for k in range(16) if int(1150 * (0.5 + 0.1 * k)) <= screen[0]
                   and int(670 * (0.5 + 0.1 * k)) <= screen[1]]
        with orvik.Workdir() as work, bare_x_server(screen="%dx%dx24" % screen) as display:
            shot = work.path("resize.png")
            run_editor(self, work, f"wait 300; click %d,%d; wait {SHOWN}; move %d,%d; wait {SHOWN}; shot %s"
                       % (*MENU, *RESIZE, shot), {}, display=display)
            keep_picture(shot, "resize-menu-small-screen")
            width, height, pixel = orvik.read_png(shot)
        first = face_top(pixel, MENU[0] - 5, MENU[1], height)
        row = column_run(pixel, MENU[0] - 5, first, height) / PLUGIN_MENU_ROWS
        # The sub-menu opens right of the menu, level with the Resize row: right of the menu's
        # edge on its first row.
        right = next(x for x in range(MENU[0], width) if not is_menu(pixel(x, int(first + row / 2))))
        sub_x = right + 10
        sub_top = next(y for y in range(RESIZE[1], 0, -1) if not is_menu(pixel(sub_x, y))) + 1
        rows = column_run(pixel, sub_x, sub_top, height) / row
        self.assertAlmostEqual(rows, len(fitting), delta=0.5, msg="the sizes up to %d%%" % (50 + 10 * fitting[-1]))


if __name__ == "__main__":
    unittest.main()
