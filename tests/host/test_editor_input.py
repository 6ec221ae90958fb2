"""A real pointer at the hosted editor, through the X server's XTest extension."""
import os
import unittest

import orvik


def run_input(script, seconds="0.3"):
    return orvik.run_host("editor", "--seconds", seconds, "--input", script, timeout=120, check=False)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class EditorInputTest(unittest.TestCase):
    def test_script_reports_every_parameter_after_the_pointer_moved(self):
        result = run_input("move 5,5; click 1,1; wait 20; params")
        self.assertEqual(result.returncode, 0, result.stderr)
        params = [line for line in result.stdout.splitlines() if line.startswith("param ")]
        self.assertEqual(len(params), orvik.NUM_PARAMS)

    def test_unreadable_steps_are_refused(self):
        for script in ("jump 1,2", "click 1", "drag 1,2>3", "wait x"):
            with self.subTest(script=script):
                self.assertNotEqual(run_input(script, "0.1").returncode, 0)


if __name__ == "__main__":
    unittest.main()
