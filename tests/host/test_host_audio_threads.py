"""Call orders of hosts whose audio thread keeps running while another thread re-prepares the
instance, and of hosts that move the bands' switches from several threads at once, made through
the bare VST2 entry."""
import re
import unittest

import orvik


class AudioDuringPrepareTest(unittest.TestCase):
    def test_audio_survives_reprepares_and_sounds_as_before_afterwards(self):
        # The host's outputs are NaN before every block: a block the plug-in left partly unwritten
        # (a silenced block that missed a channel or a sample included) counts as non-finite.
        for change, rounds in (("mains", 200), ("rate", 60), ("block", 60)):
            with self.subTest(change=change):
                result = orvik.run_barehost("audio-during-prepare", "--change", change, "--rounds", str(rounds),
                                            timeout=300)
                out = result.stdout
                found = re.search(r"re-prepares (\d+) \(\w+\), blocks (\d+), silent blocks (\d+), "
                                  r"blocks with non-finite output (\d+)", out)
                self.assertIsNotNone(found, out)
                self.assertEqual(int(found.group(4)), 0, out)
                self.assertGreater(int(found.group(2)), int(found.group(3)), out)

                after = re.search(r"afterwards: finite (\w+), silent (\w+), largest difference from a fresh "
                                  r"instance ([\d.e+-]+|nan|inf)", out)
                self.assertIsNotNone(after, out)
                self.assertEqual(after.group(1), "yes", out)
                self.assertEqual(after.group(2), "no", out)
                # Once the re-prepares are over, the same signal sounds as through a new instance.
                self.assertLess(float(after.group(3)), 1e-4, out)

    def test_two_reprepares_beside_a_held_process_call_each_keep_to_one_limit(self):
        # A process call held inside for 1.5 s while two host threads re-prepare at once: both are
        # refused, each within the one half-second limit of a re-prepare (a call that waited for
        # the other thread's re-prepare first and then for the call inside took a second).
        result = orvik.run_barehost("audio-during-prepare", "--change", "two-at-once", "--rounds", "3",
                                    "--hold-ms", "1500", timeout=300)
        out = result.stdout
        found = re.search(r"longest re-prepare beside a held process call: ([\d.]+) ms", out)
        self.assertIsNotNone(found, out)
        self.assertGreater(float(found.group(1)), 400.0, out)
        self.assertLess(float(found.group(1)), 750.0, out)
        after = re.search(r"afterwards: finite (\w+), silent (\w+), largest difference from a fresh "
                          r"instance ([\d.e+-]+|nan|inf)", out)
        self.assertIsNotNone(after, out)
        self.assertEqual((after.group(1), after.group(2)), ("yes", "no"), out)
        self.assertLess(float(after.group(3)), 1e-4, out)


class SwitchClicksTest(unittest.TestCase):
    def test_no_switch_peaks_above_the_steady_output(self):
        # A host's deactivate and activate, and its bypass, both ways: between blocks as a DAW's
        # buttons do, and from another thread while a process call is inside. The sine's phase
        # at each switch-on differs from round to round.
        for switch in ("mains", "bypass"):
            for inside in (False, True):
                for frequency in (100, 1000):
                    with self.subTest(switch=switch, inside=inside, frequency=frequency):
                        args = ["switch-clicks", "--switch", switch, "--frequency", str(frequency), "--rounds", "20"]
                        result = orvik.run_barehost(*args, *(["--inside"] if inside else []), timeout=300)
                        out = result.stdout
                        found = re.search(r"switches (\d+) .*switch-on ([\d.e+-]+|nan|inf), switch-off "
                                          r"([\d.e+-]+|nan|inf); over 1.2: switch-ons (\d+), switch-offs (\d+)", out)
                        self.assertIsNotNone(found, out)
                        self.assertEqual(int(found.group(1)), 20, out)
                        self.assertEqual(int(found.group(4)), 0, out)
                        self.assertEqual(int(found.group(5)), 0, out)
                        # The switch-on leads somewhere: the sound comes back.
                        self.assertGreater(float(found.group(2)), 0.5, out)


class SwitchStormTest(unittest.TestCase):
    def test_switches_from_four_threads_keep_the_rule(self):
        # Under ThreadSanitizer this is also the lock-order check: every host thread's write-back
        # of another switch must take no listener lock inside another.
        result = orvik.run_barehost("switch-storm", "--threads", "4", "--calls", "3000", timeout=300)
        found = re.search(r"bands soloed (\d+), soloed and muted (\d+), solo afterwards mutes the others: (\w+)",
                          result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertLessEqual(int(found.group(1)), 1)
        self.assertEqual(int(found.group(2)), 0)
        self.assertEqual(found.group(3), "yes")


if __name__ == "__main__":
    unittest.main()
