#include "NodeMeasure.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nodemeasure;

const double sampleRates[] = { 44100.0, 48000.0, 192000.0 };

class ChorusAtRate : public ::testing::TestWithParam<double>
{
};

// Wherever the LFO stands, nothing of an impulse comes out before 7 ms: the read position
// is 7 ms plus a non-negative sweep, so the first sample that carries the impulse is the
// one 7 ms later, rounded down to the sample grid, carrying the share the interpolation
// gives it.
TEST_P (ChorusAtRate, FirstArrivalIsNoEarlierThanSevenMilliseconds)
{
    const auto sampleRate = GetParam();
    const auto earliest = (int) std::floor (0.007 * sampleRate);

    for (const auto depth : { 0.0f, 1.0f })
    {
        for (int offset = 0; offset < 12; ++offset)
        {
            NodeTestRig rig (10, sampleRate);
            rig.setKnobs ({ 1.0f, depth, 0.0f, 1.0f });
            // Twelve starting points spread over a cycle of the fastest LFO (2.05 Hz).
            rig.settle (0.3 + offset * 0.041);

            const auto [left, right] = impulseResponse (rig, (int) (0.03 * sampleRate));

            for (const auto* output : { &left, &right })
                EXPECT_GE (firstAbove (*output, 0.0f, 0, (int) output->size()), earliest)
                    << "depth " << depth << ", offset " << offset;
        }
    }
}

// At the LFO's trough the delay is 7 ms; at its crest 7 ms plus 15 ms x the depth, which
// is 0.15 + 0.6 E (knob 2): up to 9.25 ms at knob 2 = 0, about 18.24 ms at knob 2 = 1. The
// 128-point shape table meets its crest between two points, (1 - 1/127)^2 = 0.98431 high.
TEST_P (ChorusAtRate, DelaySweepsFromSevenMillisecondsToTheDepthsCrest)
{
    const auto sampleRate = GetParam();
    const struct
    {
        float depthKnob;
        double depth;
    } rows[] = { { 0.0f, 0.15 }, { 0.5f, 0.259646 }, { 1.0f, 0.749376 } };

    for (const auto& row : rows)
    {
        for (const auto& [phase, expectedMs] : { std::pair { 0.0, 7.0 }, std::pair { 0.5, 7.0 + 15.0 * row.depth * 0.984313 } })
        {
            NodeTestRig rig (10, sampleRate, 32);
            // The slowest LFO (0.1 Hz) barely moves while one echo travels.
            rig.setKnobs ({ 0.0f, row.depthKnob, 0.0f, 1.0f });
            rig.settle (0.5);

            const auto lead = (int) std::lround (expectedMs * 0.001 * sampleRate);
            const auto ir = impulseBeforePhase (rig, phase, lead, 2 * lead).first;
            const auto arrivalMs = 1000.0 * peakIndex (ir, 0, 2 * lead) / sampleRate;
            EXPECT_NEAR (arrivalMs, expectedMs, 0.05) << "depth knob " << row.depthKnob << ", LFO phase " << phase;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, ChorusAtRate, ::testing::ValuesIn (sampleRates));

TEST (ChorusNode, RateAndWidthFollowTheirLaws)
{
    // Rate 0.1 x 20.5^knob Hz; width off keeps the channels' LFOs 0.05 of a cycle apart, on 0.45.
    const struct
    {
        float rateKnob, widthButton;
        double hertz, offset;
    } rows[] = { { 0.0f, 0.0f, 0.1, 0.05 }, { 0.5f, 1.0f, 0.452769, 0.45 }, { 1.0f, 0.0f, 2.05, 0.05 } };

    for (const auto& row : rows)
    {
        NodeTestRig rig (10, 48000.0);
        rig.setKnobs ({ row.rateKnob, 0.5f, 0.0f, 1.0f });
        rig.setButtons ({ 0.0f, row.widthButton, 0.0f, 0.0f });
        rig.settle (1.0);
        EXPECT_NEAR (rig.node->phasor->getRate(), row.hertz, 1.0e-4 * row.hertz);
        EXPECT_NEAR (rig.node->phasor->stereoOffset.load(), row.offset, 1.0e-6);
    }
}

TEST (ChorusNode, DefaultRateHoldsFromTheFirstBlock)
{
    NodeTestRig rig (10, 44100.0);
    rig.setKnobs ({ 0.5f, 0.5f, 0.0f, 1.0f });
    silence (rig, 64);
    EXPECT_NEAR (rig.node->phasor->getRate(), 0.452769f, 1.0e-5f);
}

TEST (ChorusNode, VeryHighSampleRatesKeepTheReadInsideTheRing)
{
    // At 768 kHz the deepest sweep would ask for about 14000 samples of an 8191-sample ring;
    // a sanitizer build catches any read outside it.
    NodeTestRig rig (10, 768000.0);
    rig.setKnobs ({ 1.0f, 1.0f, 0.0f, 1.0f });
    auto left = sine (440.0, 768000.0, 768000), right = left;
    rig.run (left, right);

    for (const auto* output : { &left, &right })
        for (auto x : *output)
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) < 4.0f);
}
} // namespace
