#!/usr/bin/env python3
"""Tallies the editor calls in a vst2log log: every idle call of the windows, apart from the calls
in the first seconds after any window's opening, as over 2, 10 and 50 ms, the longest on the wall and on
the calling thread's own CPU; the opening seconds apart; and which threads made the calls. Lines
"MARK name" written into the log between calls split the settled calls into phases.

    idle_report.py LOG [--settle-ms 1500]
"""
import argparse
import collections
import re

EDIT_OPEN, EDIT_CLOSE, EDIT_IDLE = 14, 15, 19
LINE = re.compile(r"^([\d.]+) tid (\d+) fx (\S+) dispatch (\d+) (-?\d+) took ([\d.]+) cpu ([\d.]+)"
                  r"(?: waits (\d+) preempted (\d+))?")


class Tally:
    def __init__(self):
        self.walls, self.cpus, self.switches = [], [], []

    def add(self, wall, cpu, waits=0, preempted=0):
        self.walls.append(wall)
        self.cpus.append(cpu)
        self.switches.append((waits, preempted))

    def line(self, name):
        if not self.walls:
            return f"{name}: no idle calls"
        over = [sum(1 for w in self.walls if w > limit) for limit in (2.0, 10.0, 50.0)]
        return (f"{name}: idle calls {len(self.walls)}, over 2 ms {over[0]}, over 10 ms {over[1]}, over 50 ms "
                f"{over[2]}, longest {max(self.walls):.1f} ms, longest on the thread's own CPU "
                f"{max(self.cpus):.1f} ms, own CPU over 10 ms {sum(1 for c in self.cpus if c > 10.0)}; of the calls over 10 ms, "
                f"{self.count_long(lambda w, p: w > 0)} waited, {self.count_long(lambda w, p: p > 0)} were preempted")

    def count_long(self, test):
        return sum(1 for wall, (w, p) in zip(self.walls, self.switches) if wall > 10.0 and test(w, p))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("log")
    parser.add_argument("--settle-ms", type=float, default=1500.0)
    args = parser.parse_args()

    opened = {}
    last_open = None
    phase = "before any mark"
    phases = collections.OrderedDict()
    first = Tally()
    opens = []
    threads = collections.Counter()
    for text in open(args.log, encoding="utf-8", errors="replace"):
        if text.startswith("MARK "):
            phase = text[5:].strip()
            continue
        m = LINE.match(text)
        if not m:
            continue
        start, tid, fx, opcode = float(m.group(1)), m.group(2), m.group(3), int(m.group(4))
        wall, cpu = float(m.group(6)), float(m.group(7))
        waits, preempted = int(m.group(8) or 0), int(m.group(9) or 0)
        if opcode == EDIT_OPEN:
            opened[fx] = last_open = start + wall
            opens.append(wall)
        if opcode in (EDIT_OPEN, EDIT_CLOSE, EDIT_IDLE):
            threads[(opcode, tid)] += 1
        if opcode != EDIT_IDLE or fx not in opened:
            continue
        # The windows share the plug-in's message loop: a new window's first work comes in
        # whichever window's call runs next.
        if start - last_open < args.settle_ms:
            first.add(wall, cpu, waits, preempted)
        else:
            phases.setdefault(phase, Tally()).add(wall, cpu, waits, preempted)

    names = {EDIT_OPEN: "effEditOpen", EDIT_CLOSE: "effEditClose", EDIT_IDLE: "effEditIdle"}
    for (opcode, tid), count in sorted(threads.items()):
        print(f"{names[opcode]} on thread {tid}: {count}")
    if opens:
        print(f"windows opened {len(opens)}, effEditOpen longest {max(opens):.1f} ms")
    settled = Tally()
    for name, tally in phases.items():
        print(tally.line(f"settled, {name}"))
        # A screenshot holds the X server: the calls that wait on it then are not the plug-in's.
        if name.startswith("screenshot"):
            continue
        for w, c, (waits, preempted) in zip(tally.walls, tally.cpus, tally.switches):
            settled.add(w, c, waits, preempted)
    print(settled.line("settled, all but the screenshot's"))
    print(first.line(f"first {args.settle_ms:g} ms of each window"))


if __name__ == "__main__":
    main()
