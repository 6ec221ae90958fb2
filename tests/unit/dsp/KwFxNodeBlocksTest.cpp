/*
 * Tests the free functions and small helpers of kw::fxnode, one group per divider. The groups are
 * the odd, bounded feedback saturator and the free and tempo-synced delay-time laws. Next come the
 * block-sign squaring of modulation, the exponential maps and the clamping of modulated knobs.
 * Then block-counted ramps and the write-gain dip built on them. Last are the delay ring read
 * through a cached read position, and the time glide that follows a slide curve per channel.
 */
#include "dsp/KwFxNodeBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

using namespace kw::fxnode;

namespace
{
struct InOut
{
    float in, out;
};
} // namespace

//==============================================================================
TEST (FeedbackSaturator, TransferValues)
{
    // Each row is an input and its expected output; the second check makes the curve exactly odd.
    // At 100 the output passes 1, to about 1.0067, yet stays under the bound tested below.
    const InOut rows[] = { { 0.0f, 0.0f }, { 0.5f, 0.4617f }, { 1.0f, 0.7618f }, { 3.0f, 0.9951f }, { 100.0f, 1.0067f } };

    for (const auto& row : rows)
    {
        EXPECT_NEAR (feedbackSaturator (row.in), row.out, 1.0e-4f) << "m = " << row.in;
        EXPECT_EQ (feedbackSaturator (-row.in), -feedbackSaturator (row.in)) << "odd at m = " << row.in;
    }
}

TEST (FeedbackSaturator, SlopeAtZeroIsAOverD)
{
    // A tiny input measures the slope at zero, which must equal the ratio the test names A over D,
    // about 1.0043.
    EXPECT_NEAR (feedbackSaturator (1.0e-4f) / 1.0e-4f, 2.4555075f / 2.4450665f, 1.0e-5f);
}

TEST (FeedbackSaturator, NeverExceedsItsBound)
{
    constexpr float bound = 0.82122666f / 0.81464273f; // B / E

    // e from −600 to 600 sweeps m from 1e-6 to 1e6 in steps of 10^0.01, on both signs. The factor
    // 1.000001 allows for float rounding at the bound.
    for (int e = -600; e <= 600; ++e)
    {
        const auto m = std::pow (10.0f, (float) e / 100.0f);
        ASSERT_LE (std::abs (feedbackSaturator (m)), bound * 1.000001f) << "m = " << m;
        ASSERT_LE (std::abs (feedbackSaturator (-m)), bound * 1.000001f) << "m = " << -m;
    }
}

//==============================================================================
TEST (DelayTimeLaw, FreeTime)
{
    // Knob 0 gives about 0.03 s and knob 1 exactly 1 s, as the exact check below demands.
    const InOut rows[] = { { 0.0f, 0.0301343f }, { 0.5f, 0.1732062f }, { 1.0f, 1.0f } };

    for (const auto& row : rows)
        EXPECT_NEAR (freeDelayTime (row.in), row.out, 2.0e-6f) << "knob " << row.in;

    EXPECT_EQ (freeDelayTime (1.0f), 1.0f);
}

TEST (DelayTimeLaw, FreeTimeRisesWithTheKnob)
{
    // Strictly rising over 1001 evenly spaced knob positions, so no two neighbours map to the same
    // time.
    for (int i = 1; i <= 1000; ++i)
        ASSERT_GT (freeDelayTime ((float) i / 1000.0f), freeDelayTime ((float) (i - 1) / 1000.0f));
}

namespace
{
// Centre of the knob span that selects division j.
float knobForDivision (int j)
{
    // Division j sits in knob slot 21 − j, so j = 21 lies near knob 0 and j = 0 near knob 1. For
    // example, j = 6 gives 15.5 / 21.9999 ≈ 0.7045.
    return ((float) (21 - j) + 0.5f) / 21.9999f;
}

struct SyncedRow
{
    float knob, tempo, seconds;
};
} // namespace

TEST (DelayTimeLaw, SyncedTimeAtTheHostTempo)
{
    // Seconds are the division's beats times 60 over the tempo, held within 0.03..1 s. At 120 bpm
    // a quarter is 0.5 s, while a whole note (2 s) is limited to 1 s. Likewise 1/128 (0.0156 s) is
    // raised to 0.03 s.
    const SyncedRow rows[] = {
        { 1.0f, 120.0f, 1.0f },                     // 1/1 = 2 s, limited
        { 0.0f, 120.0f, 0.03f },                    // 1/128 = 0.0156 s, limited
        { 0.5f, 120.0f, 19.98f / 120.0f },          // 1/8T
        { knobForDivision (6), 120.0f, 0.5f },      // 1/4
        { knobForDivision (9), 100.0f, 0.3f },      // 1/8
        { knobForDivision (3), 140.0f, 120.0f / 140.0f },
        { knobForDivision (21), 40.0f, 1.875f / 40.0f },
        { knobForDivision (14), 90.0f, 9.99f / 90.0f },
        { knobForDivision (2), 200.0f, 159.84f / 200.0f },
        { knobForDivision (16), 60.0f, 5.625f / 60.0f },
        { knobForDivision (1), 240.0f, 0.75f },     // 1/2D
    };

    for (const auto& row : rows)
    {
        EXPECT_NEAR (syncedDelayTime (row.knob, row.tempo), row.seconds, 1.0e-6f)
            << "knob " << row.knob << " at " << row.tempo << " bpm";
        // With sync on, the general entry point must return the synced law bit for bit.
        EXPECT_EQ (delayTime (row.knob, true, row.tempo), syncedDelayTime (row.knob, row.tempo));
    }
}

TEST (DelayTimeLaw, KnobSweepVisitsEveryDivisionFromShortestToLongest)
{
    std::set<int> seen;
    // The sweep starts at the top index, and the index may only fall or stay as the knob rises.
    int previous = 21;

    for (int i = 0; i <= 10000; ++i)
    {
        const auto j = delayDivisionIndex ((float) i / 10000.0f);
        ASSERT_LE (j, previous);
        ASSERT_GE (j, 0);
        seen.insert (j);
        previous = j;
    }

    // Every division is reached, knob 0 picks index 21 and knob 1 picks index 0.
    EXPECT_EQ (seen.size(), (size_t) numDelayDivisions);
    EXPECT_EQ (delayDivisionIndex (0.0f), 21);
    EXPECT_EQ (delayDivisionIndex (1.0f), 0);
}

TEST (DelayTimeLaw, SyncedTimeStaysInRangeForAnyTempo)
{
    // Tempos cover zero, negative, tiny, huge, infinite and NaN, and knobs include −0.5 and 2.
    // Every time must still land in 0.03..1 s.
    const float tempos[] = { 0.0f, -30.0f, 1.0e-20f, 1.0e20f, std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN() };

    for (auto tempo : tempos)
        for (auto knob : { 0.0f, 0.3f, 1.0f, -0.5f, 2.0f })
        {
            const auto t = syncedDelayTime (knob, tempo);
            EXPECT_GE (t, 0.03f) << tempo << " bpm, knob " << knob;
            EXPECT_LE (t, 1.0f) << tempo << " bpm, knob " << knob;
        }
}

TEST (DelayTimeLaw, ModulationIsSquaredWithTheSignOfTheBlockMaximum)
{
    struct Row
    {
        std::vector<float> in, out;
    };

    // Every value is squared and takes the sign of the block's largest value, not of its largest
    // magnitude. In the third row the maximum is 0, which counts as positive, so −1 becomes +1.
    const Row rows[] = {
        { { 0.5f, -0.2f, 0.1f }, { 0.25f, 0.04f, 0.01f } },
        { { -0.5f, -0.2f, -1.0f }, { -0.25f, -0.04f, -1.0f } },
        { { 0.0f, -1.0f }, { 0.0f, 1.0f } },
    };

    for (const auto& row : rows)
    {
        auto data = row.in;
        squareWithBlockSign (data.data(), (int) data.size());

        for (size_t i = 0; i < data.size(); ++i)
            EXPECT_NEAR (data[i], row.out[i], 1.0e-7f);
    }
}

//==============================================================================
TEST (FastExpLaw, LawE)
{
    // The law runs from 0 at x = 0 to just under 1 at x = 1, and gives about 0.183 at the
    // midpoint.
    const InOut rows[] = { { 0.0f, 0.0f }, { 0.5f, 0.18274f }, { 1.0f, 0.99896f } };

    for (const auto& row : rows)
        EXPECT_NEAR (lawE (row.in), row.out, 2.0e-5f) << "x = " << row.in;
}

TEST (ExpRangeMap, EndsAndGeometricCentre)
{
    // The ends map to the range limits and the midpoint to the geometric mean, e.g. √(250 × 17000)
    // ≈ 2061.6.
    EXPECT_NEAR (expRangeMap (0.0f, 25.0f, 1500.0f), 25.0f, 1.0e-3f);
    EXPECT_NEAR (expRangeMap (1.0f, 25.0f, 1500.0f), 1500.0f, 0.05f);
    EXPECT_NEAR (expRangeMap (0.5f, 250.0f, 17000.0f), std::sqrt (250.0f * 17000.0f), 0.05f);
}

TEST (ControlRule, ModulatedKnobUsesTheBlockMaximumAndItsOwnLimits)
{
    const float mod[] = { -0.4f, 0.3f, 0.1f };

    struct Row
    {
        float knob;
        bool modulated;
        float expected;
    };

    // Limits: 0.0001..0.9999 modulated, 0.01..1 plain (the simple delay's feedback).
    const Row rows[] = {
        { 0.5f, false, 0.5f }, { 0.0f, false, 0.01f }, { 0.5f, true, 0.8f }, { 0.9f, true, 0.9999f }, { 0.0f, true, 0.3f },
    };

    // The modulated rows add the block maximum 0.3 (not −0.4) and clamp to 0.0001..0.9999, so 0.5
    // → 0.8 and 0.9 → 0.9999. Plain rows only clamp to 0.01..1, so 0 → 0.01.
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ (modulatedKnob (row.knob, row.modulated, mod, 3, 0.0001f, 0.9999f, 0.01f, 1.0f), row.expected);

    // Without limits, the sum passes 1 (0.9 + 0.3 = 1.2), and an unmodulated knob comes back
    // unchanged.
    EXPECT_FLOAT_EQ (knobPlusBlockMax (0.9f, true, mod, 3), 1.2f);
    EXPECT_FLOAT_EQ (knobPlusBlockMax (0.9f, false, mod, 3), 0.9f);
}

//==============================================================================
namespace
{
struct RampRow
{
    double sampleRate;
    int expectedBlocks;
};

// Counts getNextValue calls until the value equals the target exactly, or 0 if it already does.
// The cap of 100000 ends the loop for a ramp that never arrives.
int blocksToArrive (BlockRamp& ramp, float target)
{
    ramp.setTargetValue (target);
    int blocks = 0;
    float value = ramp.getCurrentValue();

    while (value != target && blocks < 100000)
    {
        value = ramp.getNextValue();
        ++blocks;
    }

    return blocks;
}
} // namespace

TEST (BlockRamp, ArrivesAfterItsLengthInBlocks)
{
    // The ramp length in blocks is floor(0.0005 × rate), e.g. 44100 → 22.05 → 22. At 1999 Hz it is
    // 0, so the target is taken at once.
    const RampRow rows[] = { { 44100.0, 22 }, { 48000.0, 24 }, { 192000.0, 96 }, { 1999.0, 0 } };

    for (const auto& row : rows)
    {
        BlockRamp ramp (0.5f);
        prepareRamp (ramp, row.sampleRate, 0.0005);
        EXPECT_EQ (ramp.getCurrentValue(), 0.5f);
        EXPECT_EQ (blocksToArrive (ramp, 1.0f), row.expectedBlocks) << row.sampleRate << " Hz";
        // Once arrived, the ramp stays on its target.
        EXPECT_EQ (ramp.getNextValue(), 1.0f);
    }
}

TEST (BlockRamp, MovesInEqualStepsAndIgnoresAnUnchangedTarget)
{
    BlockRamp ramp (0.0f);
    prepareRamp (ramp, 48000.0, 0.0005);
    ramp.setTargetValue (1.0f);

    for (int i = 1; i <= 12; ++i)
        ramp.getNextValue();

    // 24 equal steps at 48 kHz, so after 12 the value is halfway.
    EXPECT_NEAR (ramp.getCurrentValue(), 0.5f, 1.0e-6f);
    ramp.setTargetValue (1.0f); // no restart
    // Setting the same target again does not restart the count; the remaining 12 blocks finish the
    // ramp.
    EXPECT_EQ (blocksToArrive (ramp, 1.0f), 12);
}

TEST (WriteGainDip, DipsToPointSevenAndReturnsEachOverTheRampLength)
{
    for (const double sampleRate : { 44100.0, 48000.0, 192000.0 })
    {
        BlockRamp writeGain (1.0f);
        prepareRamp (writeGain, sampleRate, 0.001);
        // The dip takes this many blocks down and as many back, e.g. 44100 → 44.
        const int length = (int) std::floor (0.001 * sampleRate);

        startWriteGainDip (writeGain);
        std::vector<float> gains;

        for (int block = 0; block < 3 * length; ++block)
        {
            gains.push_back (nextWriteGain (writeGain));

            if (block == length / 2)
                startWriteGainDip (writeGain); // same target: no restart
        }

        // The gain reaches 0.7 on block length − 1 and never goes lower. It is back to exactly 1
        // on block 2·length − 1 and stays there.
        EXPECT_FLOAT_EQ (gains[(size_t) length - 1], 0.7f) << sampleRate;
        EXPECT_FLOAT_EQ (*std::min_element (gains.begin(), gains.end()), 0.7f);
        EXPECT_LT (gains[(size_t) (2 * length - 2)], 1.0f);
        EXPECT_EQ (gains[(size_t) (2 * length - 1)], 1.0f);
        EXPECT_EQ (gains.back(), 1.0f);

        for (int i = 1; i < length; ++i)
            EXPECT_LT (gains[(size_t) i], gains[(size_t) i - 1]);
    }
}

TEST (WriteGainDip, WithoutRampLengthDipsForOneBlock)
{
    BlockRamp writeGain (1.0f);
    // At 800 Hz the ramp length is floor(0.8) = 0, so the dip lasts one block and the gain jumps
    // back.
    prepareRamp (writeGain, 800.0, 0.001);
    startWriteGainDip (writeGain);
    EXPECT_EQ (nextWriteGain (writeGain), 0.7f);
    EXPECT_EQ (nextWriteGain (writeGain), 1.0f);
}

//==============================================================================
namespace
{
struct RingFixture
{
    explicit RingFixture (int samples)
    {
        // A ring created with 101 samples reports its highest index, 100, and that is used as the
        // ring length.
        createDelayRing (node, samples);
        ringLength = node.delayMaxIndex;
    }

    // Writes an impulse, then silence, and returns what a read at `time` gives per sample.
    std::vector<float> impulseResponse (float time, float sampleRate, int length)
    {
        RingReadCache cache;
        std::vector<float> out;

        for (int n = 0; n < length; ++n)
        {
            // The read position is updated before reading and the write comes after. The longest
            // allowed delay is one sample short of the ring, so a delay of d samples shows the
            // impulse at index d.
            updateRingRead (cache, time, sampleRate, ringLength - 1);
            out.push_back (readRing (node.delayPointers[0], ringLength, cache));
            writeRing (node.delayPointers[0], n == 0 ? 1.0f : 0.0f);
        }

        return out;
    }

    KwFxUnitProcBase node;
    int ringLength = 0;
};
} // namespace

TEST (DelayRing, ReadsWholeAndFractionalDelays)
{
    RingFixture ring (101);
    EXPECT_EQ (ring.ringLength, 100);

    const auto whole = ring.impulseResponse (0.007f, 1000.0f, 150);
    EXPECT_FLOAT_EQ (whole[7], 1.0f);
    EXPECT_FLOAT_EQ (std::accumulate (whole.begin(), whole.end(), 0.0f), 1.0f);

    // 0.0073 s at 1000 Hz is 7.3 samples, so 0.7 lands at index 7 and 0.3 at index 8.
    const auto fractional = ring.impulseResponse (0.0073f, 1000.0f, 150);
    EXPECT_NEAR (fractional[7], 0.7f, 1.0e-4f);
    EXPECT_NEAR (fractional[8], 0.3f, 1.0e-4f);
}

TEST (DelayRing, KeepsBothInterpolationPointsInsideTheRingForAnyTime)
{
    // The longest delay the ring can hold is its length minus one sample; longer, negative and
    // non-number times are held at the ends.
    RingFixture ring (101);

    // 10 s is held at 99 samples. Below, negative and NaN times are held at one sample.
    const auto longest = ring.impulseResponse (10.0f, 1000.0f, 300);
    EXPECT_FLOAT_EQ (longest[99], 1.0f);

    const auto shortest = ring.impulseResponse (-1.0f, 1000.0f, 10);
    EXPECT_FLOAT_EQ (shortest[1], 1.0f);

    const auto nan = ring.impulseResponse (std::numeric_limits<float>::quiet_NaN(), 1000.0f, 10);
    EXPECT_FLOAT_EQ (nan[1], 1.0f);
}

//==============================================================================
TEST (TimeGlide, FollowsTheSlideCurveAndArrivesExactly)
{
    for (const double sampleRate : { 44100.0, 48000.0, 192000.0 })
    {
        const auto fs = (float) sampleRate;
        kw::kwdsp::KwSlide<float> slide;
        // Both coefficients are one step per 0.35 s of samples, so one time constant spans 0.35 ×
        // fs samples.
        slide.riseCoef = slide.fallCoef = 1.0f / (0.35f * fs);

        TimeGlide glide;
        // The expected curves below start the left channel at 0.1732 and the right at 0.5.
        glide.jumpTo (slide, 0.1732f, 0.5f);

        constexpr int blockSize = 256;
        std::vector<float> left (blockSize), right (blockSize);
        float* channels[] = { left.data(), right.data() };
        juce::dsp::AudioBlock<float> times (channels, 2, blockSize);
        // Whole blocks in one time constant, e.g. 16800 / 256 → 65 at 48 kHz, so the elapsed time
        // is a little under one.
        const auto blocksPerTimeConstant = (int) (0.35 * sampleRate) / blockSize;

        auto run = [&] (int blocks)
        {
            for (int b = 0; b < blocks; ++b)
            {
                std::fill (left.begin(), left.end(), 1.0f);
                std::fill (right.begin(), right.end(), 0.03f);
                glide.process (slide, times, blockSize);
            }
        };

        run (blocksPerTimeConstant);
        const auto elapsed = (double) (blocksPerTimeConstant * blockSize) / (0.35 * sampleRate);
        // Exponential approach: left from 0.1732 towards 1 (gap 0.8268) and right from 0.5 down to
        // 0.03 (gap 0.47).
        EXPECT_NEAR (left.back(), 1.0 - 0.8268 * std::exp (-elapsed), 2.0e-5) << sampleRate;
        EXPECT_NEAR (right.back(), 0.03 + 0.47 * std::exp (-elapsed), 2.0e-5) << sampleRate;

        run (blocksPerTimeConstant * 30);
        // After thirty more time constants both channels must sit exactly on their targets, not
        // merely near them.
        EXPECT_EQ (left.back(), 1.0f) << sampleRate;
        EXPECT_EQ (right.back(), 0.03f) << sampleRate;
    }
}
