"""State through the host: any parameter values, also after audio has run, reload to the same
chunk in a fresh instance; damaged chunks, loaded one after another or while audio runs, never
crash the plug-in and leave it with a sane state."""
import os
import random
import re
import struct
import unittest

import orvik
from test_state import MAGIC, bank_chunk, bank_of, chunk_text, element, wrap

RATE = 48000


class StateRobustnessTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with orvik.Workdir() as work:
            path = work.path("fresh.bin")
            orvik.run_host("state", "--state-out", path)
            with open(path, "rb") as f:
                cls.bank_template = f.read()
        cls.fresh = bank_chunk(cls.bank_template)

    def save_bank(self, work, name, *args):
        path = work.path(name)
        orvik.run_host("state", *args, "--state-out", path)
        with open(path, "rb") as f:
            return f.read()

    def write_bank(self, work, name, chunk):
        path = work.path(name)
        with open(path, "wb") as f:
            f.write(bank_of(chunk, self.bank_template))
        return path

    def assert_sane(self, chunk):
        root = element(chunk)
        names = list(element(self.fresh).attrib.keys())
        self.assertEqual(list(root.attrib.keys()), names)
        for name in names[13:]:
            value = float(root.attrib[name])
            self.assertTrue(0.0 <= value <= orvik.NUM_FX_TYPES, f"{name}={value}")

    def test_every_parameter_at_random_reloads_to_identical_bytes(self):
        rng = random.Random(613)
        for round_ in range(3):
            values = [(row, round(rng.random(), 6)) for row in range(orvik.NUM_PARAMS)]
            with self.subTest(round=round_), orvik.Workdir() as work:
                first = self.save_bank(work, "first.bin", *orvik.settings(values))
                second = self.save_bank(work, "second.bin", "--state-in", work.path("first.bin"))
                self.assertEqual(bank_chunk(second), bank_chunk(first))

    def test_state_after_automated_audio_reloads_to_identical_bytes(self):
        # Types, modulation and every other parameter moved while audio ran; the chunk taken
        # afterwards restores exactly, in a fresh instance and in one that is playing.
        with orvik.Workdir() as work:
            after = work.path("after.bin")
            summary = orvik.render_json("render", "--signal", "noise", "--sidechain", "noise", "--seconds", "4",
                                        "--rate", str(RATE), "--random-automation", "64", "--automation-count", "8",
                                        "--param-thread", "--pace", "8", "--state-out", after)
            orvik.assert_clean_render(self, summary)
            with open(after, "rb") as f:
                chunk = bank_chunk(f.read())
            reloaded = bank_chunk(self.save_bank(work, "reloaded.bin", "--state-in", after))
            played = work.path("played.bin")
            orvik.render_json("render", "--signal", "noise", "--seconds", "1", "--state-in", after,
                              "--state-out", played)
            with open(played, "rb") as f:
                after_playing = bank_chunk(f.read())
        self.assertEqual(reloaded, chunk)
        self.assertEqual(after_playing, chunk)

    def damaged_chunks(self, rng, count):
        good = self.fresh
        text_length = len(good) - 9
        names = list(element(good).attrib.keys())
        odd_values = ["", "nan", "-nan", "inf", "-inf", "1e39", "-1e39", "99999999999999999999", "0x10", "1,5",
                      "&amp;", "\u00e9\u00e8", "0" * 5000, "-0", "22.9999", "-1", "3.7"]
        chunks = []
        for n in range(count):
            kind = n % 6
            if kind == 0:  # cut anywhere
                chunks.append(good[: rng.randrange(len(good))])
            elif kind == 1:  # random bytes overwritten
                chunk = bytearray(good)
                for _ in range(rng.randint(1, 30)):
                    chunk[rng.randrange(len(chunk))] = rng.randrange(256)
                chunks.append(bytes(chunk))
            elif kind == 2:  # bytes removed or inserted inside the text, length field kept
                chunk = bytearray(good)
                at = rng.randrange(8, len(chunk) - 1)
                if rng.random() < 0.5:
                    del chunk[at:at + rng.randint(1, 200)]
                else:
                    chunk[at:at] = bytes(rng.randrange(256) for _ in range(rng.randint(1, 200)))
                chunks.append(bytes(chunk))
            elif kind == 3:  # odd attribute values in well-formed XML
                root = element(good)
                for name in rng.sample(names, 40):
                    root.attrib[name] = rng.choice(odd_values)
                chunks.append(wrap(chunk_text(root)))
            elif kind == 4:  # a length field that lies
                length = rng.choice([0, 1, text_length - 1, text_length + 1, 2 ** 31 - 1, 2 ** 32 - 1])
                chunks.append(struct.pack("<II", MAGIC, length) + good[8:])
            else:  # the text of another format or none
                chunks.append(rng.choice([wrap("<VUVOZIR2/>"), wrap("<OTHER a='1'/>"), wrap(""), wrap("<" * 10000),
                                          struct.pack("<II", MAGIC, 5) + b"<a/>\0",
                                          bytes(rng.randrange(256) for _ in range(64))]))
        return chunks

    def test_damaged_chunks_loaded_one_after_another(self):
        rng = random.Random(77)
        with orvik.Workdir() as work:
            args = []
            for n, chunk in enumerate(self.damaged_chunks(rng, 360)):
                args += ["--state-in", self.write_bank(work, f"damaged{n}.bin", chunk)]
            final = bank_chunk(self.save_bank(work, "final.bin", *args))
        self.assert_sane(final)

    def random_state(self, work, rng, name, count):
        """A state file with `count` random parameters at random values."""
        values = [(row, round(rng.random(), 6)) for row in rng.sample(range(orvik.NUM_PARAMS), count)]
        path = work.path(name)
        orvik.run_host("state", *orvik.settings(values), "--state-out", path)
        return path

    def states_during(self, work, rng, damaged, random_states):
        """--state-during arguments: damaged chunks, then states with 200 random parameters."""
        args = []
        for n, chunk in enumerate(self.damaged_chunks(rng, damaged)):
            args += ["--state-during", self.write_bank(work, f"damaged{n}.bin", chunk)]
        for n in range(random_states):
            args += ["--state-during", self.random_state(work, rng, f"random{n}.bin", 200)]
        return args

    def test_damaged_and_random_states_restored_while_audio_runs(self):
        rng = random.Random(78)
        with orvik.Workdir() as work:
            args = []
            for n, chunk in enumerate(self.damaged_chunks(rng, 48)):
                args += ["--state-during", self.write_bank(work, f"damaged{n}.bin", chunk)]
                if n % 4 == 0:
                    args += ["--state-during", self.random_state(work, rng, f"random{n}.bin", 150)]
            out = work.path("out.bin")
            summary = orvik.render_json("render", "--signal", "noise", "--sidechain", "noise", "--seconds", "6",
                                        "--rate", str(RATE), "--block-random", "1:2048", "--pace", "1.5",
                                        "--random-automation", "256", "--automation-count", "2", *args,
                                        "--state-out", out, timeout=120)
            with open(out, "rb") as f:
                final = bank_chunk(f.read())
        orvik.assert_clean_render(self, summary)
        self.assertEqual(summary["statesLoadedDuringAudio"], len(args) // 2)
        self.assert_sane(final)

    def test_host_threads_restore_and_save_while_audio_runs(self):
        # Stress: besides the host's main thread, four host threads restore states and save the
        # state in turn as fast as the plug-in answers, while automation, a parameter thread and
        # the plug-in's own timers run. Any unguarded access to the state tree from two threads
        # shows here as a crash or, under the thread sanitizer, as a report.
        rng = random.Random(79)
        with orvik.Workdir() as work:
            args = self.states_during(work, rng, damaged=12, random_states=4)
            out = work.path("out.bin")
            summary = orvik.render_json("render", "--signal", "noise", "--sidechain", "noise", "--seconds", "4",
                                        "--rate", str(RATE), "--block-random", "1:1024", "--pace", "2",
                                        "--random-automation", "128", "--automation-count", "4", "--param-thread",
                                        "--message-thread-params", "--state-threads", "4", *args,
                                        "--state-out", out, timeout=240)
            with open(out, "rb") as f:
                final = bank_chunk(f.read())
        orvik.assert_clean_render(self, summary)
        self.assertGreater(summary["stateThreadRestores"], 40)
        self.assertEqual(summary["unreadableStateSaves"], 0)
        self.assert_sane(final)

    def editor_with_state_traffic(self, seed, repeats, *options):
        """Opens and closes the window `repeats` times while audio runs and three host threads
        restore and save; checks that every window opened, no save was broken and the audio
        stayed finite. Returns (restores, saves)."""
        rng = random.Random(seed)
        with orvik.Workdir() as work:
            args = self.states_during(work, rng, damaged=6, random_states=3)
            result = orvik.run_host("editor", "--repeat", str(repeats), "--with-audio", "--state-threads", "3",
                                    *options, *args, timeout=240)
        self.assertEqual(result.stdout.count("editor 1150x670"), repeats, result.stdout)
        restores = re.search(r"state restores (\d+), saves (\d+), unreadable saves (\d+)", result.stdout)
        self.assertIsNotNone(restores, result.stdout)
        self.assertEqual(int(restores.group(3)), 0)
        self.assertIn("non-finite blocks 0", result.stdout)
        return int(restores.group(1)), int(restores.group(2))

    @unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
    def test_host_threads_restore_and_save_while_the_editor_opens_and_closes(self):
        # With a window open the plug-in's message thread is the host's own GUI thread; restores
        # from it and from host threads, with audio and parameter traffic, while the window
        # opens and closes, never crash and never save a broken chunk.
        restores, _ = self.editor_with_state_traffic(80, 3, "--seconds", "0.8", "--param-thread")
        self.assertGreater(restores, 20)

    @unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
    def test_host_threads_holding_the_host_lock_while_the_window_is_on_screen(self):
        # The host makes one call to the plug-in at a time: its threads hold its lock across
        # every chunk call, and its GUI thread, which is the plug-in's message thread while the
        # window is on screen and runs the plug-in's messages only inside the host's idle calls,
        # takes the same lock for those calls and for restores of its own. A chunk call that
        # waits for the message thread waits for a thread that waits for it: the session must
        # still run at its own pace and end.
        _, saves = self.editor_with_state_traffic(81, 2, "--seconds", "0.5", "--on-desktop")
        self.assertGreater(saves, 0)

if __name__ == "__main__":
    unittest.main()
