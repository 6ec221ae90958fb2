/*
 * Tests the phasor, which writes a wrapped 0..1 phase per sample into one or two channels of a
 * block. A phase offset applies to both channels, and the stereo offset applies to the second
 * only. The rate can glide to a new target over 10 ms. That glide is written from a fixed-size
 * scratch, so blocks longer than it must still join smoothly. The render helper feeds blocks of
 * cycled sizes so that continuity across block edges can be checked.
 */
#include "dsp/KwPhasor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Phasor = kw::kwdsp::KwPhasor<float>;

struct StereoBuffer
{
    // Both channels start at −1 so that untouched samples can be spotted.
    explicit StereoBuffer (int numSamples) : left ((size_t) numSamples, -1.0f), right ((size_t) numSamples, -1.0f) {}

    juce::dsp::AudioBlock<float> block (int numChannels = 2)
    {
        channels[0] = left.data();
        channels[1] = right.data();
        return { channels, (size_t) numChannels, left.size() };
    }

    std::vector<float> left, right;
    float* channels[2] {};
};

// Runs the phasor over `total` samples in blocks of the given sizes (cycled) and returns
// channel 0 of every sample.
std::vector<float> render (Phasor& phasor, int total, std::initializer_list<int> blockSizes)
{
    std::vector<float> out;
    std::vector<int> sizes (blockSizes);
    size_t next = 0;

    while ((int) out.size() < total)
    {
        // Sizes are cycled and the last block is cut to what is left, e.g. 100 with {37, 100, 5}
        // gives 37 then 63.
        const auto n = juce::jmin (sizes[next++ % sizes.size()], total - (int) out.size());
        StereoBuffer buffer (n);
        auto block = buffer.block();
        phasor.process (block, n);
        out.insert (out.end(), buffer.left.begin(), buffer.left.end());
    }

    return out;
}

float wrappedStep (float from, float to)
{
    auto d = to - from;
    // Undoes a wrap, e.g. 0.99 → 0.01 is a step of 0.02, not −0.98.
    return d < 0.0f ? d + 1.0f : d;
}
} // namespace

TEST (KwPhasor, SteadyRateAdvancesByRateOverSampleRateAndWraps)
{
    Phasor phasor;
    phasor.prepare (48000.0, 480);
    phasor.setRate (1.0f);
    const auto out = render (phasor, 48000, { 480 });

    for (size_t i = 0; i < out.size(); ++i)
    {
        ASSERT_GE (out[i], 0.0f);
        ASSERT_LT (out[i], 1.0f);

        // The phase tracks time; single-precision accumulation within a block drifts a little.
        const auto ideal = std::fmod ((double) i / 48000.0, 1.0);
        const auto distance = std::abs ((double) out[i] - ideal);
        // The distance is taken around the circle, so a phase just under 1 counts as near an ideal
        // just over 0.
        ASSERT_LT (std::min (distance, 1.0 - distance), 3.0e-5) << i;

        // Index 0 and each block's first sample have no previous sample in the same block, so the
        // step check skips them.
        if (i % 480 != 0)
        {
            ASSERT_NEAR (wrappedStep (out[i - 1], out[i]), 1.0f / 48000.0f, 1.0e-6f) << i;
        }
    }

    // One second at one cycle per second: back near the start.
    EXPECT_LT (std::min (phasor.phase, 1.0f - phasor.phase), 1.0e-3f);
}

TEST (KwPhasor, PhaseOffsetAndStereoOffsetAreWrapped)
{
    Phasor phasor;
    phasor.prepare (48000.0, 64);
    phasor.setRate (0.0f);
    phasor.phase = 0.9f;
    phasor.phaseOffset = 0.25f;
    phasor.stereoOffset = 0.5f;
    StereoBuffer buffer (4);
    auto block = buffer.block();
    phasor.process (block, 4);

    // At rate 0, 0.9 + 0.25 = 1.15 wraps to 0.15. The right channel adds 0.5 more, so 1.65 wraps
    // to 0.65.
    EXPECT_NEAR (buffer.left[0], 0.15f, 1.0e-6f);
    EXPECT_NEAR (buffer.right[0], 0.65f, 1.0e-6f);
}

TEST (KwPhasor, OneChannelBlockGetsChannelZeroOnly)
{
    Phasor phasor;
    phasor.prepare (48000.0, 64);
    phasor.setRate (100.0f);
    phasor.stereoOffset = 0.5f;
    StereoBuffer buffer (16);
    auto block = buffer.block (1);
    phasor.process (block, 16);

    EXPECT_EQ (buffer.left[0], 0.0f);
    EXPECT_GT (buffer.left[15], 0.0f);
    // With a one-channel block the second channel keeps its −1 fill.
    EXPECT_TRUE (std::all_of (buffer.right.begin(), buffer.right.end(), [] (float x) { return x == -1.0f; }));
}

TEST (KwPhasor, SampleRateBelowOneThousandCountsAsOneThousand)
{
    Phasor phasor;
    phasor.prepare (500.0, 64);

    // 500 Hz is raised to 1000 Hz, which at the default tempo gives 500 samples per beat.
    EXPECT_EQ (phasor.sampleRate, 1000.0f);
    EXPECT_FLOAT_EQ (phasor.samplesPerBeat, 500.0f); // 1000 x 60 / 120

    // The rate ramp is 10 ms: 10 samples at 1000 Hz.
    phasor.setRateTarget (2.0f);
    StereoBuffer buffer (9);
    auto block = buffer.block();
    phasor.process (block, 9);
    // Nine of the ten ramp samples are done, so the ramp is still running; one more sample ends
    // it.
    EXPECT_TRUE (phasor.isRateRamping());
    phasor.process (block, 1);
    EXPECT_FALSE (phasor.isRateRamping());
}

TEST (KwPhasor, RampingRateJoinsBlocksWithoutJumps)
{
    // 1 to 3 cycles per second over 480 samples at 48 kHz, split into blocks of many sizes,
    // including blocks that start during the ramp and after it.
    for (auto sizes : { std::vector<int> { 480 }, std::vector<int> { 37, 100, 5 }, std::vector<int> { 1000 }, std::vector<int> { 1, 479, 64 } })
    {
        Phasor phasor;
        phasor.prepare (48000.0, 1024);
        phasor.setRate (1.0f);
        // 100 samples at the steady rate come first, so the ramp starts partway through the phase.
        render (phasor, 100, { 100 });
        phasor.setRateTarget (3.0f);

        std::vector<float> out;
        size_t next = 0;

        while (out.size() < 1500)
        {
            const auto n = sizes[next++ % sizes.size()];
            StereoBuffer buffer (n);
            auto block = buffer.block();
            phasor.process (block, n);
            out.insert (out.end(), buffer.left.begin(), buffer.left.end());
        }

        const auto minStep = 1.0f / 48000.0f, maxStep = 3.0f / 48000.0f;
        // The per-sample increase in step size along a linear ramp from 1 to 3 Hz over 480
        // samples.
        const auto rampStep = (maxStep - minStep) / 480.0f;

        for (size_t i = 2; i < out.size(); ++i)
        {
            const auto step = wrappedStep (out[i - 1], out[i]);
            const auto previous = wrappedStep (out[i - 2], out[i - 1]);
            ASSERT_GE (step, minStep - 1.0e-6f) << i;
            ASSERT_LE (step, maxStep + 1.0e-6f) << i;
            // The increment never falls back and never grows by more than one ramp step.
            ASSERT_GE (step - previous, -1.0e-6f) << "sample " << i << " first block size " << sizes[0];
            ASSERT_LE (step - previous, rampStep + 1.0e-6f) << "sample " << i << " first block size " << sizes[0];
        }

        // By the end the step equals the target rate, 3/48000.
        EXPECT_NEAR (wrappedStep (out[out.size() - 2], out.back()), maxStep, 1.0e-6f);
    }
}

TEST (KwPhasor, RampInABlockLongerThanItsScratchStaysContinuous)
{
    // Scratch for 64 samples, a ramping block of 2000: every sample must still be written
    // correctly, from a stretch of scratch-sized pieces.
    Phasor phasor;
    phasor.prepare (48000.0, 64);
    const auto scratchSize = phasor.scratch.size();
    phasor.setRate (1.0f);
    phasor.setRateTarget (3.0f);
    phasor.stereoOffset = 0.25f;

    StereoBuffer buffer (2000);
    auto block = buffer.block();
    phasor.process (block, 2000);

    // The scratch is not grown for the long block; the ramp is written in pieces of the scratch's
    // size.
    EXPECT_EQ (phasor.scratch.size(), scratchSize);

    for (size_t i = 1; i < 2000; ++i)
    {
        const auto step = wrappedStep (buffer.left[i - 1], buffer.left[i]);
        ASSERT_GE (step, 1.0f / 48000.0f - 1.0e-6f) << i;
        ASSERT_LE (step, 3.0f / 48000.0f + 1.0e-6f) << i;
        // The right channel stays the left phase plus 0.25, wrapped, through every piece.
        ASSERT_NEAR (buffer.right[i], std::fmod (buffer.left[i] + 0.25f, 1.0f), 1.0e-6f) << i;
    }
}

TEST (KwPhasor, TempoGivesSamplesPerBeat)
{
    Phasor phasor;
    phasor.prepare (48000.0, 64);
    phasor.setTempo (90.0f);

    // 48000 × 60 / 90 = 32000 samples per beat.
    EXPECT_FLOAT_EQ (phasor.samplesPerBeat, 32000.0f);
}
