"""Call orders of hosts that call from several threads at once, made through the bare VST2 entry:
a close while another thread is inside the instance, idle calls while a worker restores state
over and over, what the host is told around a restore and from which thread, two instances that
share the message thread, nothing said to a host after its close, which thread deletes an
instance, the plug-in's threads once its window has closed, and the parked message thread while
a window is idled."""
import os
import re
import unittest

import orvik


class CloseDuringCallsTest(unittest.TestCase):
    def test_close_waits_for_calls_inside_and_refuses_later_ones(self):
        # After the close, the worker goes on calling through the entry points it kept: those
        # calls must come back without touching the freed instance (AddressSanitizer builds
        # report any touch; every build would crash on most).
        for call, rounds in (("setchunk", 6), ("getchunk", 4), ("mains", 4), ("setparam", 4)):
            with self.subTest(call=call):
                result = orvik.run_barehost("close-during-calls", "--call", call, "--rounds", str(rounds),
                                            "--state-mb", "2", timeout=300)
                self.assertIn(f"closed {rounds} instances during {call} calls", result.stdout)
                for close_ms in re.findall(r"close returned after ([\d.]+) ms", result.stdout):
                    self.assertLess(float(close_ms), 5000.0)

    @unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
    def test_close_while_the_editor_opens_and_closes(self):
        result = orvik.run_barehost("close-during-calls", "--call", "edit", "--rounds", "3", timeout=300)
        self.assertIn("closed 3 instances during edit calls", result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class TwoInstancesOneMessageThreadTest(unittest.TestCase):
    def test_close_with_a_window_open_while_another_window_is_idled_and_restored(self):
        # Closing A's window and idling B's both make the calling thread the process's message
        # thread; if both do at once, B's idle paints A's editor while the closer frees it.
        result = orvik.run_barehost("close-beside-window", "--rounds", "4", timeout=300)
        self.assertIn("closed 4 instances beside another's window", result.stdout)
        for close_ms in re.findall(r"close returned after ([\d.]+) ms", result.stdout):
            self.assertLess(float(close_ms), 5000.0)


class NothingAfterCloseTest(unittest.TestCase):
    def test_a_host_that_forgets_the_instance_at_its_close_is_never_called_for_it_again(self):
        # The host's callback blocks for longer than the close waits; what the restore still had
        # to announce when it returns must not reach the host, whose record is gone by then.
        result = orvik.run_barehost("close-during-callback", "--rounds", "1", "--block-ms", "3000", timeout=300)
        self.assertIn("close during a blocked callback", result.stdout)
        self.assertIn("calls for closed instances: 0\n", result.stdout)
        close_ms = float(re.search(r"close returned after ([\d.]+) ms", result.stdout).group(1))
        self.assertLess(close_ms, 2900.0, "the close waited for the blocked callback")


class CloseDuringProcessTest(unittest.TestCase):
    def test_the_audio_thread_never_deletes_an_instance(self):
        # A process call waits in the host's transport callback longer than effClose waits: the
        # close returns, and the instance must be deleted elsewhere once that call has left, not
        # by the process call on its way out (freeing, locking and waiting on the audio thread).
        result = orvik.run_barehost("close-during-process", "--rounds", "2", "--hold-ms", "3500", timeout=300)
        self.assertIn("instances deleted on the audio thread: 0 of 2\n", result.stdout)
        for close_ms in re.findall(r"close returned after ([\d.]+) ms", result.stdout):
            self.assertLess(float(close_ms), 3400.0, "the close waited for the held process call")

    @unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
    def test_a_close_with_its_window_open_is_done_without_another_window(self):
        # The same close with the instance's editor left open, and no other window for the host to
        # idle: an open editor keeps the framework's own message thread stopped, so the close must
        # not be left to a message thread that never runs.
        result = orvik.run_barehost("close-during-process", "--window", "--rounds", "1", "--hold-ms", "3500",
                                    check=False, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("instances deleted on the audio thread: 0 of 1\n", result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class ClosesBesideWindowsTest(unittest.TestCase):
    # Which thread is the process's message thread changes in window and idle calls; closes on
    # other threads ask it. ThreadSanitizer builds report any of them running beside another.
    def test_instances_made_and_closed_on_four_threads_beside_two_windows(self):
        result = orvik.run_barehost("closes-beside-windows", "--order", "many", "--threads", "4",
                                    "--instances", "16", timeout=300)
        self.assertIn("made and closed 16 of 16 instances on 4 threads beside two windows", result.stdout)

    def test_a_windowless_close_and_a_restore_after_closing_a_window(self):
        result = orvik.run_barehost("closes-beside-windows", "--order", "after-window", "--rounds", "3",
                                    timeout=300)
        self.assertIn("closed 3 windows' instances, each followed by one without", result.stdout)


def leftovers(stdout):
    """What each round's last close left: (windows, threads) per round."""
    return [(int(w), int(t)) for w, t in
            re.findall(r"left after the last close: windows (\d+), threads (\d+)", stdout)]


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class ProjectOnBusyCoresTest(unittest.TestCase):
    def test_every_creation_and_window_is_served_and_nothing_is_left(self):
        # Four threads make 32 instances, each processed on its own audio thread and closed by other
        # threads, while the GUI thread opens and idles four windows, all on cores shared with busy
        # loops. Creations and window opens wait for the message thread behind idle calls and
        # closes; one that gave up on that queue lost the host an instance or left it an empty
        # window. Once every instance is closed no window, timer, meter or message thread of the
        # plug-in's may be left.
        with orvik.busy_cores():
            result = orvik.run_barehost("closes-beside-windows", "--order", "project", "--threads", "4",
                                        "--instances", "32", "--editors", "4", "--rounds", "2",
                                        "--settle-ms", "5000" if orvik.SANITIZED else "1500",
                                        timeout=1500 if orvik.SANITIZED else 600)
        self.assertIn("refused creations 0 of 72, refused window opens 0 of 8", result.stdout)
        self.assertEqual(leftovers(result.stdout), [(0, 0)] * 2, result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class HandedOverCloseWithoutIdleCallsTest(unittest.TestCase):
    def test_a_close_handed_over_during_a_held_idle_call_is_finished(self):
        # A and B have windows; the host holds the first automation notice of B's restore, which
        # runs in the GUI thread's idle call, for 3 s, and another thread closes A meanwhile: the
        # close is handed over. Then the host makes no more idle calls (wait) or closes B at once
        # (close). A must be deleted all the same, and after B's close no window of the plug-in's
        # and none of its timer, meter or message threads are left.
        # The parked thread looks at a handed-over close 250 ms after it, and runs it at an idle
        # call's pace; it is looked for until 5 s have passed (1.5 s were too few on cores shared
        # with busy loops). B's close, the host's last, runs A's itself: nothing is left the moment
        # it returns (in a sanitizer's build the parked thread may have to finish it) but the meter
        # thread, which the last window tells to leave and nobody waits for: the bare host gives it
        # time to be run.
        quiet_ms = "5000"
        for then, settle_ms in (("wait", quiet_ms), ("close", quiet_ms if orvik.SANITIZED else "0")):
            with self.subTest(then=then):
                result = orvik.run_barehost("closes-beside-windows", "--order", "stalled-idle", "--then", then,
                                            "--rounds", "2", "--quiet-ms", quiet_ms, "--settle-ms", settle_ms,
                                            timeout=300)
                self.assertEqual(len(re.findall(r"idle call held", result.stdout)), 2, result.stdout)
                self.assertNotIn("A deleted without another idle call: no", result.stdout)
                self.assertEqual(leftovers(result.stdout), [(0, 0)] * 2, result.stdout)

    def test_a_creation_gives_up_only_on_a_stuck_holder(self):
        # The host holds the idle call for 6 s, using no processor time: a creation meanwhile is
        # refused, but not before the owner's limit for a stuck holder (2 s of no progress), and not
        # only when the hold is over.
        result = orvik.run_barehost("closes-beside-windows", "--order", "stalled-idle", "--then", "close",
                                    "--rounds", "1", "--hold-ms", "6000", "--create-during-hold", timeout=300)
        found = re.search(r"creation during the held idle call (made|refused) ([\d.]+) ms after the host began",
                          result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertEqual(found.group(1), "refused", result.stdout)
        self.assertGreaterEqual(float(found.group(2)), 1900.0, result.stdout)
        self.assertLess(float(found.group(2)), 5500.0, result.stdout)
        self.assertEqual(leftovers(result.stdout), [(0, 0)], result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class IdleUnderRestoresTest(unittest.TestCase):
    def test_idle_calls_return_while_restores_keep_coming(self):
        # A worker restores every millisecond; the host's GUI thread must get back from each idle
        # call, or the host's whole window freezes for as long as the restores go on. The longest
        # call is measured less its waits for a core: beside two busy loops on the host's cores its
        # wall time alone reached 110 ms.
        result = orvik.run_barehost("idle-under-restores", "--period-ms", "1", "--seconds", "3", timeout=120)
        found = re.search(r"idle calls (\d+), longest [\d.]+ ms \(less its waits for a core ([\d.]+) ms\), "
                          r"restores (\d+)", result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertGreater(int(found.group(3)), 100)
        self.assertLess(float(found.group(2)), 1000.0 if orvik.SANITIZED else 100.0)
        self.assertGreater(int(found.group(1)), 20)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class QuietAfterWindowTest(unittest.TestCase):
    def test_plugin_threads_sleep_once_the_window_and_scale_calls_are_over(self):
        # After every window call and the host's content-scale call the framework starts a message
        # thread that looks for messages every millisecond (about 600 wake-ups a second here); the
        # plug-in's own loop must take it over at once, not at its next slow tick.
        result = orvik.run_barehost("quiet-after-window", timeout=120)
        found = re.search(r"wake-ups per second of the plug-in's message thread ([\d.]+)", result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertLess(float(found.group(1)), 150.0)
        self.assertIn("last close", result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class TimerThreadBesideIdleCallsTest(unittest.TestCase):
    def test_idle_calls_run_the_timers_and_leave_the_timer_thread_asleep(self):
        # With a window open the plug-in's messages run only inside the idle calls: the timer
        # thread woke for each due timer to post it, and again once the call had run it (about
        # 180 wake-ups a second here), where the idle calls can run the due timers themselves.
        result = orvik.run_barehost("timer-wakes", "--seconds", "2", timeout=120)
        found = re.search(r"wake-ups per second of the plug-in's timer thread while its window is idled ([\d.]+)",
                          result.stdout)
        self.assertIsNotNone(found, result.stdout)
        self.assertLess(float(found.group(1)), 40.0, result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class ParkedMessageThreadTest(unittest.TestCase):
    def test_idle_calls_with_a_window_open_leave_the_parked_thread_asleep(self):
        # Each idle call hands the message thread back to the parked thread as it ends; that thread
        # runs nothing, and waking it for the hand-over cost every call a round trip between threads.
        result = orvik.run_host("idle", "--count", "1", "--seconds", "2", "--editor", "--threads", timeout=120)
        switches = [int(n) for n in re.findall(r"KW parked: cpu [\d.e+-]+ s, voluntary switches (\d+)", result.stdout)]
        # Once after the window's first idle calls, once after two seconds more of them.
        self.assertEqual(len(switches), 2, result.stdout)
        self.assertLessEqual(switches[1] - switches[0], 1, result.stdout)


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class ThreadNamesTest(unittest.TestCase):
    def test_every_thread_the_plugin_starts_shows_as_ours(self):
        # The kernel keeps 15 characters of a name and drops a longer one altogether: such a thread
        # shows under the name of the host thread that started it.
        result = orvik.run_barehost("thread-names", timeout=120)
        names = re.findall(r'^thread "(.*)"$', result.stdout, re.MULTILINE)
        self.assertTrue(names, result.stdout)
        for name in names:
            self.assertTrue(name.startswith(("KW ", "Kw")), result.stdout)
        for expected in ("KW messages", "KW timers", "KW meters", "KW parked", "KW lock watch", "KW node build"):
            self.assertIn(expected, names, result.stdout)
        # The threads the plug-in starts itself show their names the moment they exist: a name the
        # new thread gave itself would come only once it first ran, and a list taken on busy cores
        # showed the host's thread's name until then.
        at_once = re.findall(r'^new thread "(.*)" at once after ', result.stdout, re.MULTILINE)
        self.assertIn("KW node build", at_once, result.stdout)
        self.assertIn("KW lock watch", at_once, result.stdout)
        for name in at_once:
            self.assertTrue(name.startswith("KW "), result.stdout)


class RestoreAnnouncementsTest(unittest.TestCase):
    def test_host_hears_changes_only_and_on_its_own_threads(self):
        result = orvik.run_barehost("restore-announcements", timeout=120)
        out = result.stdout
        self.assertIn("automate calls, same state restored: 0\n", out)
        self.assertIn("automate calls, one value changed: 1\n", out)
        self.assertGreaterEqual(int(re.search(r"latency announcements: (\d+)", out).group(1)), 1, out)
        self.assertRegex(out, r"callbacks from threads the host did not make: 0\b")


if __name__ == "__main__":
    unittest.main()
