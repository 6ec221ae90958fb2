"""Parameter traffic as hosts make it, while noise plays: random automation of all 613
parameters every few samples, effect types and modulation assignments changing, and parameter
changes and state restores from the message thread and a second thread."""
import random
import unittest

import orvik

RATE = 48000


def modulation_rows():
    """The effect types and modulation slots of every unit, the crossover modulation slots and
    every modulation source's own parameters (LFOs, envelope followers, macros)."""
    rows = set()
    for unit in orvik.ALL_UNITS:
        rows.add(unit + orvik.FXTYPE)
        rows.update(range(unit + orvik.MODSRC, unit + orvik.MODDEP + 10))
    rows.update(range(536, orvik.NUM_PARAMS))  # LFOs, envelope followers, macros, crossover slots
    return rows


class AutomationTest(unittest.TestCase):
    def test_every_parameter_every_few_samples(self):
        # Sixteen random parameters of all 613 jump every 16 samples (about 48000 changes a
        # second), on random block sizes; the host keeps near real time so that the type
        # changes it makes are built and swapped in as in a DAW.
        summary = orvik.render_json("render", "--signal", "noise", "--sidechain", "noise", "--seconds", "20",
                                    "--rate", str(RATE), "--block-random", "1:1024", "--seed", "3",
                                    "--random-automation", "16", "--automation-count", "16", "--pace", "20")
        orvik.assert_clean_render(self, summary)
        self.assertLessEqual(summary["peak"], 30.0)

    def test_effect_types_and_modulation_assignments(self):
        # Every unit on and audible; only types, modulation slots and sources change: one of
        # these 413 parameters every 64 samples, so each unit changes its type and each slot
        # its source or depth about twice a second.
        summary = orvik.render_json("render", "--signal", "noise", "--sidechain", "noise", "--seconds", "20",
                                    "--rate", str(RATE), "--block", "256", "--seed", "4",
                                    "--random-automation", "64", "--automation-count", "1",
                                    "--automation-params", orvik.index_list(modulation_rows()), "--pace", "20")
        orvik.assert_clean_render(self, summary)
        self.assertGreater(summary["peak"], 0.0)

    def test_changes_from_other_threads_while_audio_runs(self):
        # A second thread and the message thread change random parameters the whole time, the
        # audio thread automates too, and the message thread restores whole states in between.
        rng = random.Random(9)
        with orvik.Workdir() as work:
            states = []
            for n in range(4):
                path = work.path(f"state{n}.bin")
                values = [(row, round(rng.random(), 6)) for row in rng.sample(range(orvik.NUM_PARAMS), 200)]
                orvik.run_host("state", *orvik.settings(values), "--state-out", path)
                states += ["--state-during", path]
            summary = orvik.render_json("render", "--signal", "noise", "--sidechain", "noise", "--seconds", "12",
                                        "--rate", str(RATE), "--block-random", "16:512", "--seed", "5",
                                        "--random-automation", "128", "--automation-count", "2",
                                        "--param-thread", "--message-thread-params", *states, "--pace", "4",
                                        timeout=120)
        orvik.assert_clean_render(self, summary)
        self.assertEqual(summary["statesLoadedDuringAudio"], 4)


if __name__ == "__main__":
    unittest.main()
