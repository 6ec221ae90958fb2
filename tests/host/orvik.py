"""Helpers for host-level tests: drive the project's command-line host on the built plug-in."""
import array
import contextlib
import json
import os
import random
import subprocess
import sys
import tempfile
import time
import zlib
import struct

HOST = os.environ.get("ORVIK_HOST", "orvikhost")
BAREHOST = os.environ.get("ORVIK_BAREHOST", "barehost")
# Preloaded, makes every flush to the disk of the process wait SLOW_SYNC_MS (tools/barehost/SlowSync.c).
SLOW_SYNC = os.environ.get("ORVIK_SLOW_SYNC", "libslowsync.so")
# Set in sanitizer builds, which run several times slower: bounds on how long a call may take
# then only catch hangs, not slowness.
SANITIZED = bool(os.environ.get("ORVIK_SANITIZED"))
# Every hosted run ends on the first X error, as a GTK host does: an error on the plug-in's own
# connection reaches the host's handler (tools/common/XErrorPolicy.h).
os.environ.setdefault("ORVIK_X_ERRORS", "fatal")
PLUGIN = os.environ.get("ORVIK_PLUGIN", os.path.expanduser("~/.vst/KW-ORVIK2.so"))

# The parameter table as the host sees it: a band strip of 8 rows, then five units of 31 rows
# each (163 rows per band); the master strip, the master unit and the modulation sources follow.
NUM_PARAMS = 613
NUM_FX_TYPES = 22
NUM_MOD_SOURCES = 10
ROWS_PER_BAND = 163
ROWS_PER_UNIT = 31
MASTER_STRIP_ROW = 489
MASTER_UNIT_ROW = 495
# Offsets inside a unit's rows.
ONOFF, FXTYPE, KNOB1, BUTTON1, SLIDER, MODSRC, MODDEP = 0, 1, 2, 6, 10, 11, 21
# Offsets inside a band strip's rows.
STRIP_MUTE, STRIP_SOLO, STRIP_BYP, STRIP_IN, STRIP_WID, STRIP_PAN, STRIP_OUT = 1, 2, 3, 4, 5, 6, 7
# Rows of the master strip.
MASTER_LIMIT, MASTER_BYPASS, MASTER_IN, MASTER_PAN, MASTER_OUT = 489, 491, 492, 493, 494
# Bands 0 to 2 are low, mid, high; band 3 is the master unit.
MASTER = 3


def strip_row(band):
    return ROWS_PER_BAND * band


def unit_row(band, unit=0):
    """First row (on/off) of a unit; units count from 0."""
    return MASTER_UNIT_ROW if band == MASTER else ROWS_PER_BAND * band + 8 + ROWS_PER_UNIT * unit


ALL_UNITS = [unit_row(band, unit) for band in range(3) for unit in range(5)] + [unit_row(MASTER)]

# Switches that take the engine out of what the host hears (bypass, mute, solo, a unit's on/off)
# and the effect types; a test that wants every effect audible leaves these alone.
AUDIBILITY_ROWS = {strip_row(band) + offset for band in range(3) for offset in (STRIP_MUTE, STRIP_SOLO, STRIP_BYP)} \
    | {MASTER_BYPASS} | {unit + ONOFF for unit in ALL_UNITS} | {unit + FXTYPE for unit in ALL_UNITS}


def index_list(rows):
    """Rows -> the host's --automation-params form, "3,10-17,..."."""
    rows = sorted(set(rows))
    parts, start = [], None
    for i, row in enumerate(rows):
        if start is None:
            start = row
        if i + 1 == len(rows) or rows[i + 1] != row + 1:
            parts.append(str(start) if start == row else f"{start}-{row}")
            start = None
    return ",".join(parts)


def fxtype_value(fx_type):
    """Normalised value of an fxtype parameter selecting an effect type."""
    return fx_type / NUM_FX_TYPES


def modsrc_value(source):
    return source / NUM_MOD_SOURCES


def settings(pairs):
    """[(row, value), ...] -> host arguments setting them before the render."""
    args = []
    for row, value in pairs:
        args += ["--set", f"{row}={value}"]
    return args


def automation(events):
    """[(seconds, row, value), ...] -> host arguments applying them during the render."""
    args = []
    for seconds, row, value in events:
        args += ["--automate", f"{row}={value:.6f}@{seconds:.6f}"]
    return args


def _run(binary, what, args, check, timeout, env):
    result = subprocess.run([binary, args[0], PLUGIN, *args[1:]], capture_output=True, text=True, timeout=timeout,
                            env=env)
    if check and result.returncode != 0:
        raise AssertionError(f"{what} failed ({result.returncode}): {' '.join(args)}\n{result.stderr}")
    return result


def run_host(*args, check=True, timeout=300, env=None):
    return _run(HOST, "host", args, check, timeout, env)


def run_barehost(*args, check=True, timeout=300, env=None):
    """The bare VST2 host: call orders of multi-threaded hosts, through the entry alone."""
    return _run(BAREHOST, "barehost", args, check, timeout, env)


def render_json(*args, timeout=300):
    """Runs a render (or state) command and returns the host's summary."""
    return json.loads(run_host(*args, "--json", timeout=timeout).stdout)


def render_stereo(work, *args, timeout=300):
    """Renders with a generated signal; returns (out_l, out_r, summary)."""
    dst = work.path("out.f32")
    summary = render_json("render", "--out", dst, *args, timeout=timeout)
    out = read_f32(dst, 2)
    return out[0], out[1], summary


def info():
    return json.loads(run_host("info", "--json").stdout)


def info_with_state(state_path):
    return json.loads(run_host("info", "--json", "--state-in", state_path).stdout)


def write_f32(path, frames, channels):
    """frames: list of per-channel lists; written interleaved as float32."""
    data = array.array("f")
    for i in range(len(frames[0])):
        for ch in range(channels):
            data.append(frames[ch][i])
    with open(path, "wb") as f:
        data.tofile(f)


def read_f32(path, channels):
    data = array.array("f")
    with open(path, "rb") as f:
        data.frombytes(f.read())
    return [data[ch::channels] for ch in range(channels)]


def noise(length, seed, amplitude=0.5):
    rng = random.Random(seed)
    return [(rng.random() * 2.0 - 1.0) * amplitude for _ in range(length)]


class Workdir:
    """A temporary folder the host writes into; removed afterwards."""

    def __enter__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="orvik-host-")
        return self

    def __exit__(self, *exc):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self._dir.name, name)


def render_frames(work, left, right, *extra, sidechain=None):
    """Runs two channels (and optionally a side-chain) through the plug-in; returns (out_l, out_r, summary)."""
    src = work.path("in.f32")
    dst = work.path("out.f32")
    write_f32(src, [left, right], 2)
    args = ["render", "--in", src, "--channels-in", "2", "--out", dst, "--json", *extra]
    if sidechain is not None:
        sc = work.path("sc.f32")
        write_f32(sc, [sidechain], 1)
        args += ["--sidechain", sc]
    summary = json.loads(run_host(*args).stdout)
    out = read_f32(dst, 2)
    return out[0], out[1], summary


def assert_clean_render(test, summary, what=""):
    """Finite output without subnormals, and nothing allocated or freed inside the audio callback.

    The allocation count is missing from the summary of a sanitizer build, whose allocator the
    host cannot replace; then only the audio is checked."""
    test.assertEqual(summary["nonFinite"], 0, what)
    test.assertEqual(summary["subnormal"], 0, what)
    if "audioThreadAllocations" in summary:
        test.assertEqual(summary["audioThreadAllocations"], 0, what)
        # The framework's plug-in wrapper creates its thread-local "in a parameter callback"
        # flag the first time a thread sets a parameter; nothing else may allocate there.
        test.assertLessEqual(summary["automationAllocations"], 1, what)


def read_png(path):
    """8-bit RGB or RGBA PNG -> (width, height, pixel(x, y) -> (r, g, b))."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"IDAT":
            idat += chunk
    assert depth == 8 and colour_type in (2, 6), "only 8-bit RGB(A) PNGs"
    bpp = 3 if colour_type == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp
    rows, previous, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = previous[x]
            c = previous[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        previous = line

    def pixel(x, y):
        return tuple(rows[y][x * bpp:x * bpp + 3])

    return width, height, pixel


def menu_face(path, near):
    """The rows of the pop-up menu opened below `near` in the screenshot at `path`, as (left, top,
    right, bottom) of its face: its two-pixel border left out, right and bottom one past the last."""
    width, height, pixel = read_png(path)
    x0, y0 = near
    white = (0xff, 0xff, 0xff)

    def menu_colour(p):
        # Every line of the menu shows its background somewhere, beside the text at least: the
        # accent, darker along the border of a menu inside the window; the chosen type's row is
        # highlighted in white.
        r, g, b = p
        return (g > r + 40 and b > r + 40) or p == white

    def in_menu(y):
        return sum(1 for x in range(max(0, x0 - 120), min(width, x0 + 200)) if menu_colour(pixel(x, y))) >= 5

    top = next(y for y in range(y0, height) if in_menu(y))
    bottom = next(y for y in range(top, height) if not in_menu(y))
    # Across the top row above its text the face is one colour from border to border.
    line = top + 3
    right = next(x for x in range(x0, width) if not menu_colour(pixel(x, line)))
    left = next(x for x in range(x0, -1, -1) if not menu_colour(pixel(x, line))) + 1
    return left + 2, top + 2, right - 2, bottom - 2


class WindowManager:
    """Debian's openbox managing the test's X server while the block runs, as a desktop would:
    it frames, stacks and focuses the host's windows. The package comes with scripts/install-deps.sh."""

    def __init__(self, work):
        self._ready = work.path("window-manager-ready")

    def __enter__(self):
        # openbox runs the start-up command once it manages the screen.
        self._wm = subprocess.Popen(["openbox", "--sm-disable", "--startup", f"touch {self._ready}"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(3000):
            if os.path.exists(self._ready) or self._wm.poll() is not None:
                break
            time.sleep(0.01)
        if not os.path.exists(self._ready):
            self.__exit__(None, None, None)
            raise AssertionError("openbox did not start")
        return self

    def __exit__(self, *exc):
        self._wm.terminate()
        try:
            self._wm.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self._wm.kill()
            self._wm.wait()


@contextlib.contextmanager
def busy_cores(count=2, loops_per_core=2):
    """Runs what the block starts on `count` cores, each shared with busy loops of other processes:
    a machine loaded by other work, as a host on a busy desktop or a build beside it finds it."""
    before = os.sched_getaffinity(0)
    cores = sorted(before)[-count:]
    loops = [subprocess.Popen([sys.executable, "-c", f"import os\nos.sched_setaffinity(0, {{{core}}})\nwhile True: pass"])
             for core in cores for _ in range(loops_per_core)]
    os.sched_setaffinity(0, set(cores))
    try:
        yield
    finally:
        os.sched_setaffinity(0, before)
        for loop in loops:
            loop.kill()
            loop.wait()
