"""A DAW that makes every plug-in window's calls on one thread of its own idles each open window in
turn: every idle call of one window is time all the others wait. Eight windows open under a window
manager, each embedded in a host window, overlapping and raised one after another while audio
runs, so that whole windows are uncovered and painted again. No idle call may run on past its
budget by more than one piece of work, the calls right after each window's opening included. Also
in the order Ardour 7 makes the calls: the windows opened one after another, a second apart, each
over the others while the open ones are idled, and a round of idle calls only about every 45 ms,
so that more work waits for each call."""
import os
import re
import unittest

import orvik

# The entry's idle budget; one piece of work started inside it (a timer's callback, a posted message,
# a band of a window's paint or a tile of the main panel's) may end after it, by a few milliseconds
# on a machine busy with other builds. Measured on the calling thread's own CPU time, which a busy
# machine stretches less than the wall's. A paint of a whole uncovered window in one piece took 15
# to 31 ms here (20 ms on a quiet machine), a window's first paint 180 to 850 ms, and the messages
# its opening posted, run all in one call, 55 to 60 ms; with the paint in bands the longest call was
# 9 to 12 ms on a quiet machine, once 16.
IDLE_BUDGET_MS = 10.0
OVERRUN_MS = 10.0
# Right after a window opens the X server's events about it (mapping, uncovering, the window
# manager's moves) come all together; handled after a round of messages that had taken the call's
# time, they made calls of 25 to 30 ms before the paint was split, 11 to 18 ms after it. Handled
# first in the next call, they keep the window's first calls at 10 to 12 ms, as later ones.
OPENING_OVERRUN_MS = OVERRUN_MS


# (name, the host's order): all windows opened before the first idle call and idled every 10 ms;
# Ardour's, as its plug-in windows' thread was logged making the calls. There a window opens while
# the others have long settled, and its first work comes in whichever window's call runs next:
# the calls after any window's opening are the opening's.
ORDERS = [
    ("all open, a round every 10 ms", []),
    ("opened a second apart, a round every 45 ms",
     ["--open-every-ms", "1000", "--round-ms", "45", "--settle-after-any-open"]),
]


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class IdleBudgetTest(unittest.TestCase):
    def test_eight_windows_idled_on_one_thread_stay_within_the_budget(self):
        for name, order in ORDERS:
            with self.subTest(order=name):
                self.check_order(order)

    def check_order(self, order):
        # On the virtual machines this runs on, a thread is now and then charged 30 to 60 ms of
        # its own CPU time for a step in which it runs none of its code: a loop that only reads
        # the clocks saw one read take 58 ms of its own CPU (104 ms on the wall) and two others
        # 34 and 57 ms while the wall clock did not move, in 200 seconds of its CPU on a loaded
        # machine. Met inside an idle call, it makes one call of 26 to 108 ms in a run, one run in
        # 15 to 30 there (5 of 150), in either tally and order, with no page fault and no wait. So a
        # run with one call alone over the bound is run again, and the bound must then hold: work
        # of the plug-in's that overruns comes back in the repeat (a call of 30 ms once a process
        # did), and two calls over the bound in one run fail at once.
        slower = 10.0 if orvik.SANITIZED else 1.0
        bounds = {"settled": (IDLE_BUDGET_MS + OVERRUN_MS) * slower,
                  # The windows open one after another; their first paints come in the calls that follow.
                  "first": (IDLE_BUDGET_MS + OPENING_OVERRUN_MS) * slower}
        run = self.timed_run(order, min(bounds.values()))
        if run["over"] == 1:
            run = self.timed_run(order, min(bounds.values()))
        for tally, bound in bounds.items():
            self.assertLess(run[tally], bound, run["stdout"])

    def timed_run(self, order, bound):
        with orvik.Workdir() as work, orvik.WindowManager(work):
            # A sanitizer build makes far fewer calls in the 4 seconds: it idles on until enough
            # were timed.
            result = orvik.run_barehost("idle-windows", "--windows", "8", "--seconds", "4", "--settled-calls", "101",
                                        "--settle-ms", "1500", "--raise-ms", "50", "--window-manager",
                                        "--cpu-bound-ms", str(bound), *order, timeout=300)
        print(result.stdout)
        self.assertIn("window manager yes", result.stdout)
        settled = re.search(r"^idle calls (\d+), .* longest ([\d.]+) ms, longest on the thread's own CPU ([\d.]+) ms",
                            result.stdout, re.M)
        first = re.search(r"each window: idle calls (\d+), longest ([\d.]+) ms, longest on the thread's own CPU "
                          r"([\d.]+) ms", result.stdout)
        over = re.search(r"^idle calls over [\d.]+ ms of the thread's own CPU: settled (\d+), first (\d+)$",
                         result.stdout, re.M)
        self.assertIsNotNone(settled, result.stdout)
        self.assertIsNotNone(first, result.stdout)
        self.assertIsNotNone(over, result.stdout)
        self.assertGreater(int(settled.group(1)), 100)
        return {"settled": float(settled.group(3)), "first": float(first.group(3)),
                "over": int(over.group(1)) + int(over.group(2)), "stdout": result.stdout}

    def test_other_windows_moving_cost_the_idle_calls_no_waits_on_the_x_server(self):
        # Ten moves of a small window beside the eight before each round of idle calls, as other
        # windows on the screen move and restack. Asking the X server about each window's ancestry
        # for every such move cost 35 waits an idle call here (each an answer of the X server,
        # some dozens a move), against under one without. What the same windows' calls wait
        # without the moves, in the same minutes, is the measure: a paint's short sleeps while the
        # server reads a band and a lock another thread holds come more often in a sanitizer's
        # slower build, where the calls waited 3.5 times each against a bound of 4.
        quiet, moving = (self.waits_per_idle_call(moves) for moves in ("0", "10"))
        self.assertLess(moving, quiet + 4.0, f"{moving:.2f} waits an idle call with the moves, {quiet:.2f} without")

    def waits_per_idle_call(self, moves):
        with orvik.Workdir() as work, orvik.WindowManager(work):
            # A sanitizer's build on a busy machine made 38 calls in the 2 seconds: it idles on
            # until enough were counted.
            result = orvik.run_barehost("idle-windows", "--windows", "8", "--seconds", "2", "--settled-calls", "51",
                                        "--settle-ms", "1500", "--raise-ms", "0", "--other-window-moves", moves,
                                        "--window-manager", timeout=300)
        print(result.stdout)
        settled = re.search(r"^idle calls (\d+), .* waits (\d+)$", result.stdout, re.M)
        self.assertIsNotNone(settled, result.stdout)
        self.assertGreater(int(settled.group(1)), 50)
        return int(settled.group(2)) / int(settled.group(1))


if __name__ == "__main__":
    unittest.main()
