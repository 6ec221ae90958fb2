"""The editor opens and closes repeatedly in a host window (needs an X server, e.g. xvfb-run)."""
import os
import unittest

import orvik


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class EditorTest(unittest.TestCase):
    def test_open_and_close_repeatedly(self):
        result = orvik.run_host("editor", "--seconds", "0.3", "--repeat", "3", timeout=120)
        self.assertEqual(result.stdout.count("editor 1150x670"), 3)


if __name__ == "__main__":
    unittest.main()
