"""Instances and editors come and go as in a DAW session: many instances opened, run and closed
in one process, and the editor opened and closed over and over while audio and parameter
changes run."""
import json
import math
import os
import re
import unittest

import orvik


class LifecycleTest(unittest.TestCase):
    def test_many_instances_open_run_and_close(self):
        # Every unit gets an effect type, so instances close in the middle of a type change: with
        # 64-sample blocks still fading out towards the build, with 1024-sample blocks after the
        # new nodes were built and swapped in.
        for rate, block, first_type in ((44100, 64, 1), (96000, 1024, 12)):
            types = [(first_type + slot) % orvik.NUM_FX_TYPES + 1 for slot in range(len(orvik.ALL_UNITS))]
            with self.subTest(rate=rate):
                result = orvik.run_host("instances", "--count", "12", "--rounds", "4", "--rate", str(rate),
                                        "--block", str(block), "--blocks", "40",
                                        *orvik.settings((unit + orvik.FXTYPE, orvik.fxtype_value(t))
                                                        for unit, t in zip(orvik.ALL_UNITS, types)),
                                        timeout=120)
                self.assertIn("opened and closed 48 instances", result.stdout)

    def test_close_returns_while_the_host_holds_its_lock(self):
        # A DAW may hold its own lock through effClose, and its callbacks take that lock. The latency
        # that switching the limiter on announces is found on the plug-in's own message thread, which
        # would then wait for the host's lock: the notice waits for the host's next call instead, so
        # that thread never waits for the host, and the close returns at once.
        result = orvik.run_barehost("close-while-host-busy", "--wait-seconds", "2", timeout=60)
        self.assertIn("message thread waited on the host: no", result.stdout)
        close_ms = float(re.search(r"close returned after ([\d.]+) ms", result.stdout).group(1))
        self.assertLess(close_ms, 5000.0)
        self.assertIn("second instance opened and closed", result.stdout)

    @unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
    def test_editor_opens_and_closes_while_audio_and_parameters_run(self):
        result = orvik.run_host("editor", "--seconds", "0.25", "--repeat", "8", "--with-audio", "--param-thread",
                                timeout=120)
        self.assertEqual(result.stdout.count("editor 1150x670"), 8)
        audio = re.search(r"audio blocks (\d+), non-finite blocks (\d+)(?:, audio-thread allocations (\d+))?",
                          result.stdout)
        self.assertIsNotNone(audio, result.stdout)
        self.assertGreater(int(audio.group(1)), 0)
        self.assertEqual(int(audio.group(2)), 0)
        if audio.group(3) is not None:
            self.assertEqual(int(audio.group(3)), 0)

    def test_cost_commands_measure_idle_instances_and_their_lifecycle(self):
        # The benchmark's measurements of what instances cost outside the audio callback; the
        # figures themselves are the benchmark's business, here only that they are measured.
        idle = json.loads(orvik.run_host("idle", "--count", "2", "--seconds", "0.5", "--settle", "0", "--json",
                                         timeout=120).stdout)
        self.assertEqual(idle["count"], 2)
        for key in ("hostAlonePercent", "hostAloneWakeUps", "withInstancesPercent", "withInstancesWakeUps",
                    "addedPercent", "addedWakeUps"):
            self.assertTrue(math.isfinite(idle[key]), key)
        self.assertGreaterEqual(idle["withInstancesPercent"], 0.0)

        with_editor = bool(os.environ.get("DISPLAY"))
        for bare in (False, True):
            with self.subTest(bare=bare):
                args = ["lifecycle", "--count", "3", "--json"]
                if with_editor and not bare:
                    args += ["--editor", "--editor-ms", "200"]
                run = orvik.run_barehost if bare else orvik.run_host
                life = json.loads(run(*args, timeout=120).stdout)
                self.assertEqual(life["count"], 3)
                self.assertGreater(life["createMs"], 0.0)
                self.assertGreater(life["deleteMs"], 0.0)
                if not bare:
                    # The usual case in a project: the only instance in the process deleted.
                    self.assertGreater(life["lastDeleteMs"], 0.0)
                if with_editor and not bare:
                    self.assertGreater(life["editorCloseMs"], 0.0)


if __name__ == "__main__":
    unittest.main()
