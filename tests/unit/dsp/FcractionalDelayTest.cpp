/*
 * Checks a delay line that is sized in seconds and read at a fractional time. The fixture runs
 * input one sample at a time: it reads channel 0, then writes. A delay of d samples therefore puts
 * an impulse at output index d. The cases cover split delays, the full length, the wrap to the
 * oldest sample, separate channels with reset, and clamping.
 */
#include "dsp/FcractionalDelay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace
{
struct LineFixture
{
    LineFixture (float sampleRate, float seconds)
    {
        line.sampleRate = sampleRate;
        line.makeDelayLineWithSec (seconds);
    }

    // The first sample written after sizing lands in the spare sample that reads never reach;
    // write one zero so the next sample starts the ring.
    void prime()
    {
        line.write (0, 0.0f);
        line.write (1, 0.0f);
    }

    // Per sample: read channel 0 at `time`, then write the input.
    std::vector<float> run (const std::vector<float>& input, float time)
    {
        std::vector<float> out;

        for (auto x : input)
        {
            out.push_back (line.read (0, time));
            line.write (0, x);
        }

        return out;
    }

    FcractionalDelay line;
};

std::vector<float> impulse (int length)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[0] = 1.0f;
    return x;
}
} // namespace

TEST (FcractionalDelay, SizesItselfInSeconds)
{
    LineFixture fixture (48000.0f, 1.0f);
    EXPECT_EQ (fixture.line.getCapacity(), 48000);
    EXPECT_EQ (fixture.line.getSizeSeconds(), 1.0f);
}

TEST (FcractionalDelay, DelaysByWholeAndFractionalSamples)
{
    struct Row
    {
        float time;
        int at;
        float weightAt, weightAfter;
    };

    // At 1000 Hz, 0.0053 s is 5.3 samples, so the impulse splits linearly: 0.7 at index 5 and 0.3
    // at index 6. Likewise 0.0409 s gives 0.1 at 40 and 0.9 at 41.
    const Row rows[] = { { 0.005f, 5, 1.0f, 0.0f }, { 0.0053f, 5, 0.7f, 0.3f }, { 0.0409f, 40, 0.1f, 0.9f } };

    for (const auto& row : rows)
    {
        LineFixture fixture (1000.0f, 0.1f);
        fixture.prime();
        const auto out = fixture.run (impulse (60), row.time);
        EXPECT_NEAR (out[(size_t) row.at], row.weightAt, 1.0e-4f) << row.time;
        EXPECT_NEAR (out[(size_t) row.at + 1], row.weightAfter, 1.0e-4f) << row.time;
        // The split keeps the impulse's total: the whole response sums to one.
        EXPECT_NEAR (std::accumulate (out.begin(), out.end(), 0.0f), 1.0f, 1.0e-5f);
    }
}

TEST (FcractionalDelay, HoldsItsFullSize)
{
    LineFixture fixture (1000.0f, 0.1f);
    fixture.prime();
    // 0.1 s at 1000 Hz is the full 100-sample length. A sum of one shows the overwritten impulse
    // never comes back after the ring wraps.
    const auto out = fixture.run (impulse (250), 0.1f);
    EXPECT_FLOAT_EQ (out[100], 1.0f);
    EXPECT_FLOAT_EQ (std::accumulate (out.begin(), out.end(), 0.0f), 1.0f); // overwritten, not read again
}

TEST (FcractionalDelay, ZeroWholeDelayReadsTheOldestSampleBlendedTowardsTheNewest)
{
    LineFixture fixture (1000.0f, 0.01f);
    std::vector<float> ramp;

    for (int i = 1; i <= 30; ++i)
        ramp.push_back ((float) i);

    // Unprimed, with ten samples of room, thirty writes leave 21..30 in the ring. A read of 0.0004
    // s is 0.4 of a sample, which gives 21 + 9 × 0.4 = 24.6.
    fixture.run (ramp, 0.005f);
    // Ten samples in the ring: the oldest is 21, the newest 30.
    EXPECT_NEAR (fixture.line.read (0, 0.0004f), 21.0f + (30.0f - 21.0f) * 0.4f, 1.0e-4f);
}

TEST (FcractionalDelay, ChannelsAreIndependentAndResetClearsBoth)
{
    LineFixture fixture (1000.0f, 0.1f);
    fixture.prime();

    for (int n = 0; n < 10; ++n)
    {
        // Each channel gets its own impulse, of opposite sign, while being read at a different
        // time.
        fixture.line.read (0, 0.003f);
        fixture.line.read (1, 0.006f);
        fixture.line.write (0, n == 0 ? 1.0f : 0.0f);
        fixture.line.write (1, n == 0 ? -1.0f : 0.0f);
    }

    // After ten writes each impulse is ten samples old, so a 10 ms read finds it and a 7 ms read
    // finds silence.
    EXPECT_FLOAT_EQ (fixture.line.read (0, 0.010f), 1.0f);
    EXPECT_FLOAT_EQ (fixture.line.read (1, 0.010f), -1.0f);
    EXPECT_FLOAT_EQ (fixture.line.read (1, 0.007f), 0.0f);

    fixture.line.reset();
    EXPECT_EQ (fixture.line.read (0, 0.010f), 0.0f);
    EXPECT_EQ (fixture.line.read (1, 0.010f), 0.0f);
}

TEST (FcractionalDelay, OutOfRangeTimesStayInsideTheLine)
{
    LineFixture fixture (1000.0f, 0.01f);
    fixture.prime();
    // A 5 s time is held at the line's 10-sample length, so the impulse arrives at index 10.
    const auto out = fixture.run (impulse (40), 5.0f);
    EXPECT_FLOAT_EQ (out[10], 1.0f);

    for (auto t : { -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        EXPECT_TRUE (std::isfinite (fixture.line.read (0, t)));
}
