"""The editor opened and closed many times while audio runs, the host automates parameters and
restores states: nothing may crash, produce a non-finite sample or allocate on the audio thread."""
import os
import random
import re
import unittest

import orvik


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class EditorUnderLoadTest(unittest.TestCase):
    def test_hundred_openings_with_audio_automation_and_state_restores(self):
        rng = random.Random(22)
        with orvik.Workdir() as work:
            args = []
            for n in range(6):
                values = [(row, round(rng.random(), 6)) for row in rng.sample(range(orvik.NUM_PARAMS), 120)]
                path = work.path(f"state{n}.bin")
                orvik.run_host("state", *orvik.settings(values), "--state-out", path)
                args += ["--state-during", path]
            result = orvik.run_host("editor", "--seconds", "0.05", "--repeat", "100", "--with-audio",
                                    "--param-thread", *args, timeout=600)

        self.assertEqual(result.stdout.count("editor 1150x670"), 100)
        restores = int(re.search(r"state restores (\d+)", result.stdout).group(1))
        self.assertGreater(restores, 10)
        audio = re.search(r"audio blocks (\d+), non-finite blocks (\d+)(?:, audio-thread allocations (\d+))?",
                          result.stdout)
        self.assertGreater(int(audio.group(1)), 100)
        self.assertEqual(int(audio.group(2)), 0)
        if audio.group(3) is not None:
            self.assertEqual(int(audio.group(3)), 0)


if __name__ == "__main__":
    unittest.main()
