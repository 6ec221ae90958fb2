"""The windows the plug-in opens over its own (choosers, alerts, questions) belong to that window: each
is transient for the host's top-level window that holds the plug-in, opens centred on it, is never
kept above the whole desktop, and hides while the host hides its window. Also what the user sees of
the window's smaller promises: a menu in front of an open alert, a failed opener that says so, Escape
on the Save call-out, a name typed into the chooser at once, and a host size off the design's ratio."""
import contextlib
import os
import re
import stat
import unittest

import orvik
from test_editor_close import write_preset, write_settings
from test_editor_window import MASTER_CHOOSER, keep_picture, type_menu_places

MENU, SAVE, SAVE_AS, NEXT_PRESET, PRESET = "373,13", "757,13", "828,13", "715,13", "554,13"
OPEN_PRESET_FOLDER = "460,179"
# The low band's first unit: its Menu button, and its menu's "Open Preset Folder" when the unit
# preset folder is empty.
UNIT_MENU, UNIT_OPEN_PRESET_FOLDER, UNIT_SAVE_AS = "75,129", "118,217", "118,142"
OUTSIDE_THE_WINDOW = "1400,900"
# Where a closed window stood: the chooser in the middle of the window; the type menu and its
# sub-menu right of the master unit's chooser (both above the status strip).
CHOOSER_AREA = (330, 170, 820, 500)
TYPE_MENU_AREA = (940, 135, 1150, 300)
# Inside the Save call-out, which opens below and right of the Save button.
CALL_OUT_INSIDE = (860, 60)
# Where the preset menu opens, below the preset name.
MENU_BELOW_PRESET = (440, 28, 700, 75)
BACKGROUND = (0x26, 0x26, 0x24)
# The background of menus, alerts and choosers.
ACCENT = (0x24, 0x89, 0x84)


def listings(stdout):
    """Each "windows" step: (host id, host area, [(id, shown, transient-for, above, override, area)])."""
    result = []
    for line in stdout.splitlines():
        if line.startswith("host at "):
            x, y, w, h = map(int, re.match(r"host at (-?\d+),(-?\d+) size (\d+)x(\d+)", line).groups())
            result.append([None, (x, y, w, h), []])
        elif line.startswith("host 0x"):
            result[-1][0] = line.split()[1]
        elif line.startswith("window "):
            m = re.match(r"window (\S+) (shown|hidden) transient-for (\S+) above (yes|no) override (yes|no) "
                         r"at (-?\d+),(-?\d+) size (\d+)x(\d+)", line)
            wid, shown, transient, above, override = m.group(1, 2, 3, 4, 5)
            area = tuple(map(int, m.group(6, 7, 8, 9)))
            result[-1][2].append((wid, shown == "shown", transient, above == "yes", override == "yes", area))
    return result


def path_with_opener(work, opener_ends):
    """A PATH whose xdg-open is a stand-in ending with the given shell line, or holding none."""
    bin_dir = work.path("bin")
    os.makedirs(bin_dir)
    if not opener_ends:
        return bin_dir
    opener = os.path.join(bin_dir, "xdg-open")
    with open(opener, "w") as f:
        f.write(f"#!/bin/sh\n{opener_ends}\n")
    os.chmod(opener, os.stat(opener).st_mode | stat.S_IEXEC)
    return bin_dir + ":" + os.environ.get("PATH", "")


def centre(area):
    x, y, w, h = area
    return x + w / 2, y + h / 2


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class OwnWindowsTest(unittest.TestCase):
    def run_window(self, work, script, settings=None, env_extra=None, shot_name=None):
        home = work.path("home")
        os.makedirs(home, exist_ok=True)
        write_settings(home, settings or {})
        env = dict(os.environ, HOME=home, **(env_extra or {}))
        result = orvik.run_host("editor", "--seconds", "1", "--input", script, timeout=180, check=False, env=env)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        return result.stdout

    def assert_tied(self, listing):
        host, host_area, windows = listing
        shown = [w for w in windows if w[1]]
        self.assertEqual(len(shown), 1, windows)
        wid, _, transient, above, override, area = shown[0]
        self.assertEqual(transient, host, "transient for the host's window")
        self.assertFalse(above, "not above every window of the desktop")
        for a, b in zip(centre(area), centre(host_area)):
            self.assertAlmostEqual(a, b, delta=2)
        return wid

    def test_chooser_is_a_window_of_the_plugin_window_and_hides_with_the_host(self):
        with orvik.Workdir() as work:
            shown, hidden, back = (work.path(n) for n in ("shown.png", "hidden.png", "back.png"))
            stdout = self.run_window(work, f"click {SAVE_AS}; wait 1500; windows; shot {shown}; hide; wait 800; windows; "
                                           f"shot {hidden}; show; wait 800; windows; shot {back}")
            for name, path in (("chooser-shown", shown), ("chooser-host-hidden", hidden), ("chooser-host-shown", back)):
                keep_picture(path, "own-windows-" + name)
            width, height, pixel = orvik.read_png(hidden)
            lit = [(x, y) for y in range(0, height, 5) for x in range(0, width, 5) if pixel(x, y) != (0, 0, 0)]
        first, while_hidden, again = listings(stdout)
        chooser = self.assert_tied(first)
        self.assertEqual([w for w in while_hidden[2] if w[1]], [], "nothing stays on the screen")
        self.assertEqual(lit, [], "nothing stays on the screen")
        self.assertEqual(self.assert_tied(again), chooser)

    def test_a_menu_over_an_alert_closes_when_the_host_hides_its_window(self):
        # Under a window manager, as on a desktop. Over the alert the menu is a window of its own.
        with orvik.Workdir() as work, orvik.WindowManager(work):
            # The window manager frames the host's window and applies its size first.
            # Fixed waits, long enough for a window manager on a machine busy with other tests.
            stdout = self.run_window(work, f"wait 2500; click {MENU}; wait 1500; click {OPEN_PRESET_FOLDER}; wait 2000; "
                                           f"click {MENU}; wait 1500; windows; hide; wait 800; windows; "
                                           f"show; wait 800; windows",
                                     settings={"presetLocation": work.path("missing")})
        opened, hidden, back = listings(stdout)

        def shown(listing):
            # openbox keeps a 1 x 1 window of its own off the screen.
            return [w for w in listing[2] if w[1] and w[5][2] > 1]

        def menus(listing):
            # Shown windows the window manager does not frame.
            return [w for w in shown(listing) if w[4]]

        self.assertEqual(len(menus(opened)), 1, opened)
        self.assertEqual(shown(hidden), [], "nothing stays on the screen")
        self.assertEqual(menus(back), [], "the menu closed, it does not come back with the window")
        self.assertTrue(shown(back), "the alert comes back with the window")

    def test_a_host_hiding_and_showing_its_window_over_and_over_meets_no_x_error(self):
        # Each time the host hides its window, the window manager takes it out of its frame and
        # destroys the frame; each show makes a new one. The plug-in's alert and menu follow the
        # host's window by asking about its ancestors, some of which are gone by then.
        flicker = "; ".join(["hide; wait 8; show; wait 8"] * 150)
        with orvik.Workdir() as work, orvik.WindowManager(work):
            stdout = self.run_window(work, f"wait 2500; click {MENU}; wait 1500; click {OPEN_PRESET_FOLDER}; wait 2000; "
                                           f"click {MENU}; wait 1500; {flicker}; wait 1500; windows",
                                     settings={"presetLocation": work.path("missing")})
        (_, _, windows), = listings(stdout)
        # Framed and shown: the host's window and the alert, back with it.
        self.assertEqual(len([w for w in windows if w[1] and w[5][2] > 1 and not w[4]]), 2, windows)

    def test_a_closed_window_leaves_no_picture_of_itself(self):
        # Without a compositor the screen keeps a closed window's picture until the window below
        # repaints. The pointer rests where the closing key or click left it: the picture taken
        # then must be the one taken once the pointer has moved away.
        # The chooser changes nothing beneath it: once it has closed the window looks as it did
        # before it opened. A choice from the type menu changes the unit's captions beneath it.
        with orvik.Workdir() as work:
            filter_group, filter_submenu_entry, formant = type_menu_places(self, work)
        rows = (
            ("chooser-escape", f"click {SAVE_AS}; wait 1500; move 575,400; key Escape", CHOOSER_AREA, True),
            ("chooser-return", f"click {SAVE_AS}; wait 1500; move 575,400; key Return", CHOOSER_AREA, True),
            ("type-menu", "click %d,%d; " % MASTER_CHOOSER + f"wait 800; move {filter_group}; wait 600; "
                          f"move {filter_submenu_entry}; wait 400; click {formant}", TYPE_MENU_AREA, False),
        )
        for name, steps, (left, top, right, bottom), unchanged_beneath in rows:
            with self.subTest(name), orvik.Workdir() as work:
                folder = work.path("presets")
                os.makedirs(folder)
                plain, closed, later = work.path("plain.png"), work.path("closed.png"), work.path("later.png")
                self.run_window(work, f"move {OUTSIDE_THE_WINDOW}; wait 1000; shot {plain}; "
                                      f"{steps}; wait 1000; shot {closed}; move {OUTSIDE_THE_WINDOW}; wait 1000; "
                                      f"shot {later}", settings={"presetLocation": folder})
                keep_picture(closed, f"own-windows-closed-{name}")
                keep_picture(later, f"own-windows-closed-{name}-pointer-away")
                _, _, before = orvik.read_png(plain)
                _, _, at_once = orvik.read_png(closed)
                _, _, settled = orvik.read_png(later)
                area = ((right - left) // 2) * ((bottom - top) // 2)

                def differing(a, b):
                    return sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2) if a(x, y) != b(x, y))

                self.assertLess(differing(at_once, settled), area // 50, f"{name}: a picture of the closed window stays")
                if unchanged_beneath:
                    self.assertLess(differing(before, settled), area // 50, f"{name}: the window is still open")
                # The window did close: little of the windows' accent colour is left there.
                accent = sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2)
                             if all(abs(c - e) <= 12 for c, e in zip(settled(x, y), ACCENT)))
                self.assertLess(accent, area // 20, f"{name}: the window is still open")

    def test_alert_is_tied_and_the_plugin_menu_opens_in_front_of_it(self):
        with orvik.Workdir() as work:
            shot = work.path("menu.png")
            stdout = self.run_window(work, f"click {MENU}; wait 800; click {OPEN_PRESET_FOLDER}; wait 1000; windows; "
                                           f"click {MENU}; wait 800; windows; shot {shot}",
                                     settings={"presetLocation": work.path("missing")})
            keep_picture(shot, "own-windows-menu-over-alert")
        alert_only, with_menu = listings(stdout)
        alert = self.assert_tied(alert_only)
        # Bottom to top: the alert, then the menu above it.
        order = [w[0] for w in with_menu[2] if w[1]]
        self.assertEqual(len(order), 2, with_menu)
        self.assertEqual(order[0], alert, "the menu is stacked above the alert")

    def test_a_folder_the_desktop_cannot_open_is_reported(self):
        # The plug-in menu's entry and the low band's first unit's, with an opener that gives up
        # and with none on the PATH at all. The launcher tells an opener's failure once the opener
        # has ended, seen at its next look (every KwDesktopLauncher::pollIntervalMs, 100 ms): three
        # programs to start, which on cores shared with other work took longer than a fixed wait.
        # The alert is waited for as long as the host waits for any condition (20 s).
        rows = (("plug-in menu", f"click {MENU}; wait 800; click {OPEN_PRESET_FOLDER}", "exit 3"),
                ("unit menu", f"click {UNIT_MENU}; wait 800; click {UNIT_OPEN_PRESET_FOLDER}", "exit 1"),
                ("unit menu", f"click {UNIT_MENU}; wait 800; click {UNIT_OPEN_PRESET_FOLDER}", None))
        for menu, clicks, opener_ends in rows:
            with self.subTest(menu=menu, opener=opener_ends), orvik.Workdir() as work:
                folder = work.path("presets")
                os.makedirs(folder)
                path = path_with_opener(work, opener_ends)
                shot = work.path("failed.png")
                stdout = self.run_window(work, f"{clicks}; until windows=1; windows; shot {shot}",
                                         settings={"presetLocation": folder, "presetLocation_fxunit": folder},
                                         env_extra={"PATH": path})
                keep_picture(shot, "own-windows-open-folder-failed-" + menu.replace(" ", "-")
                             + ("" if opener_ends else "-no-opener"))
                self.assert_tied(listings(stdout)[0])

    def alert_area(self, stdout):
        """The area of the one window shown over the host's."""
        shown = [w for w in listings(stdout)[0][2] if w[1]]
        self.assertEqual(len(shown), 1, shown)
        return shown[0][5]

    def test_messages_name_what_failed_and_where(self):
        # Each alert is sized to its text: a text that names the folder grows with the folder's
        # name, and the opener's two failures are told apart.
        rows = {
            "missing short": (f"click {MENU}; wait 800; click {OPEN_PRESET_FOLDER}", "m", "exit 0"),
            "missing long": (f"click {MENU}; wait 800; click {OPEN_PRESET_FOLDER}", "m" + "issing" * 12, "exit 0"),
            "opener fails": (f"click {MENU}; wait 800; click {OPEN_PRESET_FOLDER}", None, "exit 3"),
            "no opener": (f"click {MENU}; wait 800; click {OPEN_PRESET_FOLDER}", None, None),
        }
        areas, pictures = {}, {}
        for name, (clicks, missing, opener_ends) in rows.items():
            with self.subTest(name), orvik.Workdir() as work:
                folder = work.path("presets")
                os.makedirs(folder)
                shot = work.path("message.png")
                location = work.path(missing) if missing else folder
                stdout = self.run_window(work, f"{clicks}; until windows=1; windows; shot {shot}",
                                         settings={"presetLocation": location},
                                         env_extra={"PATH": path_with_opener(work, opener_ends)})
                keep_picture(shot, "own-windows-message-" + name.replace(" ", "-"))
                areas[name] = self.alert_area(stdout)
                pictures[name] = orvik.read_png(shot)
        self.assertGreater(areas["missing long"][2], areas["missing short"][2], "the folder is named")
        (width, height, no_opener), (_, _, fails) = pictures["no opener"], pictures["opener fails"]
        differing = sum(1 for y in range(0, height, 3) for x in range(0, width, 3) if no_opener(x, y) != fails(x, y))
        self.assertGreater(differing, 50, "the two failures read differently")

    def test_an_empty_preset_folder_shows_a_menu_and_save_without_a_file_asks_for_a_name(self):
        with orvik.Workdir() as work:
            folder = work.path("presets")
            os.makedirs(os.path.join(folder, "empty sub-folder"))
            plain, menu, chooser = work.path("plain.png"), work.path("menu.png"), work.path("chooser.png")
            keys = "; ".join(f"key {c}" for c in "first")
            stdout = self.run_window(work, f"wait 300; shot {plain}; click {PRESET}; wait 800; shot {menu}; key Escape; "
                                           f"wait 300; click {SAVE}; wait 1500; windows; shot {chooser}; "
                                           f"move 575,400; {keys}; key Return; wait 1500",
                                     settings={"presetLocation": folder})
            keep_picture(menu, "own-windows-empty-folder-menu")
            keep_picture(chooser, "own-windows-save-never-saved")
            self.assertTrue(os.path.exists(os.path.join(folder, "first.zip")), os.listdir(folder))
            # The menu opens inside the window, below the preset name.
            _, _, without = orvik.read_png(plain)
            _, _, with_menu = orvik.read_png(menu)
            left, top, right, bottom = MENU_BELOW_PRESET
            differing = sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2)
                            if without(x, y) != with_menu(x, y))
            self.assertGreater(differing, ((right - left) // 2) * ((bottom - top) // 2) // 3, "a menu shows")
        # Save asks for a name at once, in the Save As chooser, rather than about a file there is not.
        self.assert_tied(listings(stdout)[0])

    def test_escape_puts_the_save_call_out_away(self):
        with orvik.Workdir() as work:
            folder = work.path("presets")
            os.makedirs(folder)
            write_preset(folder, "Alpha")
            plain, opened, closed = work.path("plain.png"), work.path("open.png"), work.path("closed.png")
            self.run_window(work, f"click {NEXT_PRESET}; wait 1500; shot {plain}; click {SAVE}; wait 800; "
                                  f"shot {opened}; key Escape; wait 600; shot {closed}",
                            settings={"presetLocation": folder})
            keep_picture(opened, "own-windows-save-call-out")
            keep_picture(closed, "own-windows-save-call-out-escaped")
            without, shown, escaped = (orvik.read_png(p)[2](*CALL_OUT_INSIDE) for p in (plain, opened, closed))
        self.assertNotEqual(shown, without, "the call-out was shown")
        self.assertEqual(escaped, without, "the call-out is gone")

    def test_escape_in_the_name_field_closes_the_save_as_chooser(self):
        # The chooser opens with the keyboard focus in its name field; the pointer stays where
        # the menu item was, away from the file list.
        rows = (("plug-in", f"click {SAVE_AS}"), ("unit", f"click {UNIT_MENU}; wait 1000; click {UNIT_SAVE_AS}"))
        for manager in (False, True):
            for name, opening in rows:
                with self.subTest(chooser=name, window_manager=manager), orvik.Workdir() as work:
                    folder = work.path("presets")
                    os.makedirs(folder)
                    with orvik.WindowManager(work) if manager else contextlib.nullcontext():
                        stdout = self.run_window(work, f"wait {2500 if manager else 300}; {opening}; wait 1500; "
                                                       f"windows; key Escape; wait 1000; windows",
                                                 settings={"presetLocation": folder, "presetLocation_fxunit": folder})
                    opened, escaped = listings(stdout)

                    def choosers(listing):
                        # Shown windows of a chooser's size: not openbox's small windows of its
                        # own, nor its frame around the host's window.
                        host_width = listing[1][2]
                        return [w for w in listing[2] if w[1] and 300 <= w[5][2] < host_width]

                    self.assertEqual(len(choosers(opened)), 1, opened)
                    self.assertEqual(choosers(escaped), [], "Escape closed the chooser")

    def test_a_name_typed_at_once_names_the_preset(self):
        with orvik.Workdir() as work:
            folder = work.path("presets")
            os.makedirs(folder)
            keys = "; ".join(f"key {c}" for c in "typed")
            # The pointer rests over the chooser, which takes the keys as a window does under the pointer.
            self.run_window(work, f"click {SAVE_AS}; wait 1500; move 575,400; {keys}; key Return; wait 1500",
                            settings={"presetLocation": folder})
            self.assertTrue(os.path.exists(os.path.join(folder, "typed.zip")), os.listdir(folder))

    def test_an_off_ratio_host_size_keeps_the_design_ratio_centred(self):
        for corner in ("1", "0"):
            with self.subTest(corner_resizer=corner), orvik.Workdir() as work:
                shot = work.path("off-ratio.png")
                self.run_window(work, f"wait 300; hostsize 700,670; wait 1200; shot {shot}",
                                settings={"resize_rightcorner": corner})
                keep_picture(shot, f"own-windows-host-700x670-corner{corner}")
                width, height, pixel = orvik.read_png(shot)
                self.assertEqual((width, height), (700, 670))
                # 700 x 408 of content, 131 pixels of the window's background above and below (the
                # corner resizer aside, in the bottom right corner).
                for y in (5, 120, 545, 660):
                    row = [pixel(x, y) for x in range(0, 640, 7)]
                    self.assertTrue(all(all(abs(c - e) <= 2 for c, e in zip(p, BACKGROUND)) for p in row),
                                    f"row {y} is not the bare background")
                # The low band's title row, at 0.6087 of its design place (120, 40) below the margin.
                self.assertTrue(all(abs(c - e) <= 2 for c, e in zip(pixel(73, 155), (0x4B, 0x4B, 0x48))),
                                pixel(73, 155))


if __name__ == "__main__":
    unittest.main()
