/*
 * Tests for KwLimiter that run seeded signals through it in blocks, the way the engine does. They
 * check that latency and envelope coefficients follow the sample rate. Quiet input must come out
 * as an exact delayed copy, and no output may go above the ceiling. The tests also check that
 * limiting works by gain rather than by clipping, that channels share one gain, and what reset,
 * silence, extreme values and very low sample rates do.
 */
#include <gtest/gtest.h>

#include "engine/KwLimiter.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr double pi = 3.14159265358979323846;
// 10^-0.005 ≈ 0.98855, which is -0.1 dB and matches the getCeiling() value checked below.
const float ceiling = std::pow (10.0f, -0.005f);

void prepare (KwLimiter& limiter, double sampleRate, int maxBlock, int channels = 2)
{
    limiter.prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });
}

// Runs the buffer through the limiter in blocks of blockSize, as the engine would.
void run (KwLimiter& limiter, juce::AudioBuffer<float>& buffer, int blockSize, int from = 0, int to = -1)
{
    // A negative end means the whole buffer.
    if (to < 0)
        to = buffer.getNumSamples();

    for (int start = from; start < to; start += blockSize)
    {
        // The last block may be short: 9000 samples in blocks of 512 is 17 full blocks and then
        // one of 296.
        const int n = juce::jmin (blockSize, to - start);
        // The block views the buffer's own memory, so processing overwrites the input in place.
        juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), (size_t) buffer.getNumChannels(),
                                            (size_t) start, (size_t) n);
        limiter.process (block);
    }
}

using Shape = std::function<float (int channel, int index, juce::Random&)>;

// The channel loop is inside the sample loop, so random draws alternate between channels, and the
// same seed always rebuilds the same buffer.
juce::AudioBuffer<float> render (int channels, int length, const Shape& shape, int seed = 7)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int i = 0; i < length; ++i)
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, i, shape (ch, i, random));
    return buffer;
}

float sineAt (double hz, double sampleRate, int i, double phase = 0.0)
{
    return (float) std::sin (2.0 * pi * hz * i / sampleRate + phase);
}

// The largest absolute sample from index from to the end, taken across every channel.
float largestMagnitude (const juce::AudioBuffer<float>& buffer, int from = 0)
{
    float largest = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        largest = juce::jmax (largest, buffer.getMagnitude (ch, from, buffer.getNumSamples() - from));
    return largest;
}
} // namespace

TEST (KwLimiter, LookAheadAndEnvelopesFollowTheSampleRate)
{
    // The look-ahead is the sample rate × 0.001 truncated, e.g. 22050 → 22.05 → 22. The attack and
    // release columns are the expected envelope coefficients at each rate.
    const struct { double sampleRate; int lookAhead; float attack, release; } rows[] = {
        { 44100.0, 44, 0.90084f, 0.98961f }, { 48000.0, 48, 0.90852f, 0.99045f }, { 96000.0, 96, 0.95316f, 0.99521f },
        { 192000.0, 192, 0.97630f, 0.99760f }, { 22050.0, 22, 0.81151f, 0.97933f },
    };

    // One limiter through a row of rate changes, as a host would switch rates.
    KwLimiter limiter;
    // The same limiter is prepared again for each rate, so prepare() must recompute its state and
    // not keep the previous rate's.
    for (const auto& row : rows)
    {
        prepare (limiter, row.sampleRate, 512);
        EXPECT_EQ (limiter.getLatencySamples(), row.lookAhead) << row.sampleRate;
        EXPECT_EQ (limiter.getLatencySamples(), (int) std::trunc (row.sampleRate * 0.001)) << row.sampleRate;
        EXPECT_NEAR (limiter.getAttackEnvelope().getCoef(), row.attack, 1.0e-5) << row.sampleRate;
        EXPECT_NEAR (limiter.getReleaseEnvelope().getCoef(), row.release, 1.0e-5) << row.sampleRate;
    }

    EXPECT_FLOAT_EQ (limiter.getCeiling(), 0.98855309f);
}

TEST (KwLimiter, QuietSignalComesOutDelayedByTheLookAhead)
{
    // The last row pushes blocks of 3000 into a limiter prepared for at most 512.
    const struct { double sampleRate; int maxBlock, blockSize; } rows[] = {
        { 44100.0, 512, 512 },  { 48000.0, 256, 100 },   { 96000.0, 2048, 2048 },
        { 192000.0, 64, 64 },   { 22050.0, 512, 1 },     { 44100.0, 512, 3000 }, // longer than announced
    };

    KwLimiter limiter;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << row.sampleRate << " Hz, blocks of " << row.blockSize);
        prepare (limiter, row.sampleRate, row.maxBlock);
        const int delay = limiter.getLatencySamples();

        // Peaks up to the ceiling itself pass untouched.
        const auto input = render (2, 9000, [] (int, int i, juce::Random& r)
                                   { return i == 4000 ? ceiling : 0.95f * (2.0f * r.nextFloat() - 1.0f); });
        auto output = input;
        run (limiter, output, row.blockSize);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                // The delay line starts empty, so the first delay samples are zero.
                const float expected = i < delay ? 0.0f : input.getSample (ch, i - delay);
                ASSERT_EQ (output.getSample (ch, i), expected) << ch << " " << i;
            }
    }
}

TEST (KwLimiter, OutputNeverExceedsTheCeiling)
{
    const struct { const char* name; Shape shape; } signals[] = {
        { "sine +6 dB", [] (int ch, int i, juce::Random&) { return 2.0f * sineAt (997.0, 44100.0, i, ch * 0.3); } },
        { "sine +20 dB", [] (int, int i, juce::Random&) { return 10.0f * sineAt (55.0, 44100.0, i); } },
        { "sine +20 dB, high", [] (int ch, int i, juce::Random&) { return 10.0f * sineAt (9000.0, 44100.0, i, ch); } },
        { "clicks", [] (int ch, int i, juce::Random&) { return i % 317 == ch * 5 ? (i % 2 ? 4.0f : -8.0f) : 0.0f; } },
        { "click pairs", [] (int, int i, juce::Random&) { return i % 200 == 0 ? 6.0f : i % 200 == 1 ? 5.9f : 0.0f; } },
        { "noise +12 dB", [] (int, int, juce::Random& r) { return 4.0f * (2.0f * r.nextFloat() - 1.0f); } },
        { "noise bursts",
          [] (int, int i, juce::Random& r) { return (i / 700) % 2 ? 20.0f * (2.0f * r.nextFloat() - 1.0f) : 0.1f; } },
        { "steps",
          [] (int, int i, juce::Random&) { return i < 1000 ? 0.0f : i < 5000 ? 5.0f : i < 9000 ? 0.0f : -30.0f; } },
        { "rising ramp", [] (int, int i, juce::Random&) { return 0.002f * (float) (i % 5000); } },
        { "right channel only", [] (int ch, int, juce::Random& r) { return ch == 1 ? 8.0f * r.nextFloat() : 0.0f; } },
    };

    // 3 rates × 3 block sizes × 10 signals, each with a fresh limiter. The 4096-sample blocks are
    // larger than the 512 announced to prepare().
    for (const double sampleRate : { 44100.0, 48000.0, 96000.0 })
        for (const int blockSize : { 64, 511, 4096 })
            for (const auto& signal : signals)
            {
                SCOPED_TRACE (testing::Message()
                              << signal.name << " at " << sampleRate << " Hz, blocks of " << blockSize);
                KwLimiter limiter;
                prepare (limiter, sampleRate, 512);
                auto buffer = render (2, 20000, signal.shape);
                run (limiter, buffer, blockSize);
                EXPECT_LE (largestMagnitude (buffer), ceiling);
            }
}

// The ceiling is held by the gain, not by the safety clip: a loud sine leaves as a sine.
TEST (KwLimiter, LimitsByGainRatherThanClipping)
{
    for (const double hz : { 100.0, 1000.0 })
    {
        SCOPED_TRACE (hz);
        KwLimiter limiter;
        prepare (limiter, 44100.0, 512);
        auto buffer = render (2, 44100, [hz] (int, int i, juce::Random&) { return 10.0f * sineAt (hz, 44100.0, i); });
        run (limiter, buffer, 512);

        // The first 100 ms (4410 samples) are skipped so the gain has settled before the sine is
        // measured.
        const int from = 4410;
        const int count = buffer.getNumSamples() - from;
        EXPECT_GT (largestMagnitude (buffer, from), 0.95f * ceiling);
        // A limited sine keeps close to a sine's crest factor; clipped, it would approach a
        // square wave (about 0.97 here).
        const float rms = buffer.getRMSLevel (0, from, count);
        // An undistorted sine has an RMS-to-peak ratio of about 0.707, so a value under 0.8 means
        // the waveform was not squared off.
        EXPECT_LT (rms / largestMagnitude (buffer, from), 0.8f);
    }
}

TEST (KwLimiter, ChannelsShareOneGain)
{
    KwLimiter limiter;
    prepare (limiter, 48000.0, 256);
    const int delay = limiter.getLatencySamples();

    // The left channel is the right at half level: both must come out in the same ratio.
    auto scaled = render (2, 12000, [] (int, int, juce::Random& r) { return 6.0f * (2.0f * r.nextFloat() - 1.0f); });
    // The left channel becomes exactly half of the right.
    scaled.copyFrom (0, 0, scaled.getReadPointer (1), scaled.getNumSamples(), 0.5f);
    run (limiter, scaled, 256);
    int compared = 0;
    for (int i = delay; i < scaled.getNumSamples(); ++i)
        if (std::abs (scaled.getSample (1, i)) < ceiling)
        {
            ASSERT_EQ (scaled.getSample (0, i), 0.5f * scaled.getSample (1, i)) << i;
            ++compared;
        }
    // At least 10000 of the compared samples must qualify, so the check covers nearly all of the
    // output.
    EXPECT_GT (compared, 10000);

    // A peak in the right channel alone also turns the quiet left channel down.
    limiter.reset();
    const auto input = render (2, 4000, [] (int ch, int i, juce::Random&)
                               { return ch == 0 ? 0.5f * sineAt (300.0, 48000.0, i) : (i == 2000 ? 5.0f : 0.0f); });
    auto output = input;
    run (limiter, output, 256);
    // The right channel's peak at 2000 comes out delay samples later.
    const int peakOut = 2000 + delay;
    EXPECT_LE (std::abs (output.getSample (1, peakOut)), ceiling);
    const float ratio = output.getSample (0, peakOut) / input.getSample (0, 2000);
    EXPECT_NEAR (ratio, output.getSample (1, peakOut) / 5.0f, 0.01f);
    // Bringing 5.0 down to the ceiling needs a gain of at most 0.98855 / 5 ≈ 0.198, so the left
    // channel's gain must also be below 0.25.
    EXPECT_LT (ratio, 0.25f);
}

TEST (KwLimiter, MonoBlockIsLimitedOnItsOwnPeak)
{
    KwLimiter limiter;
    // One channel, so the gain follows that channel's peaks alone.
    prepare (limiter, 44100.0, 512, 1);
    const int delay = limiter.getLatencySamples();

    auto loud = render (1, 10000, [] (int, int i, juce::Random&) { return 7.0f * sineAt (220.0, 44100.0, i); });
    run (limiter, loud, 512);
    EXPECT_LE (largestMagnitude (loud), ceiling);
    EXPECT_GT (largestMagnitude (loud), 0.95f * ceiling);

    KwLimiter quietLimiter;
    prepare (quietLimiter, 44100.0, 512, 1);
    const auto quiet = render (1, 3000, [] (int, int i, juce::Random&) { return 0.8f * sineAt (220.0, 44100.0, i); });
    auto output = quiet;
    run (quietLimiter, output, 512);
    // A 0.8 sine never reaches the ceiling and must pass bit-exact after the delay.
    for (int i = delay; i < quiet.getNumSamples(); ++i)
        ASSERT_EQ (output.getSample (0, i), quiet.getSample (0, i - delay)) << i;
}

TEST (KwLimiter, SingleFullScaleSampleLeavesAtTheCeiling)
{
    KwLimiter limiter;
    prepare (limiter, 44100.0, 512);
    const int delay = limiter.getLatencySamples();

    // A single sample of 1.0 sits just above the ceiling of 0.98855. It must leave between 0.98
    // and the ceiling at its delayed position, and every other sample must stay exactly zero.
    auto buffer = render (2, 2048, [] (int, int i, juce::Random&) { return i == 100 ? 1.0f : 0.0f; });
    run (limiter, buffer, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            if (i == 100 + delay)
            {
                EXPECT_LE (buffer.getSample (ch, i), ceiling);
                EXPECT_GT (buffer.getSample (ch, i), 0.98f);
            }
            else
            {
                ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << ch << " " << i;
            }
        }
}

TEST (KwLimiter, ResetEmptiesTheDelay)
{
    KwLimiter limiter;
    prepare (limiter, 48000.0, 128);
    const int delay = limiter.getLatencySamples();

    auto loud = render (2, 4800, [] (int, int i, juce::Random&) { return 3.0f * sineAt (440.0, 48000.0, i); });
    run (limiter, loud, 128);

    // Switched off and on again: what was in the delay is gone, and the envelope starts afresh.
    limiter.reset();
    const auto input = render (2, 1000, [] (int, int i, juce::Random&) { return 0.5f * sineAt (440.0, 48000.0, i); });
    auto output = input;
    run (limiter, output, 128);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), i < delay ? 0.0f : input.getSample (ch, i - delay)) << ch << " " << i;
}

TEST (KwLimiter, SilenceInGivesSilenceOut)
{
    KwLimiter limiter;
    prepare (limiter, 44100.0, 512);
    juce::AudioBuffer<float> silence (2, 8192);
    silence.clear();
    run (limiter, silence, 512);
    EXPECT_EQ (largestMagnitude (silence), 0.0f);

    auto loud = render (2, 8192, [] (int, int, juce::Random& r) { return 10.0f * (2.0f * r.nextFloat() - 1.0f); });
    run (limiter, loud, 512);
    silence.clear();
    run (limiter, silence, 512);
    // The first delay samples still hold the tail of the loud noise, so they are skipped.
    EXPECT_EQ (largestMagnitude (silence, limiter.getLatencySamples()), 0.0f);
}

TEST (KwLimiter, ExtremeInputsStayBoundedAndTheLimiterRecovers)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The extremes include infinities, NaN and the subnormal 1.0e-40f.
    const float extremes[] = { 1.0e30f, -FLT_MAX, FLT_MAX, inf, -inf, nan, 1.0e-40f };

    for (const float extreme : extremes)
    {
        SCOPED_TRACE (extreme);
        KwLimiter limiter;
        prepare (limiter, 44100.0, 512);
        const int delay = limiter.getLatencySamples();

        auto burst = render (2, 512, [extreme] (int, int i, juce::Random&) { return i == 10 ? extreme : 0.1f; });
        run (limiter, burst, 512);
        // For NaN only the recovery below is checked, not the bound.
        if (! std::isnan (extreme))
        {
            EXPECT_LE (largestMagnitude (burst), ceiling);
        }

        // Two seconds later the gain is back at unity and the delay is clean.
        juce::AudioBuffer<float> settle (2, 88200);
        settle.clear();
        run (limiter, settle, 512);

        const auto input = render (2, 2048, [] (int, int i, juce::Random&)
                                   { return 0.5f * sineAt (1000.0, 44100.0, i); });
        auto output = input;
        run (limiter, output, 512);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const float expected = i < delay ? 0.0f : input.getSample (ch, i - delay);
                ASSERT_EQ (output.getSample (ch, i), expected) << ch << " " << i;
                // No output may be a nonzero value below FLT_MIN, that is, a subnormal.
                ASSERT_FALSE (output.getSample (ch, i) != 0.0f && std::abs (output.getSample (ch, i)) < FLT_MIN);
            }
    }
}

TEST (KwLimiter, SampleRatesBelowOneKilohertzPassWithoutDelay)
{
    KwLimiter limiter;
    // At 800 Hz, 800 × 0.001 truncates to a look-ahead of 0.
    prepare (limiter, 800.0, 64);
    EXPECT_EQ (limiter.getLatencySamples(), 0);

    const auto input = render (2, 300, [] (int, int i, juce::Random&) { return 0.5f * sineAt (50.0, 800.0, i); });
    auto output = input;
    run (limiter, output, 64);
    // With no look-ahead, the output must equal the input sample for sample.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << ch << " " << i;
}
