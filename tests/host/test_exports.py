"""The plug-in file lets a host see its two entry points and nothing else: the embedded fonts,
icons and the framework stay private to it."""
import os
import subprocess
import unittest


class ExportsTest(unittest.TestCase):
    def test_only_the_entry_points_are_exported(self):
        plugin = os.environ["ORVIK_PLUGIN"]
        listing = subprocess.run(["nm", "-D", "--defined-only", plugin], check=True,
                                 capture_output=True, text=True).stdout
        exported = {line.split()[-1] for line in listing.splitlines() if line.strip()}
        self.assertEqual(exported, {"VSTPluginMain", "main"})


if __name__ == "__main__":
    unittest.main()
