#include "NodeMeasure.h"

#include "fxnodes/KwFxNode_Phaser.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nodemeasure;

constexpr double pi = juce::MathConstants<double>::pi;

double coefficientFor (double a)
{
    return (1.0 - a) / (1.0 + a);
}

class PhaserAtRate : public ::testing::TestWithParam<double>
{
};

// The stage coefficient sweeps between k (400 / (fs / 2)) and k (8000 / (fs / 2)), with
// k (a) = (1 - a) / (1 + a): at 44.1 kHz from 0.9644 down towards 0.4676. The 128-point
// shape table meets its crest between two points, (1 - 1/127)^2 = 0.98431 high, so the
// sweep turns just before the top: at 0.4734 at 44.1 kHz.
TEST_P (PhaserAtRate, CoefficientSweepsBetweenFourHundredHertzAndEightKilohertz)
{
    const auto sampleRate = GetParam();
    NodeTestRig rig (12, sampleRate, 32);
    rig.setKnobs ({ 1.0f, 1.0f, 0.0f, 1.0f });
    rig.settle (0.1);

    auto& phaser = dynamic_cast<KwFxNode_Phaser&> (*rig.node);
    float lowest = 1.0f, highest = -1.0f;
    std::vector<float> left (32, 0.0f), right (32, 0.0f);

    // Ten cycles of the fastest LFO (10 Hz), read after every 32-sample update.
    for (int block = 0; block < (int) (sampleRate / 32.0); ++block)
    {
        rig.run (left, right);
        lowest = std::min (lowest, phaser.getStageCoefficient (0));
        highest = std::max (highest, phaser.getStageCoefficient (0));
    }

    const auto aSlow = 400.0 / (0.5 * sampleRate);
    const auto aFast = 8000.0 / (0.5 * sampleRate);
    EXPECT_NEAR (highest, coefficientFor (aSlow), 1.0e-4);
    EXPECT_NEAR (lowest, coefficientFor (aSlow + 0.984313 * (aFast - aSlow)), 0.001);
}

// With the depth at 0 the stages hold k at 400 Hz, and the chain's measured response is six
// first-order allpasses closed by the feedback path: gain 0.3 at knob 3 = 0, the saturator's
// small-signal slope A / D, the 250 Hz high-pass, the low-pass at knob 4 and one sample of
// delay before the feedback re-enters.
TEST_P (PhaserAtRate, ResponseAtTheSweepsLowEndMatchesTheLoop)
{
    const auto sampleRate = GetParam();
    NodeTestRig rig (12, sampleRate);
    rig.setKnobs ({ 0.5f, 0.0f, 0.0f, 1.0f });
    rig.settle (0.2);

    // A small impulse keeps the saturator in its linear range.
    std::vector<float> left ((size_t) sampleRate / 4, 0.0f), right = left;
    left[0] = right[0] = 0.01f;
    rig.run (left, right);

    const auto k = coefficientFor (400.0 / (0.5 * sampleRate));
    // Knob 4 at 1 puts the low-pass at the top of 300 Hz ... 13 kHz (position limited to 0.999999).
    const auto lowPassCorner = std::exp (std::log (300.0) + (std::log (13000.0) - std::log (300.0)) * 0.999999);
    const auto slope = 2.4555075 / 2.4450665;

    for (const auto f : { 100.0, 400.0, 1000.0, 3000.0, 10000.0 })
    {
        const auto z1 = std::polar (1.0, -2.0 * pi * f / sampleRate);
        const auto stage = (z1 - k) / (1.0 - k * z1);
        const auto chain = std::pow (stage, 6);

        const auto warp = [&] (double corner) { return std::tan (pi * f / sampleRate) / std::tan (pi * corner / sampleRate); };
        const std::complex<double> sHigh (0.0, warp (250.0)), sLow (0.0, warp (lowPassCorner));
        const auto loopFilter = sHigh / (1.0 + sHigh) / (1.0 + sLow);

        const auto expected = chain / (1.0 - z1 * 0.3 * slope * loopFilter * chain);
        const auto measured = responseAt (left, f, sampleRate) / 0.01;

        EXPECT_NEAR (std::abs (measured), std::abs (expected), 0.002 * std::abs (expected)) << f << " Hz";
        EXPECT_NEAR (std::arg (measured / expected), 0.0, 0.003) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, PhaserAtRate, ::testing::Values (44100.0, 48000.0, 192000.0));

TEST (PhaserNode, RateAndWidthFollowTheirLaws)
{
    // Rate 0.05 x 200^knob Hz; Width on spreads the channels' LFOs by 0.45 of a cycle.
    const struct
    {
        float rateKnob, widthButton;
        double hertz, offset;
    } rows[] = { { 0.0f, 0.0f, 0.05, 0.0 }, { 0.5f, 1.0f, 0.707107, 0.45 }, { 1.0f, 0.0f, 10.0, 0.0 } };

    for (const auto& row : rows)
    {
        NodeTestRig rig (12, 48000.0);
        rig.setKnobs ({ row.rateKnob, 0.5f, 0.5f, 0.5f });
        rig.setButtons ({ 0.0f, row.widthButton, 0.0f, 0.0f });
        rig.settle (1.0);
        EXPECT_NEAR (rig.node->phasor->getRate(), row.hertz, 1.0e-4 * row.hertz);
        EXPECT_NEAR (rig.node->phasor->stereoOffset.load(), row.offset, 1.0e-6);
    }
}

TEST (PhaserNode, AnLfoPhaseThatIsNoNumberNeverReachesTheStages)
{
    NodeTestRig rig (12, 48000.0);
    rig.setKnobs ({ 0.5f, 0.5f, 0.5f, 0.5f });
    rig.settle (0.1);

    // The shape table reads such a phase as 0, so the sweep rests at its low end.
    rig.node->phasor->phase = std::numeric_limits<float>::quiet_NaN();

    auto left = sine (300.0, 48000.0, 48000, 0.5f), right = left;
    rig.run (left, right);

    for (const auto* output : { &left, &right })
        for (auto x : *output)
            ASSERT_TRUE (std::isfinite (x));
}
} // namespace

namespace
{
using namespace nodemeasure;

// Both channels sweep at any block size: with Width off their LFOs agree, so the two chains
// must give the same output sample for sample, and that output must rise and fall with the
// sweep.
TEST (PhaserNode, BothChannelsSweepAtEveryBlockSize)
{
    const auto sampleRate = 48000.0;

    for (const auto blockSize : { 1, 16, 32, 512 })
    {
        NodeTestRig rig (12, sampleRate, blockSize);
        rig.setKnobs ({ 0.8f, 1.0f, 0.5f, 1.0f });
        rig.settle (0.1);

        // About three cycles of the LFO (3.5 Hz).
        auto left = sine (700.0, sampleRate, (int) (0.85 * sampleRate), 0.5f), right = left;
        rig.run (left, right);

        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_NEAR (left[i], right[i], 1.0e-6f) << "block " << blockSize << ", sample " << i;

        for (const auto* output : { &left, &right })
        {
            double lowest = 1.0e9, highest = 0.0;
            for (size_t start = 0; start + 480 <= output->size(); start += 480)
            {
                double sum = 0.0;
                for (size_t i = start; i < start + 480; ++i)
                    sum += (double) (*output)[i] * (*output)[i];
                lowest = std::min (lowest, sum);
                highest = std::max (highest, sum);
            }

            EXPECT_GT (highest, 4.0 * lowest) << "block " << blockSize;
        }
    }
}
// A mono host gets what the left channel of a stereo one gets, bit for bit: the channels run
// side by side but never share state.
TEST (PhaserNode, MonoRunMatchesTheLeftChannelOfAStereoRun)
{
    const auto sampleRate = 48000.0;
    const auto input = sine (300.0, sampleRate, (int) (0.3 * sampleRate), 0.5f);

    for (const auto blockSize : { 17, 512 })
    {
        NodeTestRig stereo (12, sampleRate, blockSize), mono (12, sampleRate, blockSize);
        for (auto* rig : { &stereo, &mono })
            rig->setKnobs ({ 0.6f, 0.8f, 0.9f, 0.4f });

        auto left = input, right = input, alone = input;
        stereo.run (left, right);

        for (size_t start = 0; start < alone.size(); start += (size_t) blockSize)
            mono.processBlock (alone.data() + start, nullptr, (int) juce::jmin ((size_t) blockSize, alone.size() - start));

        for (size_t i = 0; i < alone.size(); ++i)
            ASSERT_EQ (alone[i], left[i]) << "block " << blockSize << ", sample " << i;
    }
}
} // namespace
