"""What a process and an X server share with the plug-in's windows, made through the bare VST2
entry: the one message thread of the process, which runs only inside the host's calls while any
window of the plug-in is open; the host's window, which may hold windows of the host's own beside
the plug-in's; the X server, which another client may hold for itself; and the process, which goes
on after the library is unloaded and exits the usual way, or exits with an instance still open, and
whose pages stay its own."""
import os
import re
import unittest

import orvik
from test_editor_close import write_settings


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class RestoreBesideAnotherWindowTest(unittest.TestCase):
    def test_a_restore_of_an_instance_without_a_window_does_not_wait_for_the_host(self):
        # Another instance's window is open, so the message thread runs only in the host's idle
        # calls, and the host's GUI thread waits for the worker that restores: the restore waited
        # 500 ms for a message thread that could not run, each round.
        result = orvik.run_barehost("restore-beside-window", "--rounds", "3", timeout=120)
        print(result.stdout)
        found = re.search(r"longest restore ([\d.]+) ms, saves answering with it (\d+) of 3, applied (\d+) of 3",
                          result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertLess(float(found.group(1)), 250.0 if orvik.SANITIZED else 50.0, result.stdout)
        # Nothing is lost: a save right after answers with the restore, and the idle calls apply it.
        self.assertEqual(found.group(2), "3", result.stdout)
        self.assertEqual(found.group(3), "3", result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class WindowRescueTest(unittest.TestCase):
    def test_a_window_of_the_hosts_beside_the_plugins_stays_where_it_was(self):
        # A close that cannot have the message thread in time takes the plug-in's open window out
        # of the host's, which the host destroys next: every child of the host's window went with
        # it, the host's own strip beside the plug-in's view unmapped and moved under the root.
        result = orvik.run_barehost("window-rescue", timeout=120)
        print(result.stdout)
        self.assertIn("windows in the host's window before the close 2;", result.stdout)
        self.assertIn("host's strip mapped yes, in the host's window yes", result.stdout)
        # The plug-in's own window is out of the host's, and the instance is deleted later.
        self.assertIn("plug-in windows left in the host's window 0", result.stdout)
        self.assertIn("instance deleted yes", result.stdout)


# (name, clicks into the last window's editor, the plug-in's settings, windows of its own then open):
# the Save As chooser; the plug-in menu's Open Preset Folder with a folder that is missing, which
# opens an alert. While either is open it follows the host's window a few times a second from the
# idle calls, asking the X server whether the plug-in's window is still shown.
OWN_WINDOWS = [
    ("none", "", {}, 0),
    ("a chooser", "828,13", {}, 1),
    ("an alert", "373,13; 460,179", {"presetLocation": "/nonexistent/presets"}, 1),
]


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class ServerHeldByAnotherClientTest(unittest.TestCase):
    def test_no_idle_call_waits_for_a_server_another_client_holds(self):
        # Another client grabs the X server for 300 ms, lets go for 300 ms, and again, while the host
        # idles eight windows on one thread: a paint's writes and the questions for a window's
        # bounds and the pointer's place waited for the grab's end, 7 or 8 idle calls of 260 to
        # 300 ms in ten grabs here (a screenshot of the whole screen in Ardour: 260 to 640 ms, every
        # window waiting); later, about one call in 150 grabs, for a band's flush that the socket
        # did not take at once, or a window's state asked at a move or a property change. With a
        # chooser or an alert open over one window, the looks that follow the host's window waited
        # for the grab too, 3 to 7 calls of up to 300 ms in 3 to 6 grabs; so did the window's
        # question whether it is minimised, asked whenever a component in it asks whether it is
        # showing, 2 calls of 220 to 300 ms. The window's opening is not measured here (see
        # docs/host.md).
        for name, clicks, settings, own_windows in OWN_WINDOWS:
            with self.subTest(own_window=name):
                self.check_grabs(clicks, settings, own_windows)

    def check_grabs(self, clicks, settings, own_windows):
        with orvik.Workdir() as work, orvik.WindowManager(work):
            home = work.path("home")
            write_settings(home, settings)
            # No grab begins from the first click until a second after the window is shown: six
            # seconds leave a few grabs while it is open (a sanitizer build opens an alert slowly
            # enough to leave two), and the host idles on until three came (beside two busy loops
            # on its cores the window opened late enough to leave two).
            seconds = "8" if orvik.SANITIZED else "6"
            result = orvik.run_barehost("idle-windows", "--windows", "8", "--seconds", seconds, "--settled-calls", "101",
                                        "--settle-ms", "1500", "--raise-ms", "50", "--server-grab-ms", "300",
                                        "--own-window-clicks", clicks, "--grabs-while-open", "3", "--window-manager",
                                        timeout=300, env=dict(os.environ, HOME=home))
        print(result.stdout)
        grabs = re.search(r"^server grabs (\d+)$", result.stdout, re.M)
        settled = re.search(r"^idle calls (\d+), .* over 50 ms (\d+), longest", result.stdout, re.M)
        asleep = re.search(r"^idle calls asleep over 50 ms (\d+), longest asleep ([\d.]+) ms$", result.stdout, re.M)
        first = re.search(r"each window: idle calls (\d+), longest ([\d.]+) ms", result.stdout)
        unqueued = re.search(r"^idle calls less their waits for a core: over 50 ms (\d+), the first calls' longest "
                             r"([\d.]+) ms$", result.stdout, re.M)
        self.assertIsNotNone(grabs, result.stdout)
        self.assertIsNotNone(settled, result.stdout)
        self.assertIsNotNone(asleep, result.stdout)
        self.assertIsNotNone(first, result.stdout)
        self.assertIsNotNone(unqueued, result.stdout)
        self.assertGreaterEqual(int(grabs.group(1)), 5, result.stdout)
        self.assertGreater(int(settled.group(1)), 100)
        if clicks:
            # The window opened, tied to the host's, and stayed open through grabs.
            opened = re.search(r"^clicks made all, windows of the plug-in's own over the host's (\d+), server grabs "
                               r"while they were open (\d+)$", result.stdout, re.M)
            self.assertIsNotNone(opened, result.stdout)
            self.assertEqual(int(opened.group(1)), own_windows, result.stdout)
            self.assertGreaterEqual(int(opened.group(2)), 3, result.stdout)
        # A call that waits for the server sleeps: none sleeps past 50 ms (the bounded questions
        # wait within the call's time), however busy the machine.
        self.assertEqual(int(asleep.group(1)), 0, result.stdout)
        # Wall time past 50 ms, less what the call waited for a core: the budget, one piece of work
        # past it and slack, far below a grab's length. The windows' first calls, their first
        # paints, likewise. The wall time alone measured the machine: beside two busy loops on the
        # host's cores, first calls of 85 ms and three settled calls over 50 ms. A sanitizer's
        # build does its work several times slower, and beside busy loops three of its calls ran
        # past 50 ms on their own CPU: what it waits for is counted as sleep, above.
        if not orvik.SANITIZED:
            self.assertLessEqual(int(unqueued.group(1)), 2, result.stdout)
        self.assertLess(float(unqueued.group(2)), 100.0 if orvik.SANITIZED else 50.0, result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class HostPagesTest(unittest.TestCase):
    def test_the_hosts_pages_take_no_fault_after_a_window(self):
        # The first window in a process asks the desktop for its scale and theme through its
        # commands (gsettings, dconf). Started by a fork of the host's process, each left every page
        # of the host's to fault at its next write: all 16,384 of the block here, and in an idle
        # call a parameter store's copy into its tree took 10 to 13 ms of such faults.
        result = orvik.run_barehost("host-pages", timeout=120)
        found = re.search(r"faults at the host's writes after the window (\d+) of (\d+) pages", result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertLess(int(found.group(1)), int(found.group(2)) // 100, result.stdout)


# (name, options, whether the library can go at the unload): a handed-over close keeps the library
# loaded for good, since the host may unload it as soon as effClose returns.
UNLOAD_ORDERS = [
    ("no window", [], True),
    ("window opened, idled and closed", ["--window"], True),
    ("close handed over", ["--handed-over"], False),
    ("window, close handed over", ["--window", "--handed-over"], False),
]


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class UnloadAtExitTest(unittest.TestCase):
    def test_the_process_exits_cleanly_after_the_library_is_unloaded(self):
        # A DAW's quit: every instance closed, the library unloaded, then the usual exit, which
        # meets whatever the plug-in left (a thread, a handler, an exit hook into unloaded code).
        for name, options, unloads in UNLOAD_ORDERS:
            with self.subTest(order=name):
                result = orvik.run_barehost("unload-at-exit", *options, timeout=120, check=False)
                print(result.stdout)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr[-3000:])
                self.assertIn("exiting", result.stdout)
                if unloads:
                    # Nothing of the plug-in runs once its code is gone.
                    self.assertIn("library unloaded yes; threads left 0\n", result.stdout)


# (name, options): an instance left open, its window too or not, and another instance's close
# handed over just before the quit or not.
EXIT_ORDERS = [
    ("window open", ["--window"]),
    ("window open, a close handed over", ["--window", "--handed-over"]),
    ("no window", []),
    ("no window, a close handed over", ["--handed-over"]),
]

# (instances, windows, what the host did just before it quit): the plug-in's threads busy with it
# as the statics go. The processor's timer flushed the parameter tree through the parameter
# profile that the exit had freed (types: the address sanitizer's report in 4 of 120 quits), and
# the settings saver parsed the file with the names the exit had destroyed (the thread
# sanitizer's, 1 of 20 quits of 16 instances with 4 windows).
EXITS_AFTER_CHANGES = [
    (1, 0, "types"),
    (1, 1, "settings"),
    (4, 0, "parameters"),
    (4, 2, "types"),
    (16, 0, "types"),
    (16, 4, "settings"),
]

# (name, options, each flush's wait in ms): the host's last exit handler waits 1.5 s, so that the
# plug-in's threads run on well past the exit's destruction of the library's statics. The
# framework's pool of names, behind every Identifier and XML parse, went with them, its storage
# freed while its array still counted it: a host's restore and the message thread applying it
# corrupted the heap (an abort in every quit), a paint's colour look-up in the windows idled on
# ended in SIGSEGV (5 of 5), and a settings save that waited for the file's lock through the exit's
# 2 s wait for the saves parsed the file with it (in a plain build seldom seen: SIGSEGV in 1 of
# 12 quits).
EXITS_THROUGH_THE_STATICS = [
    ("four windows' saves on a slow disk, back from main",
     ["--instances", "4", "--windows", "4", "--after", "settings"], 400),
    ("four windows' saves on a slow disk, exit from another thread",
     ["--instances", "4", "--windows", "4", "--after", "settings", "--exit-from", "thread"], 400),
    ("restores back to back, back from main", ["--during", "restores"], 0),
    ("restores back to back, exit from another thread", ["--during", "restores", "--exit-from", "thread"], 0),
    ("windows idled, exit from another thread",
     ["--instances", "2", "--windows", "2", "--during", "idle", "--exit-from", "thread"], 0),
]


def exit_left_open(test, *options, env=None):
    result = orvik.run_barehost("exit-left-open", *options, timeout=120, check=False, env=env)
    test.assertEqual(result.returncode, 0, result.stdout + result.stderr[-6000:])
    test.assertIn("exiting", result.stdout)
    test.assertNotIn("WARNING:", result.stderr, result.stderr[-6000:])
    test.assertNotIn("ERROR:", result.stderr, result.stderr[-6000:])
    return result


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class ExitLeftOpenTest(unittest.TestCase):
    def test_an_exit_with_an_instance_open_meets_no_thread_of_the_plugin(self):
        # A host that quits without closing, or a crash handler that calls exit(): the statics go
        # while the instance, its window and the plug-in's threads are still there. The timer
        # thread locked the framework's timer lock after the exit had destroyed it, in every run
        # under the thread sanitizer; in a plain build nothing shows, so the sanitizer's builds
        # are what this order is for (a report fails the process).
        for name, options in EXIT_ORDERS:
            for run in range(3):
                with self.subTest(order=name, run=run):
                    result = exit_left_open(self, *options)
                    if "--handed-over" in options:
                        self.assertIn("close handed over yes", result.stdout)

    def test_the_plugins_threads_busy_at_the_exit_meet_nothing_destroyed(self):
        # Back from main right after a change, the host's last exit handler waiting a moment:
        # whatever a thread of the plug-in reads after the library's statics have gone, it reads
        # before the process ends.
        for instances, windows, after in EXITS_AFTER_CHANGES:
            with self.subTest(instances=instances, windows=windows, after=after), orvik.Workdir() as work:
                result = exit_left_open(self, "--instances", str(instances), "--windows", str(windows),
                                        "--after", after, env=dict(os.environ, HOME=work.path("")))
                if after == "settings":
                    # Every window's instance was saving, or had saved, as the exit came.
                    self.assertIn(f"settings savers {windows} of {windows}", result.stdout)

    def test_the_hosts_threads_and_the_plugins_run_on_through_the_exit(self):
        # Back from main, or exit() from another thread of the host's, while the plug-in's threads
        # and the host's go on: nothing either reaches is destroyed under them, the framework's
        # objects included (a crash or a sanitizer's report fails the process).
        for name, options, sync_ms in EXITS_THROUGH_THE_STATICS:
            with self.subTest(order=name), orvik.Workdir() as work:
                env = dict(os.environ, HOME=work.path(""))
                if sync_ms:
                    env.update(LD_PRELOAD=orvik.SLOW_SYNC, SLOW_SYNC_MS=str(sync_ms))
                result = exit_left_open(self, *options, "--linger-ms", "1500", env=env)
                if "restores" in options:
                    self.assertIn("restoring yes", result.stdout)
                if "settings" in options:
                    windows = options[options.index("--windows") + 1]
                    self.assertIn(f"settings savers {windows} of {windows}", result.stdout)
                    # A save the exit cut off leaves the file whole, old or new.
                    with open(work.path(".config/KW-Plugins/KW-ORVIK2.ini"), encoding="utf-8") as f:
                        self.assertTrue(f.read().rstrip().endswith("</PROPERTIES>"))


if __name__ == "__main__":
    unittest.main()
