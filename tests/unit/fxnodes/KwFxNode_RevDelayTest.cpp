/*
 * Tests the reverse delay node (type 3), which plays each segment backwards under a sine window
 * and then delays it. The tests check where that reversed sound lands, how the right channel's
 * segments follow the offset knob, that segments settle after many changes of settings, and how
 * repeats scale with feedback. RevRig settles a rig, then pads with silence so that the input
 * starts at a chosen position within a segment. Onsets, peaks and RMS windows of the output are
 * compared with values traced from the segment length L, which is half a second at the synced
 * quarter note.
 */
#include "NodeTestRig.h"
#include "SignalTools.h"
#include "fxnodes/KwFxNode_SimpleDelay.h"

#include <gtest/gtest.h>

#include <random>

using namespace signaltools;

namespace
{
constexpr int reverseDelay = 3;
const double sampleRates[] = { 44100.0, 48000.0, 192000.0 };

// Same step mapping as in the ping-pong tests; divisions 6 and 9 give the synced 1/4 and 1/8 used
// here.
float knobForDivision (int j)
{
    return ((float) (21 - j) + 0.5f) / 21.9999f;
}

// Synced quarter note at 120 bpm: 0.5 s segments and delay.
const float quarterNote = knobForDivision (6);

// Holds a settled rig together with its no-denormals guard, for tests that start their input at a
// set position within a segment.
struct RevRig
{
    RevRig (double fs, std::array<float, 4> knobs, std::array<float, 4> buttons) : rig (reverseDelay, fs)
    {
        rig.setKnobs (knobs);
        rig.setButtons (buttons);
        rig.settle (1.5);
    }

    // Silence up to the next sample whose segment position is `phase` (segments of `length`),
    // then the signal; returns the output from that sample on.
    StereoSignal runFromPhase (long length, long phase, StereoSignal in)
    {
        const auto done = (long) rig.getSamplesDone();
        // Keeps the remainder non-negative, since % keeps the sign of phase - done. With length
        // 22050, done 70000 and phase 2756 it gives 20956, ending at 90956 = 4 × 22050 + 2756.
        const auto lead = (size_t) (((phase - done) % length + length) % length);
        std::vector<float> left (lead, 0.0f), right (lead, 0.0f);
        rig.run (left, right);
        // The signal follows straight after the lead, so its first sample sits at position phase;
        // the caller then reads in as the output.
        rig.run (in.left, in.right);
        return in;
    }

    // Declared before rig, so it is built first and destroyed last, and it covers the settle in
    // the constructor too.
    const juce::ScopedNoDenormals noDenormals;
    NodeTestRig rig;
};
} // namespace

TEST (KwFxNode_RevDelay, HalfSegmentsPlayBackwardsUnderTheSineWindow)
{
    // An impulse at position p0 of a segment of L samples is read back when the position
    // reaches L - p0: later in the same segment for p0 < L/2, in the next one otherwise. The
    // window weighs it by |sin (2 pi (L - p0) / L)|. The delay stage adds the delay time.
    struct Row
    {
        double phase; // p0 / L
    };

    const Row rows[] = { { 0.125 }, { 0.25 }, { 0.375 }, { 0.625 }, { 0.75 }, { 0.875 }, { 0.1 }, { 0.6 } };

    for (const auto fs : sampleRates)
    {
        // One segment of the synced quarter note: 24000 samples at 48 kHz.
        const auto L = (long) std::floor (0.5 * fs);
        double referencePeak = 0.0;

        for (const auto& row : rows)
        {
            RevRig rev (fs, { quarterNote, 0.5f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f });
            const auto p0 = (long) std::lround (row.phase * (double) L);
            const auto length = (size_t) (3 * L);
            const auto out = rev.runFromPhase (L, p0, { impulse (length), impulse (length) });

            // At 48 kHz, phase 0.125 gives p0 = 3000 and 24000 − 6000 = 18000. Phase 0.625 gives
            // p0 = 15000 and 48000 − 30000 = 18000, the same point one segment on. The delay then
            // adds L, for 42000.
            const auto reversedAfter = p0 < L / 2 ? L - 2 * p0 : 2 * L - 2 * p0;
            const auto expectedOnset = (double) (reversedAfter + L);
            const auto found = onsets (out.left, 1.0e-3f * peak (out.left), (size_t) (0.02 * fs));
            ASSERT_FALSE (found.empty()) << fs << " Hz, phase " << row.phase;
            EXPECT_NEAR ((double) found[0], expectedOnset, 1.5) << fs << " Hz, phase " << row.phase;
            // Both sides get the same impulse with the offset knob at 0.5, so the channels must
            // match sample for sample.
            EXPECT_EQ (out.left, out.right);

            const auto firstEcho = peak (out.left, (size_t) found[0], (size_t) found[0] + (size_t) (0.05 * fs));
            // At phase 0.125 this is |sin (2π × 0.875)| ≈ 0.707; once divided by its window, every
            // echo should have the same level.
            const auto window = std::abs (std::sin (2.0 * juce::MathConstants<double>::pi * (double) (L - p0) / (double) L));

            // Rows start at 0.125, so the reference is set before any row uses it, and it is set
            // again at each sample rate.
            if (row.phase == 0.125)
                referencePeak = firstEcho / window;
            else
                EXPECT_NEAR (firstEcho / referencePeak, window, 2.0e-3) << fs << " Hz, phase " << row.phase;
        }
    }
}

TEST (KwFxNode_RevDelay, FirstSampleOfASegmentContributesNothing)
{
    for (const auto fs : sampleRates)
    {
        const auto L = (long) std::floor (0.5 * fs);
        RevRig rev (fs, { quarterNote, 0.5f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f });
        const auto length = (size_t) (3 * L);
        // Position 0 would be read back at L − 0 = L, where |sin 2π| = 0, so even the delayed
        // output stays silent.
        const auto out = rev.runFromPhase (L, 0, { impulse (length), impulse (length) });
        EXPECT_EQ (peak (out.left), 0.0f) << fs;
        EXPECT_EQ (peak (out.right), 0.0f) << fs;
    }
}

TEST (KwFxNode_RevDelay, WithoutOffsetTheRightChannelKeepsItsOwnSignalOnChannel0Segments)
{
    for (const auto fs : sampleRates)
    {
        const auto L = (long) std::floor (0.5 * fs);
        RevRig rev (fs, { quarterNote, 0.5f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f });
        const auto length = (size_t) (3 * L);
        // Only the right side gets an impulse, a quarter of the way into a segment; the left
        // output must stay exactly zero.
        const auto out = rev.runFromPhase (L, L / 4, { std::vector<float> (length, 0.0f), impulse (length) });
        EXPECT_EQ (peak (out.left), 0.0f) << fs;

        const auto found = onsets (out.right, 1.0e-3f * peak (out.right), (size_t) (0.02 * fs));
        ASSERT_FALSE (found.empty());
        // It is read back at L − L/4, which is L/2 after the impulse, then delayed by L: at 48 kHz
        // that is 12000 + 24000 = 36000.
        EXPECT_NEAR ((double) found[0], (double) (L / 2 + L), 2.5) << fs;
    }
}

TEST (KwFxNode_RevDelay, OffsetGivesTheRightChannelItsOwnSegments)
{
    // With the offset knob at 1 the right time and segment are 1.3 x the left ones. The
    // longest case, a 1 s left time, needs a right segment of 1.3 s in the reverse buffer.
    struct Row
    {
        float knob1;
        float button1;
        float leftSeconds;
    };

    const Row rows[] = { { quarterNote, 1.0f, 0.5f }, { 1.0f, 0.0f, 1.0f } };

    for (const auto fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const auto& row : rows)
        {
            // The right time comes from the offset ratio with knob 2 at 1. Each side is measured
            // in its own run, a quarter of the way into its own segment.
            const auto rightSeconds = KwFxNode_SimpleDelay::offsetRatio (1.0f) * row.leftSeconds;
            const auto L = (long) std::floor ((double) row.leftSeconds * fs);
            const auto R = (long) std::floor ((double) rightSeconds * fs);
            // Reaches just past the right onset at R/2 + R, plus 100 ms for the echo window.
            const auto length = (size_t) (R / 2 + R + (long) (0.1 * fs));

            RevRig leftRun (fs, { row.knob1, 1.0f, 0.0f, 1.0f }, { row.button1, 0.0f, 0.0f, 0.0f });
            const auto left = leftRun.runFromPhase (L, L / 4, { impulse (length), std::vector<float> (length, 0.0f) });
            RevRig rightRun (fs, { row.knob1, 1.0f, 0.0f, 1.0f }, { row.button1, 0.0f, 0.0f, 0.0f });
            const auto right = rightRun.runFromPhase (R, R / 4, { std::vector<float> (length, 0.0f), impulse (length) });

            EXPECT_EQ (peak (left.right), 0.0f);
            EXPECT_EQ (peak (right.left), 0.0f);
            const auto leftAt = onsets (left.left, 1.0e-3f * peak (left.left), (size_t) (0.02 * fs));
            const auto rightAt = onsets (right.right, 1.0e-3f * peak (right.right), (size_t) (0.02 * fs));
            ASSERT_FALSE (leftAt.empty()) << fs;
            ASSERT_FALSE (rightAt.empty()) << fs;
            EXPECT_NEAR ((double) leftAt[0], (double) (L / 2 + L), 2.5) << fs << " Hz, left " << row.leftSeconds;
            EXPECT_NEAR ((double) rightAt[0], (double) (R / 2 + R), 2.5) << fs << " Hz, left " << row.leftSeconds;

            // Both at the window's crest, so equally strong.
            const auto window = (size_t) (0.05 * fs);
            const auto leftSum = absSum (left.left, (size_t) leftAt[0], (size_t) leftAt[0] + window);
            EXPECT_NEAR (absSum (right.right, (size_t) rightAt[0], (size_t) rightAt[0] + window), leftSum, 0.05 * leftSum) << fs;
        }
}

TEST (KwFxNode_RevDelay, SegmentsFollowTheLastTimeAndOffsetAfterAnyChanges)
{
    // After a run of time, offset and modulation changes the segments settle on the last
    // settings: an input repeating every segment gives an output repeating every segment.
    struct Row
    {
        std::array<float, 4> knobs;
        float sync;
        float leftSeconds;
    };

    const Row rows[] = {
        { { quarterNote, 0.5f, 0.0f, 1.0f }, 1.0f, 0.5f },
        { { knobForDivision (9), 1.0f, 0.0f, 1.0f }, 1.0f, 0.25f },
        { { knobForDivision (9), 0.0f, 0.0f, 1.0f }, 1.0f, 0.25f },
        { { 0.8f, 0.8f, 0.0f, 1.0f }, 0.0f, 0.0f },
    };

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            const juce::ScopedNoDenormals noDenormals;
            NodeTestRig rig (reverseDelay, fs);
            std::vector<float> block (512), other (512);

            // Forty changes of random time and offset, with the offset at 0.5 on every third
            // change. Sync toggles, modulation 0 carries a sine on every fourth change and
            // modulation 1 takes 0.7 on every fifth. Each change is followed by blocks of 512
            // noise samples.
            for (int change = 0; change < 40; ++change)
            {
                rig.setKnobs ({ unit (rng), change % 3 == 0 ? 0.5f : unit (rng), 0.0f, 1.0f });
                rig.setButtons ({ (float) (change % 2), 0.0f, 0.0f, 0.0f });
                rig.setModulation (0, change % 4 == 1 ? std::function<float (long long)> ([] (long long n) { return (float) std::sin ((double) n * 1.0e-3); }) : nullptr);
                rig.setModulation (1, change % 5 == 2 ? 0.7f : 0.0f);

                for (int b = 0; b < 1 + (int) (unit (rng) * 100.0f); ++b)
                {
                    for (auto& x : block)
                        x = unit (rng) - 0.5f;

                    // Both sides get the same noise, as a separate copy because each buffer is
                    // processed in place.
                    other = block;
                    rig.processBlock (block.data(), other.data(), 512);
                }
            }

            // Clears modulation so that only the row's knobs and sync set the final segments.
            rig.setModulation (0, nullptr);
            rig.setModulation (1, nullptr);
            rig.setKnobs (row.knobs);
            rig.setButtons ({ row.sync, 0.0f, 0.0f, 0.0f });
            // Long enough for the read to finish its glide.
            rig.settle (8.0);

            // Three impulses per segment on each side, the same in every segment.
            const auto leftSeconds = row.leftSeconds > 0.0f ? row.leftSeconds : kw::fxnode::freeDelayTime (row.knobs[0]);
            const auto rightSeconds = KwFxNode_SimpleDelay::offsetRatio (row.knobs[1]) * leftSeconds;
            const auto L = (size_t) std::floor ((double) leftSeconds * fs);
            const auto R = (size_t) std::floor ((double) rightSeconds * fs);
            // Twelve of the longer segment hold the nine marked segments, with room after them for
            // the reversal and the delay.
            const auto total = 12 * std::max (L, R);
            std::vector<float> left (total, 0.0f), right (total, 0.0f);

            for (size_t k = 0; k < 9; ++k)
                for (size_t third = 0; third < 3; ++third)
                {
                    left[k * L + third * (L / 3)] = 1.0f;
                    right[k * R + third * (R / 3)] = 1.0f;
                }

            rig.run (left, right);

            auto periodicity = [] (const std::vector<float>& y, size_t period, size_t from, size_t to)
            {
                double worst = 0.0;

                for (size_t i = from; i + period < to; ++i)
                    worst = std::max (worst, (double) std::abs (y[i + period] - y[i]));

                return worst;
            };

            const auto leftPeak = peak (left, 4 * L, 8 * L);
            EXPECT_GT (leftPeak, 0.05f) << fs;
            // Segments 4 to 8 must repeat to within 0.2 % of their peak; a glide that had not
            // finished or an old offset would break the repetition.
            EXPECT_LT (periodicity (left, L, 4 * L, 8 * L), 2.0e-3 * leftPeak) << fs << " Hz, left segment " << leftSeconds;

            // With the offset knob at 0.5, the right side is left unchecked.
            if (row.knobs[1] == 0.5f)
                continue;

            const auto rightPeak = peak (right, 4 * R, 8 * R);
            EXPECT_GT (rightPeak, 0.05f) << fs;
            EXPECT_LT (periodicity (right, R, 4 * R, 8 * R), 2.0e-3 * rightPeak) << fs << " Hz, right segment " << rightSeconds;
        }
}

TEST (KwFxNode_RevDelay, RepeatsScaleByTheFeedbackGain)
{
    // G = 1.05 v^0.8: 0.026 with the knob at 0 (about 32 dB down), modulation reaching 0.0001.
    struct Row
    {
        float knob3, modulation, gain;
    };

    const Row rows[] = { { 0.0f, 0.0f, 0.026375f }, { 0.5f, 0.0f, 0.60307f }, { 0.5f, -0.6f, 0.00066243f } };
    constexpr float saturatorSlope = 2.4555075f / 2.4450665f;

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            const auto L = (long) std::floor (0.5 * fs);
            RevRig rev (fs, { quarterNote, 0.5f, row.knob3, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f });

            if (row.modulation != 0.0f)
                rev.rig.setModulation (2, row.modulation);

            rev.rig.settle (0.5);

            // A 1 kHz burst in the first half of a segment comes back reversed in its second
            // half, then after one and two delay times.
            const auto length = (size_t) (3 * L);
            const auto burst = sine (length, 1000.0, fs, 0.05f, 0, (size_t) (0.1 * fs));
            const auto out = rev.runFromPhase (L, L / 8, { burst, burst });

            // The burst fills positions 0.0625 to 0.1625 s of a 0.5 s segment and reads back at
            // 0.3375 to 0.4375 s. The delay moves it to 0.8375 to 0.9375 s, and 10 ms is trimmed
            // at each end.
            const auto from = (size_t) ((0.5 - 0.0625 - 0.1 + 0.01 + 0.5) * fs);
            const auto to = (size_t) ((0.5 - 0.0625 - 0.01 + 0.5) * fs);
            const auto half = (size_t) L;
            // The window one delay time later holds the first repeat, so the ratio measures one
            // pass through the feedback.
            const auto ratio = rms (out.left, from + half, to + half) / rms (out.left, from, to);
            // The 2e-5 floor matters only for the modulated row at 0.00066, where 0.5 % alone
            // would be about 3e-6.
            EXPECT_NEAR (ratio, row.gain * saturatorSlope, 0.005 * row.gain + 2.0e-5) << fs << " Hz, knob 3 " << row.knob3;
        }
}
