"""The effect-type menu is read at the size of the content around it, as the unit's own menu is:
both menus of the master unit opened with a real pointer at three window sizes, and their rows
measured on the screen."""
import os
import unittest

import orvik
from test_editor_close import write_settings
from test_editor_window import keep_picture

# The master unit's Menu button and type chooser in the 1150 x 670 design.
MASTER_MENU, MASTER_CHOOSER = (937, 127), (1000, 127)


def row_height(path, near, rows):
    """The height of one row of the menu opened below `near`, which has `rows` rows (a separator
    counts a tenth): the menu's height without its border, shared out."""
    _, top, _, bottom = orvik.menu_face(path, near)
    return (bottom - top) / rows


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class TypeMenuRowsTest(unittest.TestCase):
    def test_the_type_menu_rows_match_the_unit_menu_rows(self):
        for width, height in ((1150, 670), (700, 410), (1400, 500)):
            with self.subTest(size=f"{width}x{height}"), orvik.Workdir() as work:
                scale = min(width / 1150, height / 670)
                left, top = (width - 1150 * scale) / 2, (height - 670 * scale) / 2

                def at(point):
                    return int(left + scale * point[0]), int(top + scale * point[1])

                home, folder = work.path("home"), work.path("presets")
                os.makedirs(home)
                os.makedirs(folder)
                write_settings(home, {"presetLocation": folder, "presetLocation_fxunit": folder,
                                      "resize_rightcorner": 1})
                type_menu, unit_menu = work.path("type.png"), work.path("unit.png")
                chooser, menu = ("%d,%d" % at(p) for p in (MASTER_CHOOSER, MASTER_MENU))
                result = orvik.run_host("editor", "--seconds", "1", "--input",
                                        f"wait 300; hostsize {width},{height}; wait 1500; click {chooser}; wait 1000; "
                                        f"shot {type_menu}; key Escape; wait 600; click {menu}; wait 1000; "
                                        f"shot {unit_menu}", timeout=180, check=False, env=dict(os.environ, HOME=home))
                self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                keep_picture(type_menu, f"type-menu-{width}x{height}")
                keep_picture(unit_menu, f"unit-menu-{width}x{height}")
                # The type menu: no effect and the seven groups; the unit's: Save as, a separator,
                # the two greyed lines that say the folder is empty, a separator, Open and Set Preset
                # Folder.
                type_rows = row_height(type_menu, at(MASTER_CHOOSER), 8)
                unit_rows = row_height(unit_menu, at(MASTER_MENU), 5.2)
                self.assertAlmostEqual(type_rows, unit_rows, delta=1.0)


if __name__ == "__main__":
    unittest.main()
