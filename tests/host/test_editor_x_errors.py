"""X errors on the plug-in's own connection reach the host's handler, one per process, and a GTK host
ends on any of them. Every hosted run here fails on the first X error (orvik.py sets
ORVIK_X_ERRORS=fatal); these runs do what once in a while made one: the first Save as of a fresh
process, whose chooser is a new window with new shared-memory images, and a host that hides its
window under the plug-in's open windows."""
import os
import unittest

import orvik

MENU, SAVE_AS = "373,13", "828,13"
OPEN_PRESET_FOLDER = "460,179"
# Fresh processes in a normal run; ORVIK_SAVE_AS_RUNS=50 for the long check.
RUNS = int(os.environ.get("ORVIK_SAVE_AS_RUNS", "6"))


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class XErrorsTest(unittest.TestCase):
    def test_the_host_policy_is_fatal(self):
        self.assertEqual(os.environ.get("ORVIK_X_ERRORS"), "fatal")

    def test_first_save_as_of_fresh_processes(self):
        with orvik.Workdir() as work:
            env = dict(os.environ, HOME=work.path(""))
            for run in range(RUNS):
                result = orvik.run_host("editor", "--seconds", "0.3", "--input",
                                        f"click {SAVE_AS}; wait 400; hide; wait 300; show; wait 300",
                                        timeout=120, check=False, env=env)
                self.assertEqual(result.returncode, 0, f"run {run + 1}: {result.stderr[-1500:]}")
                self.assertNotIn("X error", result.stderr)
