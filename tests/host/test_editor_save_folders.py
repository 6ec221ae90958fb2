"""Saving into a preset folder that is gone (removed after it was chosen, or set in the settings
file): the folder is made and the chooser opens in it, so that Return saves the preset there under
its own name, with a real pointer and keys on the hosted editor."""
import os
import unittest

import orvik
from test_editor_close import write_settings
from test_editor_undo_steps import state_of

SAVE, SAVE_AS = "757,13", "828,13"
# The low band's first unit: its Menu button and the menu's "Save as...".
UNIT_MENU, UNIT_SAVE_AS = "75,129", "118,142"
# Over the chooser, which takes the keys as a window does under the pointer.
OVER_THE_CHOOSER = "575,400"


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class SaveIntoAMissingFolderTest(unittest.TestCase):
    # What is pressed, the settings key of the folder it saves into, and the file Return saves
    # there: the name offered is the preset's ("Preset" on a fresh instance) or, for a unit
    # without a preset, "Unit Preset".
    ROWS = (
        ("Save of a never-saved preset", f"click {SAVE}", "presetLocation", "Preset.zip"),
        ("Save As", f"click {SAVE_AS}", "presetLocation", "Preset.zip"),
        ("unit Save as", f"click {UNIT_MENU}; wait 1000; click {UNIT_SAVE_AS}", "presetLocation_fxunit",
         "Unit Preset.kworvx"),
    )

    def test_the_missing_folder_is_made_and_the_preset_saved_in_it_under_its_own_name(self):
        for name, press, key, saved in self.ROWS:
            with self.subTest(name), orvik.Workdir() as work:
                home, parent = work.path("home"), work.path("parent")
                os.makedirs(home)
                os.makedirs(parent)
                folder = os.path.join(parent, "Gone")
                write_settings(home, {key: folder})
                state = work.path("state.bin")
                result = orvik.run_host("editor", "--seconds", "1", "--input",
                                        f"wait 300; {press}; wait 1500; move {OVER_THE_CHOOSER}; key Return; "
                                        f"wait 1500; save {state}",
                                        timeout=180, check=False, env=dict(os.environ, HOME=home))
                self.assertEqual(result.returncode, 0, result.stderr[-2000:])
                self.assertEqual(os.listdir(parent), ["Gone"], "nothing is written beside the folder")
                self.assertEqual(os.listdir(folder), [saved])
                if key == "presetLocation":
                    self.assertEqual(state_of(state)["presetName"], "Preset", "the preset keeps its name")


if __name__ == "__main__":
    unittest.main()
