"""Every sample rate a host may run, with blocks of 1 to 8192 samples and of random sizes, while
every effect type runs and its knobs, the strips and the modulation are automated."""
import unittest

import orvik

RATES = [22050, 44100, 48000, 88200, 96000, 192000]
# Each render is cut into equal parts, one per block pattern; "1:8192" gives random sizes.
BLOCK_PATTERNS = ["1", "16", "64", "512", "4096", "8192", "1:8192"]
SECONDS = 2.8


def types_from(first):
    """Sixteen consecutive effect types from the given one, one per unit."""
    return [(first + slot) % orvik.NUM_FX_TYPES + 1 for slot in range(len(orvik.ALL_UNITS))]


class RatesAndBlocksTest(unittest.TestCase):
    def test_every_rate_with_every_block_size(self):
        automated = orvik.index_list(set(range(orvik.NUM_PARAMS)) - orvik.AUDIBILITY_ROWS)
        for i, rate in enumerate(RATES):
            # Two hosts per rate: one prepares again for each block size, growing from 1 to 8192
            # (as after the user changes the buffer size); the other announces 8192 once and then
            # sends every size. Between them the two renders run all 22 types.
            for first_type, patterns, extra in ((i, BLOCK_PATTERNS, ["--prepare-each-part"]),
                                                (i + 11, BLOCK_PATTERNS[::-1], [])):
                types = types_from(first_type)
                with self.subTest(rate=rate, blocks=",".join(patterns), prepare_each=bool(extra)):
                    summary = orvik.render_json(
                        "render", "--signal", "noise", "--sidechain", "noise", "--seconds", str(SECONDS),
                        "--rate", str(rate), "--block-list", ",".join(patterns), *extra, "--seed", str(i + 1),
                        "--pace", "8",
                        *orvik.settings((unit + orvik.FXTYPE, orvik.fxtype_value(t))
                                        for unit, t in zip(orvik.ALL_UNITS, types)),
                        "--random-automation", "32", "--automation-count", "2", "--automation-params", automated)
                    self.assertEqual(summary["samples"], round(SECONDS * rate))
                    orvik.assert_clean_render(self, summary)
                    self.assertGreater(summary["peak"], 0.0)

    def test_latency_follows_the_limiter_at_every_rate(self):
        # The look-ahead is a millisecond; the host learns it from the message thread while the
        # audio runs, and learns 0 again once the limiter is off. The plug-in looks at its
        # latency every 256 blocks: 8192 samples here, under 0.4 s at any rate.
        for rate in RATES:
            with self.subTest(rate=rate):
                common = ["render", "--signal", "noise", "--seconds", "2", "--rate", str(rate), "--block", "32",
                          "--pace", "3"]
                on = orvik.render_json(*common, "--set", f"{orvik.MASTER_LIMIT}=1")
                self.assertEqual(on["latency"], int(rate * 0.001))
                off = orvik.render_json(*common, "--set", f"{orvik.MASTER_LIMIT}=1",
                                        "--automate", f"{orvik.MASTER_LIMIT}=0@0.3")
                self.assertEqual(off["latency"], 0)
                orvik.assert_clean_render(self, on)


if __name__ == "__main__":
    unittest.main()
