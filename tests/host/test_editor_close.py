"""The host closes the plug-in's window while something the window opened is still open over it: an
alert, a file chooser, the Save call-out, the About overlay. The window takes each of them down
first; the host must survive every close."""
import os
import unittest
import zipfile

import orvik

MENU = "373,13"
SAVE, SAVE_AS = "757,13", "828,13"
# Rows of the plug-in menu, which opens below the Menu button.
SET_PRESET_FOLDER, OPEN_PRESET_FOLDER, ABOUT = "460,152", "460,179", "460,376"
# The low band's first unit: its preset menu, then that menu's "Open Preset Folder".
UNIT_PRESET_MENU, UNIT_OPEN_PRESET_FOLDER = "73,128", "140,217"
NEXT_PRESET = "715,13"
# Each kind of close is repeated: the crash it guards against came in about one close in five.
REPEATS = 5


def write_settings(home, values):
    folder = os.path.join(home, ".config/KW-Plugins")
    os.makedirs(folder, exist_ok=True)
    rows = "".join(f'  <VALUE name="{name}" val="{value}"/>\n' for name, value in values.items())
    with open(os.path.join(folder, "KW-ORVIK2.ini"), "w") as f:
        f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n\n<PROPERTIES>\n{rows}</PROPERTIES>\n')


def write_preset(folder, name):
    text = f'<?xml version="1.0" encoding="UTF-8"?>\n\n<VUVOZIR2 presetName="{name}"/>'
    with zipfile.ZipFile(os.path.join(folder, name + ".zip"), "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(name + ".kwpreset", text)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class CloseOverOpenWindowsTest(unittest.TestCase):
    def close_over(self, script, settings=None, preset_folder=False):
        with orvik.Workdir() as work:
            home = work.path("home")
            os.makedirs(home, exist_ok=True)
            values = {"presetLocation": work.path("missing-presets"),
                      "presetLocation_fxunit": work.path("missing-unit-presets")}
            if preset_folder:
                folder = work.path("presets")
                os.makedirs(folder)
                write_preset(folder, "Alpha")
                values["presetLocation"] = folder
            values.update(settings or {})
            write_settings(home, values)
            env = dict(os.environ, HOME=home)
            for attempt in range(REPEATS):
                result = orvik.run_host("editor", "--seconds", "1", "--input", script, timeout=120, check=False,
                                        env=env)
                self.assertEqual(result.returncode, 0, f"close {attempt + 1}: {result.stderr[-2000:]}")

    def test_plugin_menu_alert(self):
        self.close_over(f"click {MENU}; wait 800; click {OPEN_PRESET_FOLDER}; wait 1500")

    def test_unit_preset_alert(self):
        self.close_over(f"click {UNIT_PRESET_MENU}; wait 800; click {UNIT_OPEN_PRESET_FOLDER}; wait 1500")

    def test_save_as_chooser(self):
        self.close_over(f"click {SAVE_AS}; wait 1500")

    def test_preset_folder_chooser(self):
        self.close_over(f"click {MENU}; wait 800; click {SET_PRESET_FOLDER}; wait 1500")

    def test_save_call_out(self):
        # A preset must be current for Save to ask whether to overwrite it.
        self.close_over(f"click {NEXT_PRESET}; wait 1500; click {SAVE}; wait 1500", preset_folder=True)

    def test_about_overlay(self):
        self.close_over(f"click {MENU}; wait 800; click {ABOUT}; wait 1500")


if __name__ == "__main__":
    unittest.main()
