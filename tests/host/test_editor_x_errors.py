"""X errors on the plug-in's own connection reach the host's handler, one per process, and a GTK host
ends on any of them. Every hosted run here fails on the first X error (orvik.py sets
ORVIK_X_ERRORS=fatal); these runs do what once in a while made one: the first Save as of a fresh
process, whose chooser is a new window with new shared-memory images, and a host that hides its
window under the plug-in's open windows. And the plainest host: a bare X server on which nobody has
named a window manager's atoms, the editor in a window made by XCreateSimpleWindow, with and
without a window manager."""
import contextlib
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import orvik
from test_editor_close import write_settings

MENU, SAVE_AS = "373,13", "828,13"
OPEN_PRESET_FOLDER = "460,179"
# Fresh processes in a normal run; ORVIK_SAVE_AS_RUNS=50 for the long check.
RUNS = int(os.environ.get("ORVIK_SAVE_AS_RUNS", "6"))
# What a user opens in a window: the plug-in menu, an alert (the preset folder is missing), the
# Save as chooser, each put away again, and the last chooser left open when the window closes.
USER_SCRIPT = (f"click {MENU}; wait 500; key Escape; wait 200; click {MENU}; wait 500; click {OPEN_PRESET_FOLDER}; "
               f"wait 800; key Escape; wait 300; click {SAVE_AS}; wait 1200; key Escape; wait 300; click {SAVE_AS}; wait 800")


def start_bare_x_server(screen):
    """An Xvfb that picks its own display number; (server, display), or (None, what it said)."""
    with tempfile.TemporaryFile() as number, tempfile.TemporaryFile() as said:
        server = subprocess.Popen(["Xvfb", "-displayfd", str(number.fileno()), "-screen", "0", screen,
                                   "-nolisten", "tcp"], pass_fds=(number.fileno(),), stderr=said)
        # A bound that only catches a server that never starts.
        give_up = time.monotonic() + 60
        display = ""
        while time.monotonic() < give_up:
            number.seek(0)
            display = number.read().decode()
            if display.endswith("\n") or server.poll() is not None:
                break
            time.sleep(0.01)
        if display.endswith("\n"):
            return server, ":" + display.strip()
        server.terminate()
        server.wait()
        said.seek(0)
        return None, f"exit status {server.returncode}: " + said.read().decode(errors="replace")[-1500:]


@contextlib.contextmanager
def bare_x_server(window_manager=None, screen="1600x1000x24"):
    """A new Xvfb that no other test has used, so no client has named any atom on it; with
    window_manager (a command) that window manager runs on it. Yields the display name."""
    # Beside a whole suite in a Debian root a server once ended without a display number; what it
    # said is kept, and another is started, three at most: the test is about the plug-in, not Xvfb.
    said = []
    for _ in range(3):
        server, display = start_bare_x_server(screen)
        if server is not None:
            break
        said.append(display)
    else:
        raise AssertionError("Xvfb gave no display number:\n" + "\n".join(said))
    manager = None
    try:
        if window_manager:
            manager = subprocess.Popen(window_manager, env=dict(os.environ, DISPLAY=display),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        yield display
    finally:
        for process in (manager, server):
            if process is not None:
                process.terminate()
                process.wait()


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


@unittest.skipUnless(shutil.which("Xvfb"), "no Xvfb for a bare X server")
class PlainWindowTest(unittest.TestCase):
    """The bare host opens the editor three times in one process in its plain window, each time
    using the menu, an alert and the chooser, and closes it with the chooser open."""

    def run_plain_window(self, window_manager=None):
        with orvik.Workdir() as work, bare_x_server(window_manager) as display:
            home = work.path("home")
            write_settings(home, {"presetLocation": work.path("missing")})
            env = dict(os.environ, HOME=home, DISPLAY=display, ORVIK_X_ERRORS="fatal")
            args = ["plain-window", "--opens", "3", "--input", USER_SCRIPT] + (["--window-manager"] if window_manager else [])
            result = orvik.run_barehost(*args, timeout=300, check=False, env=env)
        self.assertEqual(result.returncode, 0, result.stderr[-2000:])
        self.assertNotIn("X error", result.stderr)
        self.assertIn(f"window manager {'yes' if window_manager else 'no'}", result.stdout)
        self.assertIn("opens 3", result.stdout)

    def test_no_x_error_without_a_window_manager(self):
        self.run_plain_window()

    @unittest.skipUnless(shutil.which("openbox"), "openbox is not installed (scripts/install-deps.sh installs it)")
    def test_no_x_error_under_a_window_manager(self):
        self.run_plain_window(["openbox", "--sm-disable"])
