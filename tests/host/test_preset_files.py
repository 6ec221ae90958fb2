"""Preset files in the hosted window as a user meets them: the first Save As on a fresh install,
the arrows beside a file that does not load, a preset folder holding link loops, devices and a
pipe, and saves onto presets the user marked read-only."""
import os
import re
import stat
import time
import unittest

import orvik
from test_editor_window import keep_picture, readings, write_preset

# Places in the default 1150x670 window, which the host puts at the screen's top left.
PLUGIN_MENU, PRESET_MENU = "373,13", "554,13"
PREVIOUS_PRESET, NEXT_PRESET, SAVE, SAVE_AS = "691,13", "715,13", "757,13", "828,13"
# The low band's first unit: its Menu button, and the menu's first item "Save as...".
UNIT_MENU, UNIT_SAVE_AS = "75,129", "118,150"
# The Save call-out's "Overwrite" button.
OVERWRITE = "763,144"
WINDOW_CENTRE = "575,335"

PRESET_FOLDER = ".local/share/Audio/Presets/KW-Plugins/KW-ORVIK2"
UNIT_FOLDER = ".local/share/Audio/Presets/KW-Plugins/KW-ORVIK2_FxUnit"
MASTER_OUT, MID_MUTE = orvik.MASTER_OUT, orvik.strip_row(1) + orvik.STRIP_MUTE
# A load is applied in steps (fade out, apply, fade in); the window ignores a step meanwhile.
AFTER_LOAD = "wait 1500"
# The preset menu's first row (here a sub-menu) and the first item of the sub-menu it opens; the
# same in the unit's menu, below its "Save as..." and separator.
PRESET_MENU_FIRST, PRESET_SUBMENU_FIRST = "550,38", "705,38"
UNIT_MENU_SUBMENU, UNIT_SUBMENU_FIRST = "118,173", "260,173"
LOW_UNIT_KNOB1 = orvik.unit_row(0) + orvik.KNOB1


def changed_share(shot, other):
    """The share of (sampled) pixels that differ between two pictures of the window."""
    width, height, a = orvik.read_png(shot)
    _, _, b = orvik.read_png(other)
    points = [(x, y) for x in range(0, width, 8) for y in range(0, height, 8)]
    return sum(a(x, y) != b(x, y) for x, y in points) / len(points)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class HostedPresetFilesTest(unittest.TestCase):
    def run_window(self, work, script, timeout=180):
        home = work.path("home")
        os.makedirs(home, exist_ok=True)
        shot = work.path("window.png")
        started = time.monotonic()
        result = orvik.run_host("editor", "--seconds", "1", "--screenshot", shot, "--input", script,
                                timeout=timeout, check=False, env=dict(os.environ, HOME=home))
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout, shot, time.monotonic() - started

    def test_first_saves_on_a_fresh_install_land_where_the_menus_look(self):
        with orvik.Workdir() as work:
            home = work.path("home")
            # Save As offers the preset's name in the default folder, which it makes: Return saves.
            _, shot, _ = self.run_window(
                work,
                f"wait 300; click {SAVE_AS}; wait 1500; key Return; wait 800; "
                f"click {UNIT_MENU}; wait 800; click {UNIT_SAVE_AS}; wait 1500; key Return; wait 800; "
                f"click {PRESET_MENU}; wait 800")
            keep_picture(shot, "hosted-first-preset-in-menu")
            self.assertEqual(os.listdir(os.path.join(home, PRESET_FOLDER)), ["Preset.zip"])
            self.assertEqual(sorted(os.listdir(os.path.join(home, ".local/share/Audio/Presets/KW-Plugins"))),
                             ["KW-ORVIK2", "KW-ORVIK2_FxUnit"])
            unit_presets = os.listdir(os.path.join(home, UNIT_FOLDER))
            self.assertEqual(len(unit_presets), 1, unit_presets)
            self.assertTrue(unit_presets[0].endswith(".kworvx"), unit_presets)

    def test_arrows_step_past_a_file_that_does_not_load(self):
        with orvik.Workdir() as work:
            folder = os.path.join(work.path("home"), PRESET_FOLDER)
            os.makedirs(folder)
            write_preset(folder, "A", {"master_bandctrl_out": "0.0"})
            with open(os.path.join(folder, "B.zip"), "w") as f:
                f.write("not a preset")
            write_preset(folder, "C", {"mid_bandctrl_mute": "1.0"})
            write_preset(folder, "Upper", {"master_bandctrl_out": "0.25"})
            os.rename(os.path.join(folder, "Upper.zip"), os.path.join(folder, "Upper.ZIP"))
            step = f"{AFTER_LOAD}; param {MASTER_OUT}; param {MID_MUTE}"
            stdout, shot, _ = self.run_window(
                work, "wait 300; " + "; ".join(f"click {NEXT_PRESET}; {step}" for _ in range(4)) + "; "
                + "; ".join(f"click {PREVIOUS_PRESET}; {step}" for _ in range(2)))
            keep_picture(shot, "hosted-arrows-past-bad-file")
        params = readings(stdout, "param")
        a, c = [0.0, 0.0], [0.5, 1.0]
        self.assertEqual([params[i:i + 2] for i in range(0, len(params), 2)], [a, c, a, c, a, c])

    def test_link_loops_devices_and_a_pipe_leave_menus_and_arrows_answering(self):
        with orvik.Workdir() as work:
            home = work.path("home")
            folder = os.path.join(home, PRESET_FOLDER)
            unit_folder = os.path.join(home, UNIT_FOLDER)
            os.makedirs(os.path.join(folder, "Sub"))
            os.makedirs(unit_folder)
            write_preset(os.path.join(folder, "Sub"), "A", {"master_bandctrl_out": "0.0"})
            for at in (folder, unit_folder):
                os.symlink(".", os.path.join(at, "a"))
                os.symlink(".", os.path.join(at, "b"))
                os.symlink("/dev/zero", os.path.join(at, "zero.zip"))
                os.symlink("/dev/urandom", os.path.join(at, "random.kworvx"))
                os.mkfifo(os.path.join(at, "pipe.zip"))
                os.mkfifo(os.path.join(at, "pipe.kworvx"))
            os.symlink("..", os.path.join(folder, "Sub", "up"))
            stdout, shot, took = self.run_window(
                work,
                f"wait 300; click {PRESET_MENU}; wait 800; key Escape; wait 300; "
                f"click {NEXT_PRESET}; {AFTER_LOAD}; param {MASTER_OUT}; "
                f"click {UNIT_MENU}; wait 800", timeout=60)
            keep_picture(shot, "hosted-unit-menu-beside-links")
        self.assertEqual(readings(stdout, "param"), [0.0])
        self.assertLess(took, 45)

    def test_saves_onto_read_only_presets_are_refused_with_a_message(self):
        with orvik.Workdir() as work:
            home = work.path("home")
            folder = os.path.join(home, PRESET_FOLDER)
            unit_folder = os.path.join(home, UNIT_FOLDER)
            os.makedirs(folder)
            os.makedirs(unit_folder)
            write_preset(folder, "Kept", {"master_bandctrl_out": "0.0"})
            kept = os.path.join(folder, "Kept.zip")
            unit_kept = os.path.join(unit_folder, "Unit Preset.kworvx")
            with open(unit_kept, "w") as f:
                f.write('<?xml version="1.0" encoding="UTF-8"?>\n<kworvx fxindex="0"/>')
            before = {}
            for path in (kept, unit_kept):
                with open(path, "rb") as f:
                    before[path] = f.read()
            for path in before:
                os.chmod(path, 0o444)
            # Load Kept, then Save it (the call-out's Overwrite) and Save As onto its offered name;
            # then the unit's Save as onto the name it offers. Each time the message is pictured,
            # then dismissed with its button's key.
            message = work.path("message.png")
            for name, script in (
                    ("save", f"click {NEXT_PRESET}; {AFTER_LOAD}; click {SAVE}; wait 600; click {OVERWRITE}; wait 800"),
                    ("save-as", f"click {NEXT_PRESET}; {AFTER_LOAD}; click {SAVE_AS}; wait 1500; key Return; wait 800"),
                    ("unit-save-as", f"click {UNIT_MENU}; wait 800; click {UNIT_SAVE_AS}; wait 1500; key Return; wait 800")):
                _, shot, _ = self.run_window(
                    work, f"wait 300; {script}; shot {message}; move {WINDOW_CENTRE}; key Return; wait 500")
                keep_picture(message, "hosted-read-only-" + name)
                self.assertGreater(changed_share(message, shot), 0.05, name + ": a message covers the window")
            for path, data in before.items():
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), data, path)
                self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o444, path)
            self.assertEqual(sorted(os.listdir(folder)), ["Kept.zip"])
            self.assertEqual(sorted(os.listdir(unit_folder)), ["Unit Preset.kworvx"])

    def test_a_preset_beside_a_folder_too_large_to_walk_is_reached_by_the_arrow(self):
        with orvik.Workdir() as work:
            folder = os.path.join(work.path("home"), PRESET_FOLDER)
            os.makedirs(os.path.join(folder, "a"))
            write_preset(os.path.join(folder, "a"), "Alpha", {"master_bandctrl_out": "0.0"})
            crowded = os.path.join(folder, "b")
            os.makedirs(crowded)
            for i in range(12000):
                open(os.path.join(crowded, f"f{i}"), "w").close()
            stdout, shot, _ = self.run_window(
                work, f"wait 300; click {NEXT_PRESET}; {AFTER_LOAD}; param {MASTER_OUT}; click {PRESET_MENU}; wait 800")
            keep_picture(shot, "hosted-preset-beside-a-crowded-folder")
        self.assertEqual(readings(stdout, "param"), [0.0])

    def test_presets_behind_a_large_folder_of_other_files_are_listed_and_stepped(self):
        # A folder of 12,000 other files sorts before the one holding the presets.
        with orvik.Workdir() as work:
            home = work.path("home")
            folder, unit_folder = os.path.join(home, PRESET_FOLDER), os.path.join(home, UNIT_FOLDER)
            for at in (folder, unit_folder):
                crowded = os.path.join(at, "a")
                os.makedirs(crowded)
                for i in range(12000):
                    open(os.path.join(crowded, f"f{i}"), "w").close()
                os.makedirs(os.path.join(at, "b"))
            for name, out in (("One", "0.0"), ("Three", "0.25"), ("Two", "0.75")):
                write_preset(os.path.join(folder, "b"), name, {"master_bandctrl_out": out})
            values = {"fxindex": "0"}
            for control in [f"knobUnit{k}" for k in range(1, 5)] + ["sliderUnit"]:
                main = "_slider" if control == "sliderUnit" else "_mainknob"
                values.update({control + main: "0.5", control + "_modknob1_dep": "0.5", control + "_modknob1_src": "0",
                               control + "_modknob2_dep": "0.5", control + "_modknob2_src": "0"})
            values.update({f"button{k}": "0" for k in range(1, 5)}, knobUnit1_mainknob="0.3125", presetname="Low")
            attributes = " ".join(f'{k}="{v}"' for k, v in values.items())
            with open(os.path.join(unit_folder, "b", "Low.kworvx"), "w") as f:
                f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n<kworvx {attributes}/>')
            # Each step waits for the file it should load before its pause: every arrow walks the
            # crowded folder again, and clicks during a load are ignored until its pause is over
            # (in a sanitizer's build beside the suite the walk took most of the pause).
            def step(out):
                return f"until {MASTER_OUT}={out}; {AFTER_LOAD}; param {MASTER_OUT}"
            menu, unit_menu = work.path("menu.png"), work.path("unit-menu.png")
            stdout, shot, _ = self.run_window(
                work, "wait 300; " + "; ".join(f"click {NEXT_PRESET}; {step(out)}" for out in (0.0, 0.25, 0.75))
                + f"; click {PREVIOUS_PRESET}; {step(0.25)}; "
                f"click {PRESET_MENU}; wait 800; move {PRESET_MENU_FIRST}; wait 800; shot {menu}; "
                f"click {PRESET_SUBMENU_FIRST}; {step(0.0)}; "
                f"click {UNIT_MENU}; wait 800; move {UNIT_MENU_SUBMENU}; wait 800; shot {unit_menu}; "
                f"click {UNIT_SUBMENU_FIRST}; wait 1500; param {LOW_UNIT_KNOB1}")
            keep_picture(menu, "hosted-presets-behind-a-crowded-folder-menu")
            keep_picture(unit_menu, "hosted-presets-behind-a-crowded-folder-unit-menu")
        # One, Three, Two by the arrows, back to Three, One from the menu; the unit's preset.
        self.assertEqual(readings(stdout, "param"), [0.0, 0.25, 0.75, 0.25, 0.0, 0.3125])

    def test_the_wheel_scrolls_a_menu_longer_than_the_window(self):
        with orvik.Workdir() as work:
            folder = os.path.join(work.path("home"), PRESET_FOLDER)
            os.makedirs(folder)
            for i in range(400):
                write_preset(folder, f"Preset {i:03}", {})
            rested, wheeled = work.path("rested.png"), work.path("wheeled.png")
            self.run_window(work, f"wait 300; click {PRESET_MENU}; wait 800; move {WINDOW_CENTRE}; wait 300; "
                                  f"shot {rested}; wheel {WINDOW_CENTRE},-5; wait 300; shot {wheeled}")
            keep_picture(rested, "hosted-long-menu")
            keep_picture(wheeled, "hosted-long-menu-wheeled")
            self.assertGreater(changed_share(wheeled, rested), 0.02, "the menu moved under the wheel")


if __name__ == "__main__":
    unittest.main()
