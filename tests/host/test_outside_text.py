"""Text from outside through the bare host: a settings file swapped while instances are created
never hangs a creation, and restores carrying thousands of names no earlier restore had stay as
quick as the first, with the process's memory flat."""
import os
import re
import unittest

import orvik


def numbers(line):
    """The figures of a barehost summary line by their labels."""
    found = {}
    for label, pattern in {
        "worst": r"worst [\d.]+ ms \(less its waits for a core ([\d.]+) ms\)",
        "cpu_first": r"of the process's CPU first ten median ([\d.]+) ms",
        "cpu_last": r"of the process's CPU first ten median [\d.]+ ms, last ten median ([\d.]+) ms",
        "after_ten": r"([\d.]+) MB after ten",
        "end": r"([\d.]+) MB at end",
    }.items():
        match = re.search(pattern, line)
        if match:
            found[label] = float(match.group(1))
    return found


def env_with_home(home):
    env = dict(os.environ, HOME=home, DISPLAY=os.environ.get("DISPLAY", ":99999"))
    # Freed blocks held back by the address sanitizer would count as growth of the process.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "quarantine_size_mb=1"]))
    return env


class SettingsFileSwapTest(unittest.TestCase):
    def test_no_creation_hangs_while_the_file_is_swapped(self):
        # Each creation must be back within the limit, far above the few milliseconds one takes;
        # a creation that met the looping text in an unchecked read never came back.
        with orvik.Workdir() as work:
            result = orvik.run_barehost("settings-swap", "--creations", "20", "--limit-s", "30",
                                        env=env_with_home(work.path("home")), check=False, timeout=900)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("creations 20, hung 0", result.stdout)


class NameFloodTest(unittest.TestCase):
    RESTORES = 120

    def flood(self, *extra):
        with orvik.Workdir() as work:
            result = orvik.run_barehost("name-flood", "--restores", str(self.RESTORES), *extra,
                                        env=env_with_home(work.path("home")), timeout=900)
        return result.stdout, numbers(result.stdout)

    def assert_flat(self, figures, summary):
        # Each restore files 4000 new names of about a kilobyte in all: kept, they add a megabyte a
        # restore. The times are bounded for a slow machine; they must not climb. What climbs is
        # each restore's own work, the process's CPU time: its wall time also holds the time other
        # processes had the cores, which beside the heaviest tests grew fourfold within one run.
        # The bound on the longest leaves out the calling thread's waits for a core too: beside two
        # busy loops on its cores a restore of 10 to 14 ms of the process's CPU took 1.2 to 1.6 s.
        self.assertLess(figures["end"] - figures["after_ten"], 40.0, summary)
        self.assertLess(figures["worst"], 1000.0, summary)
        self.assertLess(figures["cpu_last"], 2.0 * figures["cpu_first"] + 20.0, summary)

    def test_restores_with_new_names_stay_flat_and_apply(self):
        summary, figures = self.flood()
        self.assert_flat(figures, summary)
        self.assertIn("applied yes", summary)
        self.assertIn("unknown names kept no", summary)

    def test_foreign_states_cost_nothing_lasting(self):
        summary, figures = self.flood("--foreign-tag")
        self.assert_flat(figures, summary)
        self.assertIn("applied yes", summary)


if __name__ == "__main__":
    unittest.main()
