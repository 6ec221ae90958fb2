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
# A machine that runs other work wakes a sleeping thread late now and then: that millisecond's
# wait has shown as 3.8 ms beside another suite. A wait too long or on the host's thread shows in
# every run, so a pattern that fails runs again, three times at most, and passes when one run does.
RUNS = 3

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
    }
    for name, match in found.items():
        if match is None:
            raise AssertionError(f"no {name} in:\n{out}")
    return float(found["asleep"].group(1)), int(found["late"].group(1)), out


@unittest.skipUnless(os.environ.get("DISPLAY"), "no X server")
class BlockPatternsTest(unittest.TestCase):
    def test_no_block_pattern_makes_a_process_call_wait_for_the_host(self):
        # On cores shared with busy loops, as a host on a loaded machine runs. What the loops take
        # from a call is left out: the time its thread stood ready to run while they ran. With
        # the GUI thread held, a call that waited for the message thread slept for a second.
        with orvik.busy_cores():
            for pattern, block in PATTERNS:
                with self.subTest(pattern=pattern):
                    outs = []
                    for _ in range(RUNS):
                        asleep, late, out = figures(pattern, block)
                        outs.append(out)
                        # A sanitizer's build works through a block many times slower: its blocks'
                        # deadlines measure its speed, its sleeps still what it waits for.
                        if asleep <= LONGEST_SLEEP_MS and (orvik.SANITIZED or late == 0):
                            break
                    else:
                        self.fail(f"a call asleep over {LONGEST_SLEEP_MS} ms or a block late in all {RUNS} runs:\n"
                                  + "\n".join(outs))


if __name__ == "__main__":
    unittest.main()
