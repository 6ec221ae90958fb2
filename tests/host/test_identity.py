"""What a VST2 host sees of the plug-in: identity, capabilities and the parameter list."""
import unittest

import orvik


class IdentityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.info = orvik.info()

    def test_identity(self):
        expected = {
            "name": "KW-ORVIK2", "product": "KW-ORVIK2", "vendor": "KW-Plugins",
            "uniqueId": 1266103095, "uniqueIdText": "Kw37", "version": 66050, "vendorVersion": 66050,
            "category": 1, "numInputs": 3, "numOutputs": 2, "numPrograms": 1, "numParams": 613,
            "programName": "", "hasEditor": True, "canReplacing": True, "programChunks": True,
            "isSynth": False, "noSoundInStop": False, "canDoubleReplacing": False,
            "initialDelay": 0, "vstVersion": 2400,
        }
        for key, value in expected.items():
            with self.subTest(key=key):
                self.assertEqual(self.info[key], value)

    def test_tail_covers_the_echoes_of_the_units_loaded(self):
        """A host that honours "no sound in stop" or a short tail stops processing and cuts the
        echoes off: the flag is never set, and the tail follows what the units run."""
        low, master = orvik.unit_row(0, 0), orvik.unit_row(orvik.MASTER)
        delay, reverb = orvik.fxtype_value(1), orvik.fxtype_value(22)
        time, feedback, decay = orvik.KNOB1, orvik.KNOB1 + 2, orvik.KNOB1 + 1
        # (what, settings, least and most seconds the host may be told)
        rows = [
            ("empty units", [], 0.05, 0.2),
            ("delay of 1 s, half feedback", [(low + orvik.FXTYPE, delay), (low + time, 1.0), (low + feedback, 0.5)],
             10.0, 20.0),
            ("delay of 1 s, full feedback", [(low + orvik.FXTYPE, delay), (low + time, 1.0), (low + feedback, 1.0)],
             30.0, 30.0),
            ("delay switched off", [(low + orvik.FXTYPE, delay), (low + time, 1.0), (low + orvik.ONOFF, 0.0)],
             0.05, 0.2),
            ("reverb, longest decay", [(master + orvik.FXTYPE, reverb), (master + decay, 1.0)], 30.0, 30.0),
            ("reverb, short decay", [(master + orvik.FXTYPE, reverb), (master + decay, 0.1)], 0.5, 5.0),
        ]
        with orvik.Workdir() as work:
            for what, values, least, most in rows:
                with self.subTest(what):
                    state = work.path("state.bin")
                    orvik.run_host("state", *orvik.settings(values), "--state-out", state)
                    info = orvik.info_with_state(state)
                    self.assertFalse(info["noSoundInStop"])
                    seconds = info["tailSize"] / 48000.0
                    self.assertGreaterEqual(seconds, least - 1e-3)
                    self.assertLessEqual(seconds, most + 1e-3)

    def test_can_do_answers(self):
        yes = ["receiveVstTimeInfo", "conformsToWindowRules", "supportsViewDpiScaling", "bypass"]
        no = ["receiveVstEvents", "receiveVstMidiEvent", "receiveVstMidiEvents", "sendVstEvents",
              "sendVstMidiEvent", "sendVstMidiEvents", "openCloseAnyThread"]
        for name in yes:
            self.assertEqual(self.info["canDo"][name], 1, name)
        for name in no:
            self.assertEqual(self.info["canDo"][name], -1, name)
        self.assertEqual(self.info["canDo"]["MPE"], 0)

    def test_pin_properties(self):
        # Active pins placed by speaker arrangement; a stereo pin and the next one make a pair.
        # Short labels hold eight characters.
        active, stereo, speaker = 1, 2, 4
        mono_arrangement, stereo_arrangement = 0, 1
        expected = {
            "inputPins": [("Input L", "Input L", active | stereo | speaker, stereo_arrangement),
                          ("Input R", "Input R", active | speaker, stereo_arrangement),
                          ("Sidechain", "Sidechai", active | speaker, mono_arrangement)],
            "outputPins": [("Output L", "Output L", active | stereo | speaker, stereo_arrangement),
                           ("Output R", "Output R", active | speaker, stereo_arrangement)],
        }
        for direction, pins in expected.items():
            self.assertEqual(len(self.info[direction]), len(pins), direction)
            for index, (label, short, flags, arrangement) in enumerate(pins):
                with self.subTest(direction=direction, index=index):
                    pin = self.info[direction][index]
                    self.assertTrue(pin["answered"])
                    self.assertEqual((pin["label"], pin["shortLabel"], pin["flags"], pin["arrangement"]),
                                     (label, short, flags, arrangement))

        # A host built on the framework's VST2 hosting makes buses of them: stereo in, a mono
        # side-chain, stereo out.
        buses = [(bus["input"], bus["channels"]) for bus in self.info["hostBuses"]]
        self.assertEqual(buses, [(True, 2), (True, 1), (False, 2)])

    def test_parameter_names_and_default_texts(self):
        params = self.info["parameters"]
        self.assertEqual([p["index"] for p in params], list(range(613)))
        self.assertEqual({p["label"] for p in params}, {""})
        rows = {
            0: ("Dummy", ""), 4: ("LowBand In", "0dB"), 5: ("LowBand Width", "100%"), 6: ("LowBand Pan", "C"),
            9: ("Low Unit1 FxType", ""), 170: ("MidBand Out", "0dB"), 331: ("HighBand Width", "100%"),
            489: ("Master Limit", ""), 492: ("Master In", "0dB"), 493: ("Master Pan", "C"),
            522: ("Master FX ModDep41", ""), 526: ("Xover Low/Mid", ""), 529: ("EQ Low Freq", "111.8Hz"),
            531: ("EQ Mid Freq", "1100Hz"), 533: ("EQ High Freq", "4898.9Hz"), 534: ("EQ High Gain", "0dB"),
            537: ("LFO Unit1 Rate", "0.447Hz"), 539: ("LFO Unit1 Offset", "0%"), 545: ("LFO Unit1 Width", "100%"),
            580: ("Env Unit1 HP", "0"), 582: ("Env Unit1 Atk", "53.8ms"), 584: ("Env Unit1 Gain", "+0dB"),
            600: ("Macro1", ""), 608: ("XOver Mod Src1", ""), 612: ("Macro Disp On/Off", ""),
        }
        for index, (name, text) in rows.items():
            with self.subTest(index=index):
                self.assertEqual(params[index]["name"], name)
                # Hosts print the label after the value text, which already carries its unit.
                self.assertEqual(params[index]["label"], "")
                self.assertEqual(params[index]["text"], text)

    def test_value_texts_follow_host_settings(self):
        with orvik.Workdir() as work:
            state = work.path("state.bin")
            orvik.run_host("state", "--set", "4=0.75", "--set", "6=0.25", "--set", "529=1",
                           "--set", "537=0", "--set", "584=0.25", "--state-out", state)
            params = orvik.info_with_state(state)["parameters"]
        self.assertEqual(params[4]["text"], "+8dB")
        self.assertEqual(params[6]["text"], "L : 50")
        self.assertEqual(params[529]["text"], "500Hz")
        self.assertEqual(params[537]["text"], "0.01Hz")
        self.assertEqual(params[584]["text"], "+4dB")

    def test_out_of_range_host_values_are_clamped(self):
        with orvik.Workdir() as work:
            state = work.path("state.bin")
            orvik.run_host("state", "--set", "4=-3", "--set", "5=7", "--set", "6=nan", "--set", "7=inf",
                           "--state-out", state)
            params = orvik.info_with_state(state)["parameters"]
        self.assertEqual(params[4]["value"], 0.0)
        self.assertEqual(params[5]["value"], 1.0)
        self.assertEqual(params[6]["value"], 0.5)
        self.assertEqual(params[7]["value"], 0.5)


if __name__ == "__main__":
    unittest.main()
