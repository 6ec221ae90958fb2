"""The hosted window used as a musician does: an effect type picked from a unit's chooser (its menu is
a window of its own) and presets stepped with the top bar's arrows, each checked in the parameters
the host reads back and in the sound."""
import os
import re
import shutil
import unittest
import zipfile

import orvik

# Places in the default 1150x670 window, which the host puts at the screen's top left.
MASTER_CHOOSER = (1000, 127)
# The chooser's menu opens below it, one row per entry: "------------", then the seven groups,
# the filter group the third. The group's sub-menu opens to its right, level with the group: SVF,
# HP/LP, Formant, Comb.
TYPE_MENU_ROWS, FILTER_ROW, FORMANT_ROW = 8, 2, 2
PREVIOUS_PRESET, NEXT_PRESET = "691,13", "715,13"

FORMANT_TYPE = 8
MASTER_FXTYPE = orvik.unit_row(orvik.MASTER) + orvik.FXTYPE
MID_MUTE = orvik.strip_row(1) + orvik.STRIP_MUTE

# Whole-plug-in presets as the window saves them: one deflated entry holding the state; what a
# state leaves out loads its default.
PRESETS = {
    "Alpha": {},
    "Beta": {"master_bandctrl_out": "0.0", "mid_bandctrl_mute": "1.0"},
}


def write_preset(folder, name, values):
    attrs = " ".join(f'{k}="{v}"' for k, v in values.items())
    text = f'<?xml version="1.0" encoding="UTF-8"?>\n\n<VUVOZIR2 presetName="{name}" {attrs}/>'
    with zipfile.ZipFile(os.path.join(folder, name + ".zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        archive.writestr(name + ".kwpreset", text)


def readings(stdout, verb):
    return [float(line.split()[-1]) for line in stdout.splitlines() if line.startswith(verb + " ")]


def keep_picture(shot, name):
    """Copies the screenshot where pictures are collected for looking at, when asked to."""
    folder = os.environ.get("ORVIK_RENDER_DIR")
    if folder and os.path.exists(shot):
        os.makedirs(folder, exist_ok=True)
        shutil.copy(shot, os.path.join(folder, name + ".png"))


def type_menu_places(test, work):
    """Where the pointer finds the filter group, its sub-menu and Formant: the rows measured on the
    menu the chooser opens, which sizes them with the content around it."""
    menu = work.path("type-menu.png")
    home = work.path("home")
    os.makedirs(home, exist_ok=True)
    result = orvik.run_host("editor", "--seconds", "1", "--input",
                            "wait 300; click %d,%d; wait 800; shot %s" % (*MASTER_CHOOSER, menu),
                            timeout=180, check=False, env=dict(os.environ, HOME=home))
    test.assertEqual(result.returncode, 0, result.stderr)
    left, top, right, bottom = orvik.menu_face(menu, MASTER_CHOOSER)
    row = (bottom - top) / TYPE_MENU_ROWS
    group_y = int(top + (FILTER_ROW + 0.5) * row)
    sub_x = int(right + row)
    formant_y = int(top + (FILTER_ROW + FORMANT_ROW + 0.5) * row)
    return ["%d,%d" % p for p in (((left + right) // 2, group_y), (sub_x, group_y), (sub_x, formant_y))]


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class HostedWindowTest(unittest.TestCase):
    def run_window(self, work, script):
        home = work.path("home")
        os.makedirs(home, exist_ok=True)
        env = dict(os.environ, HOME=home)
        shot = work.path("window.png")
        result = orvik.run_host("editor", "--seconds", "1", "--with-audio", "--screenshot", shot, "--input", script,
                                timeout=180, check=False, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        # Sanitizer builds cannot count allocations and leave the count out.
        counted = re.search(r"audio-thread allocations (\d+)", result.stdout)
        if counted:
            self.assertEqual(counted.group(1), "0")
        return result.stdout, shot

    def test_type_picked_from_the_chooser_menu_reaches_the_parameter_and_the_sound(self):
        with orvik.Workdir() as work:
            filter_group, filter_submenu_entry, formant = type_menu_places(self, work)
            stdout, shot = self.run_window(
                work,
                f"wait 300; param {MASTER_FXTYPE}; level; wait 40; level; wait 40; level; "
                "click %d,%d; " % MASTER_CHOOSER +
                f"wait 800; move {filter_group}; wait 600; "
                f"move {filter_submenu_entry}; wait 400; click {formant}; wait 1000; "
                f"param {MASTER_FXTYPE}; level; wait 40; level; wait 40; level")
            keep_picture(shot, "hosted-type-from-chooser")
        before, after = readings(stdout, "param")
        self.assertEqual(before, 0.0)
        self.assertAlmostEqual(after, orvik.fxtype_value(FORMANT_TYPE), places=5)
        levels = readings(stdout, "level")
        plain, filtered = sum(levels[:3]) / 3, sum(levels[3:]) / 3
        self.assertGreater(plain, 0.1)
        # The vowel filter keeps a few formant bands of the noise.
        self.assertLess(filtered, 0.7 * plain)

    def test_preset_arrows_step_through_the_preset_folder(self):
        with orvik.Workdir() as work:
            folder = os.path.join(work.path("home"), ".local/share/Audio/Presets/KW-Plugins/KW-ORVIK2")
            os.makedirs(folder)
            for name, values in PRESETS.items():
                write_preset(folder, name, values)
            saved = work.path("stepped.bin")
            # The window ignores a step until the previous load has been applied.
            step = f"wait 1500; param {orvik.MASTER_OUT}; param {MID_MUTE}; level; wait 40; level"
            stdout, shot = self.run_window(
                work,
                f"wait 300; level; wait 40; level; "
                f"click {NEXT_PRESET}; {step}; click {NEXT_PRESET}; {step}; click {PREVIOUS_PRESET}; {step}; "
                f"save {saved}")
            keep_picture(shot, "hosted-preset-stepped")
            with open(saved, "rb") as f:
                state = f.read()
        params = readings(stdout, "param")
        # With no current preset the first step takes the first file; the second, the next one;
        # back again with the other arrow.
        self.assertEqual(params, [0.5, 0.0, 0.0, 1.0, 0.5, 0.0])
        self.assertIn(b'presetName="Alpha"', state)
        levels = readings(stdout, "level")
        start, alpha, beta, alpha_again = (sum(levels[i:i + 2]) / 2 for i in range(0, 8, 2))
        self.assertGreater(start, 0.1)
        self.assertAlmostEqual(alpha / start, 1.0, delta=0.2)
        # The master output at its lowest is 16 dB down, and the mid band is muted.
        self.assertLess(beta, 0.2 * alpha)
        self.assertAlmostEqual(alpha_again / alpha, 1.0, delta=0.2)


if __name__ == "__main__":
    unittest.main()
