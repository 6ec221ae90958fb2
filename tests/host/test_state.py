"""The host chunk seen from a VST2 host: layout, round trips, mute/solo read-back, locks and damaged chunks."""
import os
import random
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ET

import orvik

MAGIC = 0x21324356
UI_KEYS = ["fxOrder1", "fxOrder2", "fxOrder3", "fxHideStates1", "fxHideStates2", "fxHideStates3",
           "bandViewPos1", "bandViewPos2", "bandViewPos3", "lockStates"]


# The host keeps a plug-in's chunk inside a VST2 bank file ("CcnK" ... "FBCh"): a 156-byte
# big-endian header, the chunk size, then the chunk itself.
BANK_HEADER = 156


def bank_chunk(bank):
    assert bank[:4] == b"CcnK" and bank[8:12] == b"FBCh", bank[:12]
    (size,) = struct.unpack(">i", bank[BANK_HEADER:BANK_HEADER + 4])
    return bank[BANK_HEADER + 4:BANK_HEADER + 4 + size]


def bank_of(chunk, template):
    return template[:BANK_HEADER] + struct.pack(">i", len(chunk)) + chunk


def as_version_2(bank, current_program=5):
    """The bank as most hosts write it now: version 2, their current program in the first four of
    the reserved bytes."""
    return bank[:12] + struct.pack(">i", 2) + bank[16:28] + struct.pack(">i", current_program) + bank[32:]


def wrap(text):
    data = text.encode("utf-8")
    return struct.pack("<II", MAGIC, len(data)) + data + b"\0"


def unwrap(chunk):
    magic, length = struct.unpack("<II", chunk[:8])
    assert magic == MAGIC, hex(magic)
    assert length == len(chunk) - 9, (length, len(chunk))
    assert chunk[-1:] == b"\0"
    return chunk[8:8 + length]


def element(chunk):
    return ET.fromstring(unwrap(chunk))


def chunk_text(root):
    """Serialises an element in the plug-in's own form (declaration, one line, attributes in order)."""
    attrs = " ".join(f'{k}="{escape(v)}"' for k, v in root.attrib.items())
    return f'<?xml version="1.0" encoding="UTF-8"?>\n\n<{root.tag} {attrs}/>'


def escape(value):
    return (value.replace("&", "&amp;").replace('"', "&quot;").replace("<", "&lt;").replace(">", "&gt;"))


class StateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with orvik.Workdir() as work:
            cls.bank_template = cls.save_bank(work)
            cls.fresh = bank_chunk(cls.bank_template)

    @classmethod
    def save_bank(cls, work, *args, state_in=None):
        out = work.path("out.bin")
        extra = ["--state-in", state_in] if state_in else []
        orvik.run_host("state", *extra, *args, "--state-out", out)
        with open(out, "rb") as f:
            return f.read()

    @classmethod
    def save(cls, work, *args, state_in=None):
        """The plug-in's own chunk after the host has applied the arguments."""
        return bank_chunk(cls.save_bank(work, *args, state_in=state_in))

    @classmethod
    def load_and_save(cls, work, chunk, *args):
        src = work.path("in.bin")
        with open(src, "wb") as f:
            f.write(bank_of(chunk, cls.bank_template))
        return cls.save(work, *args, state_in=src)

    def test_fresh_chunk_layout(self):
        root = element(self.fresh)
        self.assertEqual(root.tag, "VUVOZIR2")
        self.assertEqual(len(root), 0)
        names = list(root.attrib.keys())
        self.assertEqual(len(names), 626)
        self.assertEqual(names[:13], ["pluginVersion", "presetName", "lastPresetFolder"] + UI_KEYS)
        self.assertEqual(names[13], "low_bandctrl_lim")
        self.assertEqual(names[17], "low_bandctrl_in")
        self.assertEqual(names[-1], "macrodisp_onoff")
        expected = {"pluginVersion": "1.200000047683716", "presetName": "Preset", "lastPresetFolder": "",
                    "fxOrder1": "0_1_2_3_4", "fxHideStates2": "0_1_1_1_1", "bandViewPos3": "0.f",
                    "lockStates": "0_0_0_0", "low_unit1_onoff": "1.0", "low_bandctrl_in": "0.5"}
        for key, value in expected.items():
            self.assertEqual(root.attrib[key], value, key)
        # The element itself stands on one line after the declaration, as the framework writes it.
        body = unwrap(self.fresh).split(b"?>", 1)[1].strip()
        self.assertTrue(body.startswith(b"<VUVOZIR2 pluginVersion=") and body.endswith(b"/>"))
        self.assertNotIn(b"\n", body)

    def test_numbers_use_the_double_format(self):
        with orvik.Workdir() as work:
            root = element(self.save(work, "--set", "4=0.3", "--set", f"9={5 / 22}", "--set", "8=0",
                                     "--set", "7=0.25"))
        self.assertEqual(root.attrib["low_bandctrl_in"], "0.300000011920929")
        self.assertEqual(root.attrib["low_unit1_fxtype"], "5.0")
        self.assertEqual(root.attrib["low_unit1_onoff"], "0.0")
        self.assertEqual(root.attrib["low_bandctrl_out"], "0.25")

    def test_state_reloads_to_identical_bytes(self):
        rng = random.Random(7)
        settings = []
        for index in rng.sample(range(613), 120):
            if index in (1, 2, 164, 165, 327, 328):
                continue
            settings += ["--set", f"{index}={rng.random():.6f}"]
        with orvik.Workdir() as work:
            first = self.save(work, *settings)
            root = element(first)
            root.attrib["presetName"] = "Night & Day*"
            root.attrib["fxOrder1"] = "4_3_2_1_0"
            root.attrib["fxHideStates2"] = "1_0_1_0_1"
            root.attrib["bandViewPos3"] = "12.5"
            root.attrib["lockStates"] = "0_1_0_0"
            self.assertEqual(self.load_and_save(work, first), first)
            custom = wrap(chunk_text(root))
            second = self.load_and_save(work, custom)
            third = self.load_and_save(work, second)
        self.assertEqual(element(second).attrib, root.attrib)
        self.assertEqual(second, third)

    def test_a_bank_of_version_two_is_heard_seen_and_saved(self):
        # Master out down and the low band muted: a state heard in any render of noise.
        with orvik.Workdir() as work:
            one = work.path("one.fxb")
            orvik.run_host("state", "--set", "494=0.2", "--set", "1=1", "--state-out", one)
            with open(one, "rb") as f:
                bank = f.read()
            two = work.path("two.fxb")
            with open(two, "wb") as f:
                f.write(as_version_2(bank))
            renders = {}
            for name, state_in in (("default", []), ("version 1", ["--state-in", one]), ("version 2", ["--state-in", two])):
                left, right, _ = orvik.render_stereo(work, "--signal", "noise", "--seconds", "0.5", *state_in)
                renders[name] = (left, right)
            seen = orvik.info_with_state(two)["parameters"]
            saved = self.save(work, state_in=two)
        self.assertEqual(renders["version 2"], renders["version 1"])
        self.assertNotEqual(renders["version 2"], renders["default"])
        self.assertAlmostEqual(seen[494]["value"], 0.2, places=6)
        self.assertEqual(seen[1]["value"], 1)
        self.assertEqual(saved, bank_chunk(bank))

    def test_a_file_that_is_no_bank_of_version_one_or_two_stops_every_command(self):
        bank = self.bank_template
        cases = {
            "version3": (bank[:12] + struct.pack(">i", 3) + bank[16:], "a bank of version 3"),
            "cut": (bank[:-100], "follow its header"),
            "program": (bank[:8] + b"FPCh" + bank[12:], "of kind 'FPCh'"),
        }
        with orvik.Workdir() as work:
            out = work.path("out.f32")
            commands = {"info": ["--json"], "render": ["--signal", "noise", "--seconds", "0.1", "--out", out],
                        "state": ["--state-out", out]}
            for name, (data, reason) in cases.items():
                path = work.path(name + ".fxb")
                with open(path, "wb") as f:
                    f.write(data)
                for command, args in commands.items():
                    with self.subTest(bank=name, command=command):
                        result = orvik.run_host(command, "--state-in", path, *args, check=False)
                        self.assertNotEqual(result.returncode, 0)
                        self.assertIn(f"cannot read state {path}: ", result.stderr)
                        self.assertIn(reason, result.stderr)
                        self.assertFalse(os.path.exists(out))
                        self.assertEqual(result.stdout, "")

    def test_host_reads_back_exclusive_solo(self):
        with orvik.Workdir() as work:
            state = work.path("solo.bin")
            orvik.run_host("state", "--set", "2=1", "--state-out", state)
            low = orvik.info_with_state(state)["parameters"]
            orvik.run_host("state", "--state-in", state, "--set", "165=1", "--state-out", state)
            mid = orvik.info_with_state(state)["parameters"]
        values = lambda params: [params[i]["value"] for i in (1, 2, 164, 165, 327, 328)]
        self.assertEqual(values(low), [0, 1, 1, 0, 1, 0])
        self.assertEqual(values(mid), [1, 0, 0, 1, 1, 0])

    def test_restore_right_after_creation_restores_locks(self):
        root = element(self.fresh)
        root.attrib["lockStates"] = "1_0_0_1"
        for key in ("low_bandctrl_in", "low_bandctrl_wid", "low_bandctrl_pan", "low_bandctrl_out", "master_bandctrl_in"):
            root.attrib[key] = "0.125"
        with orvik.Workdir() as work:
            loaded = element(self.load_and_save(work, wrap(chunk_text(root))))
        self.assertEqual(loaded.attrib["lockStates"], "1_0_0_1")
        for key in ("low_bandctrl_in", "low_bandctrl_wid", "low_bandctrl_pan", "low_bandctrl_out", "master_bandctrl_in"):
            self.assertEqual(loaded.attrib[key], "0.125", key)

    def test_missing_attributes_load_their_defaults(self):
        text = '<VUVOZIR2 presetName="Sparse" low_bandctrl_out="0.25" low_unit1_onoff="0.0"/>'
        with orvik.Workdir() as work:
            loaded = element(self.load_and_save(work, wrap(text)))
        self.assertEqual(loaded.attrib["presetName"], "Sparse")
        self.assertEqual(loaded.attrib["low_bandctrl_out"], "0.25")
        self.assertEqual(loaded.attrib["low_unit1_onoff"], "0.0")
        fresh = element(self.fresh).attrib
        for key in ("low_bandctrl_in", "low_unit2_onoff", "lfo_unit1_wid", "env_unit1_lp", "fxOrder1", "lockStates"):
            self.assertEqual(loaded.attrib[key], fresh[key], key)

    def test_damaged_chunks_leave_the_state_alone(self):
        good = self.fresh.replace(b'presetName="Preset"', b'presetName="Other!"')
        good = struct.pack("<II", MAGIC, len(good) - 9) + good[8:]
        rng = random.Random(11)
        cases = {
            "empty": b"",
            "header only": good[:8],
            "wrong magic": b"XXXX" + good[4:],
            "zero length": good[:4] + struct.pack("<I", 0) + good[8:],
            "not xml": wrap("this is not a state"),
            "truncated": good[: len(good) // 2],
            "cut at the end": good[:-3],
            "random": bytes(rng.randrange(256) for _ in range(3000)),
            "random behind the magic": struct.pack("<II", MAGIC, 3000) + bytes(rng.randrange(256) for _ in range(3000)),
            "document type": wrap('<!DOCTYPE x [<!ENTITY a "&a;&a;">]><VUVOZIR2 presetName="&a;"/>'),
            "deep nesting": wrap("<VUVOZIR2>" + "<a>" * 100000),
        }
        with orvik.Workdir() as work:
            for name, chunk in cases.items():
                with self.subTest(name=name):
                    self.assertEqual(self.load_and_save(work, chunk), self.fresh)

    def test_mutated_chunks_give_sane_values(self):
        rng = random.Random(5)
        names = list(element(self.fresh).attrib.keys())[13:]
        with orvik.Workdir() as work:
            for round_ in range(12):
                chunk = bytearray(self.fresh)
                for _ in range(40):
                    at = rng.randrange(60, len(chunk) - 4)
                    chunk[at] = ord(rng.choice('0123456789.-+eEnaif"x '))
                loaded = self.load_and_save(work, bytes(chunk))
                with self.subTest(round=round_):
                    root = element(loaded)
                    self.assertEqual(list(root.attrib.keys())[13:], names)
                    for name in names:
                        value = float(root.attrib[name])
                        self.assertTrue(value == value and abs(value) != float("inf"), name)
                        self.assertGreaterEqual(value, 0.0, name)
                        self.assertLessEqual(value, 22.0, name)

    def test_settings_file_is_not_written_by_a_plain_run(self):
        with orvik.Workdir() as work:
            home = work.path("home")
            os.mkdir(home)
            env = dict(os.environ, HOME=home)
            subprocess.run([orvik.HOST, "state", orvik.PLUGIN, "--set", "4=0.2", "--state-out", work.path("s.bin")],
                           env=env, check=True, capture_output=True, timeout=300)
            self.assertFalse(os.path.exists(os.path.join(home, ".config", "KW-Plugins", "KW-ORVIK2.ini")))


if __name__ == "__main__":
    unittest.main()
