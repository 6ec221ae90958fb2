/*
 * Tests a delay line without feedback by pushing an impulse through it in chunks and comparing the
 * index of the first non-zero output sample with the delay the line reports. The delay is one
 * sample less than time times rate, and it stays below the ring size.
 */
#include "engine/KwNoFbDelay.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Index of the first non-zero sample after an impulse at sample 0 went through the delay.
int impulseArrival (KwNoFbDelay<float>& delay, int length)
{
    std::vector<float> samples ((size_t) length, 0.0f);
    samples[0] = 1.0f;

    // The impulse is fed in 256-sample chunks, so it has to cross call boundaries inside the ring.
    for (int start = 0; start < length; start += 256)
        delay.process (samples.data() + start, std::min (256, length - start));

    for (int i = 0; i < length; ++i)
        if (samples[(size_t) i] != 0.0f)
            return i;

    // Returns -1 when nothing arrives within the given length.
    return -1;
}
} // namespace

TEST (KwNoFbDelay, DelaysByOneSampleLessThanTheTimeGives)
{
    struct Row
    {
        float sampleRate, seconds;
        int expected;
    };

    // Worked values: 44100 * 0.001 = 44.1, which floors to 44, less one gives 43. 48000 * 0.25 =
    // 12000, less one gives 11999. The 500 Hz row gives 498, which is 0.499 s at 1000 Hz less one.
    const Row rows[] = {
        { 44100.0f, 0.0f, 0 },       { 44100.0f, 0.001f, 43 },     { 44100.0f, 0.499f, 22004 },
        { 48000.0f, 0.25f, 11999 },  { 500.0f, 0.499f, 498 }, // the ring never runs below 1000 Hz
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.sampleRate << " Hz, " << row.seconds << " s");
        KwNoFbDelay<float> delay;
        delay.prepare (row.sampleRate);
        delay.setDelayTime (row.seconds);

        EXPECT_EQ (delay.getDelaySamples(), row.expected);
        EXPECT_LT (delay.getDelaySamples(), delay.getRingSize());
        // The render runs 300 samples past the ring size, so even the longest delay arrives inside
        // it.
        EXPECT_EQ (impulseArrival (delay, delay.getRingSize() + 300), row.expected);
    }
}

TEST (KwNoFbDelay, TimesPastTheRingAreHeldInsideIt)
{
    KwNoFbDelay<float> delay;
    delay.prepare (1000.0f);
    delay.setDelayTime (5.0f);

    // At 1000 Hz, 5 s exceeds the ring, so the delay is held at ring size minus one.
    EXPECT_EQ (delay.getDelaySamples(), delay.getRingSize() - 1);
    EXPECT_EQ (impulseArrival (delay, 1200), delay.getRingSize() - 1);
}
