"""What one press of Undo gives back, driven with a real pointer on the hosted editor: the whole
state from before the gesture (every parameter, the unit orders and the preset name)."""
import os
import re
import unittest
import zipfile

import orvik
from test_editor_close import write_settings
from test_editor_window import keep_picture

UNDO, REDO = "943,13", "1003,13"
MENU, INITIALIZE, NEXT_PRESET = "373,13", "460,94", "715,13"
# The low band's first unit: its Menu button and the first preset of its menu.
UNIT_MENU, FIRST_UNIT_PRESET = "75,129", "118,174"
LOW1 = orvik.unit_row(0, 0)
LOW_MUTE = orvik.strip_row(0) + orvik.STRIP_MUTE
MID_SOLO = orvik.strip_row(1) + orvik.STRIP_SOLO
# The band strips' M and S switches of the default window.
LOW_MUTE_SWITCH, MID_SOLO_SWITCH = "156,40", "476,40"
SWITCHES = [f"{band}_bandctrl_{switch}" for band in ("low", "mid", "high") for switch in ("mute", "solo")]


def state_of(path):
    """The attributes of the saved state's root element."""
    with open(path, "rb") as f:
        data = f.read()
    text = data[data.index(b"<VUVOZIR2"):].split(b"/>")[0].decode("utf-8")
    return dict(re.findall(r'(\w+)="([^"]*)"', text))


def write_whole_preset(folder, name, attributes):
    fields = " ".join(f'{key}="{value}"' for key, value in attributes.items())
    text = f'<?xml version="1.0" encoding="UTF-8"?>\n\n<VUVOZIR2 presetName="{name}" {fields}/>'
    with zipfile.ZipFile(os.path.join(folder, name + ".zip"), "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(name + ".kwpreset", text)


def write_unit_preset(folder, name, fx_index, knob, mix):
    """A unit preset without modulation: every knob at `knob`, every switch on."""
    fields = {"fxindex": fx_index}
    for k in range(1, 5):
        fields.update({f"knobUnit{k}_mainknob": knob, f"knobUnit{k}_modknob1_dep": 0.5,
                       f"knobUnit{k}_modknob1_src": 0, f"knobUnit{k}_modknob2_dep": 0.5,
                       f"knobUnit{k}_modknob2_src": 0, f"button{k}": 1.0})
    fields.update({"sliderUnit_slider": mix, "sliderUnit_modknob1_dep": 0.5, "sliderUnit_modknob1_src": 0,
                   "sliderUnit_modknob2_dep": 0.5, "sliderUnit_modknob2_src": 0, "presetname": name})
    text = " ".join(f'{key}="{value}"' for key, value in fields.items())
    with open(os.path.join(folder, name + ".kworvx"), "w") as f:
        f.write(f'<?xml version="1.0" encoding="UTF-8"?>\n\n<kworvx {text}/>\n')


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class OneUndoOneGestureTest(unittest.TestCase):
    def run_steps(self, work, script, settings):
        home = work.path("home")
        os.makedirs(home, exist_ok=True)
        write_settings(home, settings)
        result = orvik.run_host("editor", "--seconds", "1", "--input", script, timeout=180, check=False,
                                env=dict(os.environ, HOME=home))
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])

    def assert_same_state(self, before, after):
        differing = {key: (before.get(key), after.get(key)) for key in set(before) | set(after)
                     if before.get(key) != after.get(key)}
        self.assertEqual(differing, {}, "what one undo left different from the state before the gesture")

    def test_one_undo_takes_back_a_whole_unit_preset_load(self):
        # A saved preset whose low first unit is a chorus with both slots of its first knob
        # modulated; the unit preset is a plain simple delay. The type, the knobs, the switches,
        # the mix, the cleared slots and the preset's "*" all go with one press.
        with orvik.Workdir() as work:
            presets, unit_presets = work.path("presets"), work.path("unit-presets")
            os.makedirs(presets)
            os.makedirs(unit_presets)
            write_whole_preset(presets, "Base", {"low_unit1_fxtype": 10, "low_unit1_knob1": 0.25,
                                                 "low_unit1_modsrc11": 2, "low_unit1_moddep11": 0.8,
                                                 "low_unit1_modsrc12": 5, "low_unit1_moddep12": 0.3})
            write_unit_preset(unit_presets, "Echo", 1, 0.9, 0.7)
            before, loaded, after = (work.path(n) for n in ("before.bin", "loaded.bin", "after.bin"))
            self.run_steps(work, f"click {NEXT_PRESET}; until {LOW1 + orvik.MODSRC}=0.2; wait 1500; save {before}; "
                                 f"click {UNIT_MENU}; wait 1000; click {FIRST_UNIT_PRESET}; "
                                 f"until {LOW1 + orvik.FXTYPE}={orvik.fxtype_value(1)}; wait 1500; save {loaded}; "
                                 f"click {UNDO}; wait 1500; save {after}",
                           {"presetLocation": presets, "presetLocation_fxunit": unit_presets})
            before, loaded, after = state_of(before), state_of(loaded), state_of(after)
        self.assertEqual((before["presetName"], float(before["low_unit1_fxtype"]), float(before["low_unit1_modsrc11"])),
                         ("Base", 10, 2), "the saved preset was loaded")
        self.assertEqual((loaded["presetName"], float(loaded["low_unit1_fxtype"]), float(loaded["low_unit1_modsrc11"])),
                         ("Base*", 1, 0), "the unit preset was loaded")
        self.assertAlmostEqual(float(loaded["low_unit1_knob1"]), 0.9, places=5)
        self.assert_same_state(before, after)

    def test_undo_and_redo_give_back_the_switches_the_mute_and_solo_rule_wrote(self):
        # Soloing mid mutes low and high; un-soloing it clears both mutes, the one set by hand
        # before included. Each press is one step, and stepping back and forth through the three
        # (twice) lands on the state saved after each press, written by nothing but the history.
        with orvik.Workdir() as work:
            pressed = [work.path(f"pressed{i}.bin") for i in range(4)]
            stepped = [work.path(f"stepped{i}.bin") for i in range(12)]
            presses = [f"save {pressed[0]}",
                       f"click {LOW_MUTE_SWITCH}; until {LOW_MUTE}=1; wait 1000; save {pressed[1]}",
                       f"click {MID_SOLO_SWITCH}; until {MID_SOLO}=1; wait 1000; save {pressed[2]}",
                       f"click {MID_SOLO_SWITCH}; until {MID_SOLO}=0; wait 1000; save {pressed[3]}"]
            buttons = [UNDO] * 3 + [REDO] * 3
            steps = [f"click {button}; wait 1000; save {path}" for button, path in zip(buttons * 2, stepped)]
            self.run_steps(work, "wait 500; " + "; ".join(presses + steps), {})
            pressed, stepped = [state_of(p) for p in pressed], [state_of(p) for p in stepped]
        switches = [[float(state[key]) for key in SWITCHES] for state in pressed]
        self.assertEqual(switches, [[0, 0, 0, 0, 0, 0], [1, 0, 0, 0, 0, 0], [1, 0, 0, 1, 1, 0], [0, 0, 0, 0, 0, 0]],
                         "the presses and the rule")
        expected = [2, 1, 0, 1, 2, 3] * 2
        for i, (state, press) in enumerate(zip(stepped, expected)):
            with self.subTest(step=("undo", "redo")[i // 3 % 2] + f" {i % 3 + 1}, round {i // 6 + 1}"):
                self.assertEqual([float(state[key]) for key in SWITCHES], switches[press])
                self.assert_same_state(pressed[press], state)

    def test_one_undo_takes_back_initialize_with_the_preset_name(self):
        with orvik.Workdir() as work:
            presets = work.path("presets")
            os.makedirs(presets)
            write_whole_preset(presets, "Base", {"low_bandctrl_mute": 1, "low_unit1_fxtype": 6})
            before, cleared, after = (work.path(n) for n in ("before.bin", "cleared.bin", "after.bin"))
            self.run_steps(work, f"click {NEXT_PRESET}; until {LOW_MUTE}=1; wait 1500; save {before}; "
                                 f"click {MENU}; wait 1000; click {INITIALIZE}; until {LOW_MUTE}=0; wait 1000; "
                                 f"save {cleared}; click {UNDO}; wait 1500; save {after}",
                           {"presetLocation": presets})
            before, cleared, after = state_of(before), state_of(cleared), state_of(after)
        self.assertEqual((before["presetName"], float(before["low_bandctrl_mute"])), ("Base", 1))
        self.assertEqual((cleared["presetName"], float(cleared["low_bandctrl_mute"])), ("init*", 0))
        self.assert_same_state(before, after)


if __name__ == "__main__":
    unittest.main()
