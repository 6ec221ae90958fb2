"""Live playback in the block patterns real hosts send: a device period split into bursts of
blocks, a pre-roll as playback starts, a host that falls behind once and catches up, each with the
master unit's type automated every half second while the host's GUI thread, the plug-in's window
open, makes no idle call for 1.5 s. Blocks handed over back to back look like a render faster
than real time for a while; no process call may wait on a thread the host can hold."""
import os
import re
import unittest

import orvik

# Hosts whose blocks come fast may be rendering: a block whose unit's node is due then waits for
# the plug-in's own node builder, a millisecond at most while it may be playback.
LONGEST_SLEEP_MS = 5.0 if orvik.SANITIZED else 2.0
# A machine that runs other work wakes a sleeping thread late now and then (3.8 ms seen beside
# another suite): the bare host measures how late it wakes a thread of its own from a millisecond's
# sleep on the same cores during the run, and a call may sleep as long as that and a millisecond
# more. A call that waits for a thread the host holds sleeps as long as the host holds it.
LATE_WAKE_ALLOWANCE_MS = 1.0

PATTERNS = [
    # (pattern, block size)
    ("steady", 512),
    ("burst:4", 512),
    ("burst:8", 512),
    ("burst:16", 256),
    ("preroll:8", 512),
    ("hiccup:60", 512),
]


def figures(pattern, block):
    out = orvik.run_barehost("block-patterns", "--pattern", pattern, "--block", str(block), "--seconds", "3",
                             "--stall-at", "0.4", "--stall-ms", "1500", timeout=300).stdout
    found = {
        "asleep": re.search(r"the longest asleep ([\d.]+) ms", out),
        "late": re.search(r"late blocks (\d+)", out),
        "probe": re.search(r"a millisecond's sleep beside them, the longest asleep ([\d.]+) ms", out),
    }
    for name, match in found.items():
        if match is None:
            raise AssertionError(f"no {name} in:\n{out}")
    return float(found["asleep"].group(1)), int(found["late"].group(1)), float(found["probe"].group(1)), out


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class BlockPatternsTest(unittest.TestCase):
    def test_no_block_pattern_makes_a_process_call_wait_for_the_host(self):
        # On cores shared with busy loops, as a host on a loaded machine runs. What the loops take
        # from a call is left out: the time its thread stood ready to run while they ran. With
        # the GUI thread held, a call that waited for the message thread slept for a second.
        with orvik.busy_cores():
            for pattern, block in PATTERNS:
                with self.subTest(pattern=pattern):
                    asleep, late, probe, out = figures(pattern, block)
                    self.assertLessEqual(asleep, max(LONGEST_SLEEP_MS, probe + LATE_WAKE_ALLOWANCE_MS), out)
                    # A sanitizer's build works through a block many times slower: its blocks'
                    # deadlines measure its speed, its sleeps still what it waits for.
                    if not orvik.SANITIZED:
                        self.assertEqual(late, 0, out)


if __name__ == "__main__":
    unittest.main()
