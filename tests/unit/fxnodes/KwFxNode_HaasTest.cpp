/*
 * Tests the Haas node, type 5, through runSettled and NodeTestRig. Knobs 1 and 2 set a fractional
 * delay for each channel, split across two samples, and knob 3 sets a gain from unity to +12 dB.
 * The cases also check clamped gain modulation, modulation that slides the left delay toward its
 * ends, and a reset that empties the delay line. The noise helper seeds its generator, so every
 * run repeats.
 */
#include "NodeTestRig.h"
#include "SignalTools.h"
#include "fxnodes/KwFxNode_Haas.h"

#include <gtest/gtest.h>

#include <random>

using namespace signaltools;

namespace
{
constexpr int haas = 5;

std::vector<float> noise (size_t length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> x (length);

    for (auto& v : x)
        v = dist (rng);

    return x;
}
} // namespace

TEST (KwFxNode_Haas, DefaultsDelayByOneSampleAtUnityGain)
{
    // With all knobs at 0 the delay is exactly one sample, so an exact comparison holds. out[0]
    // comes before any input and is not checked.
    for (const auto fs : { 44100.0, 48000.0, 192000.0 })
    {
        const auto in = StereoSignal { noise (4096, 1), noise (4096, 2) };
        const auto out = runSettled (haas, fs, { 0.0f, 0.0f, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }, in);

        for (size_t i = 1; i < in.left.size(); ++i)
        {
            ASSERT_EQ (out.left[i], in.left[i - 1]) << fs << " Hz, sample " << i;
            ASSERT_EQ (out.right[i], in.right[i - 1]) << fs << " Hz, sample " << i;
        }
    }
}

TEST (KwFxNode_Haas, DelayOfEachChannelFollowsItsKnob)
{
    struct Row
    {
        double sampleRate;
        float knob1, knob2;
        double leftSamples, rightSamples;
    };

    // 0.5 ms + knob x 39.5 ms; 40 ms at knob 1. 384 kHz needs more than the usual 8192 samples.
    const Row rows[] = {
        { 44100.0, 1.0f, 0.0f, 1764.0, 1.0 },
        { 48000.0, 1.0f, 0.3f, 1920.0, 592.8 },
        { 192000.0, 1.0f, 0.3f, 7680.0, 2371.2 },
        { 44100.0, 0.5f, 1.0f, 893.025, 1764.0 },
        { 48000.0, 0.001f, 0.0f, 25.896, 1.0 },
        { 384000.0, 1.0f, 1.0f, 15360.0, 15360.0 },
    };

    for (const auto& row : rows)
    {
        const auto fs = row.sampleRate;
        // 50 ms covers the 40 ms top delay.
        const auto length = (size_t) (0.05 * fs);
        const auto out = runSettled (haas, fs, { row.knob1, row.knob2, 0.0f, 0.0f }, { 0.0f, 0.0f, 0.0f, 0.0f },
                                     { impulse (length), impulse (length) });

        for (const auto& [signal, expected] : { std::pair { &out.left, row.leftSamples }, std::pair { &out.right, row.rightSamples } })
        {
            // The impulse is shared between the two samples around the delay.
            const auto whole = (size_t) std::floor (expected);
            // For example 592.8 splits the impulse into 0.2 at sample 592 and 0.8 at sample 593.
            const auto fraction = (float) (expected - std::floor (expected));
            EXPECT_EQ (firstAbove (*signal, 0.0f), (long) whole) << fs << " Hz, expected " << expected;
            EXPECT_NEAR ((*signal)[whole], 1.0f - fraction, 2.0e-3f) << fs << " Hz, expected " << expected;
            EXPECT_NEAR ((*signal)[whole + 1], fraction, 2.0e-3f) << fs << " Hz, expected " << expected;
        }
    }
}

TEST (KwFxNode_Haas, GainRisesFromUnityTo12Decibels)
{
    struct Row
    {
        float knob3;
        float modulation; // added to knob 3 when not 0
        float gain;
    };

    // Gain in decibels is 12 times the position, so 0.5 gives +6 dB and 0.5 + 0.25 gives +9 dB.
    const Row rows[] = {
        { 0.0f, 0.0f, 1.0f },
        { 0.5f, 0.0f, 1.9952623f },
        { 1.0f, 0.0f, 3.9810717f },
        { 0.5f, 0.25f, 2.8183829f },
        { 0.5f, 1.0f, 3.9810662f }, // limited to 0.999999
        { 0.5f, -1.0f, 1.0001382f }, // limited to 0.0001
    };

    for (const auto fs : { 44100.0, 48000.0, 192000.0 })
        for (const auto& row : rows)
        {
            const juce::ScopedNoDenormals noDenormals;
            NodeTestRig rig (haas, fs);
            rig.setKnobs ({ 0.0f, 0.0f, row.knob3, 0.0f });

            if (row.modulation != 0.0f)
                rig.setModulation (2, row.modulation);

            rig.settle (0.1);
            // The one-sample delay moves the impulse from index 10 to index 11.
            auto left = impulse (64, 10);
            auto right = impulse (64, 10, -0.5f);
            rig.run (left, right);
            EXPECT_NEAR (left[11], row.gain, 1.0e-5f * row.gain) << fs << " Hz, knob 3 " << row.knob3;
            EXPECT_NEAR (right[11], -0.5f * row.gain, 1.0e-5f * row.gain) << fs << " Hz, knob 3 " << row.knob3;
        }
}

TEST (KwFxNode_Haas, ModulationMovesTheTimeTowardsItsEnds)
{
    struct Row
    {
        float knob1, modulation;
        double seconds;
    };

    // t + m (0.04 - t), unsquared, limited to 0..0.04.
    const Row rows[] = { { 0.5f, 1.0f, 0.04 }, { 0.5f, 0.5f, 0.030125 }, { 0.5f, -0.5f, 0.010375 }, { 0.0f, 0.25f, 0.01 } };

    for (const auto fs : { 44100.0, 48000.0, 192000.0 })
        for (const auto& row : rows)
        {
            const juce::ScopedNoDenormals noDenormals;
            NodeTestRig rig (haas, fs);
            rig.setKnobs ({ row.knob1, 0.0f, 0.0f, 0.0f });
            rig.setModulation (0, row.modulation);
            // The glide follows the slide's 0.35 s time constant.
            rig.settle (6.0);

            const auto length = (size_t) (0.05 * fs);
            auto left = impulse (length);
            auto right = impulse (length);
            rig.run (left, right);
            // The low threshold catches the first of the two interpolated samples.
            EXPECT_NEAR ((double) firstAbove (left, 1.0e-3f), row.seconds * fs, 1.0) << fs << " Hz, modulation " << row.modulation;
            // The right channel's knob 2 stays at 0, so it keeps the one-sample delay whatever the
            // left modulation does.
            EXPECT_EQ (firstAbove (right, 0.0f), 1) << fs;
        }
}

TEST (KwFxNode_Haas, ResetClearsTheLineOnly)
{
    const juce::ScopedNoDenormals noDenormals;
    NodeTestRig rig (haas, 48000.0);
    // 40 ms at 48 kHz is 1920 samples, more than the 1024 noise samples, so all of the noise is
    // still in the line when reset is called. Without the reset it would come out during the
    // silent run.
    rig.setKnobs ({ 1.0f, 1.0f, 0.5f, 0.0f });
    rig.settle (0.1);

    auto left = noise (1024, 3);
    auto right = noise (1024, 4);
    rig.run (left, right);
    rig.node->reset();

    std::vector<float> silenceL (4096, 0.0f), silenceR (4096, 0.0f);
    rig.run (silenceL, silenceR);
    EXPECT_EQ (peak (silenceL), 0.0f);
    EXPECT_EQ (peak (silenceR), 0.0f);
}
