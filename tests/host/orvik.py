"""Helpers for host-level tests: drive the project's command-line host on the built plug-in."""
import array
import json
import os
import random
import subprocess
import tempfile

HOST = os.environ.get("ORVIK_HOST", "orvikhost")
PLUGIN = os.environ.get("ORVIK_PLUGIN", os.path.expanduser("~/.vst/KW-ORVIK2.so"))


def run_host(*args, check=True, timeout=300):
    result = subprocess.run([HOST, args[0], PLUGIN, *args[1:]], capture_output=True, text=True, timeout=timeout)
    if check and result.returncode != 0:
        raise AssertionError(f"host failed ({result.returncode}): {' '.join(args)}\n{result.stderr}")
    return result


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
