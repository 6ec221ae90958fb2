"""The README's first command on a fresh home: install the built plug-in and render the demo."""
import array
import filecmp
import math
import os
import struct
import subprocess
import tempfile
import unittest

import orvik

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "install-and-demo.sh")
DEMO_SECONDS, DEMO_RATE = 4, 48000


def read_float_wav(path):
    """(channels, rate, samples) of a 32-bit float WAV file; samples interleaved."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise AssertionError("not a WAV file")
    if struct.unpack("<I", data[4:8])[0] != len(data) - 8:
        raise AssertionError("RIFF size does not match the file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        chunk_id, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk_id == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
            # Every format but integer PCM carries the size of its extension, even when it is 0.
            if fmt[0] != 1 and (size < 18 or struct.unpack("<H", body[16:18])[0] != size - 18):
                raise AssertionError(f"fmt chunk of {size} bytes without a matching extension size")
        elif chunk_id == b"data":
            samples = array.array("f")
            samples.frombytes(body[:len(body) - len(body) % 4])
        pos += 8 + size + size % 2
    if fmt is None or samples is None:
        raise AssertionError("WAV file without format or data")
    tag, channels, rate, _, _, bits = fmt
    # 3 is IEEE float; 0xFFFE is the extensible form the framework may write for it.
    if tag not in (3, 0xFFFE) or bits != 32:
        raise AssertionError(f"not 32-bit float: tag {tag}, {bits} bits")
    return channels, rate, samples


class InstallAndDemoTest(unittest.TestCase):
    def test_script_installs_and_renders_the_demo_in_a_fresh_home(self):
        with tempfile.TemporaryDirectory(prefix="orvik-home-") as home:
            demo = os.path.join(home, "demo.wav")
            dry = os.path.join(home, "demo-dry.wav")
            env = dict(os.environ, HOME=home, ORVIK_HOST=orvik.HOST, ORVIK_PLUGIN=orvik.PLUGIN, ORVIK_DEMO_OUT=demo)
            result = subprocess.run(["bash", SCRIPT, "--no-build"], env=env, capture_output=True, text=True,
                                    timeout=300)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

            installed = os.path.join(home, ".vst", "KW-ORVIK2.so")
            self.assertTrue(filecmp.cmp(installed, orvik.PLUGIN, shallow=False))
            lines = result.stdout.splitlines()
            self.assertEqual(lines[0], f"Installed {installed}")
            # The first twelve lines of the host's report, then the render's own lines.
            self.assertEqual(lines[1].split(), ["name", "KW-ORVIK2"])
            self.assertEqual(lines[-1], f"Demo written to {demo}, its input to {dry}")

            # The same groove through the default state, which only trims and splits the sound.
            plain = os.path.join(home, "plain.wav")
            subprocess.run([orvik.HOST, "render", orvik.PLUGIN, "--signal", "demo", "--seconds", str(DEMO_SECONDS),
                            "--out", plain], env=env, capture_output=True, check=True, timeout=120)

            channels, rate, samples = read_float_wav(demo)
            dry_channels, dry_rate, dry_samples = read_float_wav(dry)
            _, _, plain_samples = read_float_wav(plain)
        self.assertEqual((channels, rate), (2, DEMO_RATE))
        self.assertEqual((dry_channels, dry_rate), (2, DEMO_RATE))
        self.assertEqual(len(samples), channels * DEMO_SECONDS * DEMO_RATE)
        self.assertEqual(len(dry_samples), len(samples))
        self.assertTrue(all(math.isfinite(x) for x in samples))
        self.assertGreater(max(abs(x) for x in samples), 0.05)
        # The demo lets one hear the plug-in: its sound is far from the default state's (which the
        # crossover's phase alone already sets apart from the dry input), judged over the second
        # half, where the loaded state's fade is long over and its effects all play.
        rms = lambda xs: math.sqrt(sum(x * x for x in xs) / len(xs))
        half = len(samples) // 2
        self.assertGreater(rms([a - b for a, b in zip(samples[half:], plain_samples[half:])]),
                           0.2 * rms(plain_samples[half:]))


if __name__ == "__main__":
    unittest.main()
