#include "NodeMeasure.h"

#include "fxnodes/KwFxNode_Flanger.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nodemeasure;

struct SweepCase
{
    float depthKnob, delayKnob;
    double base, sweep; // samples, whatever the sample rate
};

void PrintTo (const SweepCase& c, std::ostream* os)
{
    *os << "depth " << c.depthKnob << ", delay " << c.delayKnob;
}

class FlangerSweep : public ::testing::TestWithParam<std::tuple<double, SweepCase>>
{
};

// An impulse comes back after the current comb delay: base samples at the LFO's trough,
// base + sweep at its crest. The 256-point shape table meets its crest between two points,
// (1 - 1/255)^2 = 0.99217 high, and its trough at 0.000001.
TEST_P (FlangerSweep, DelayRunsFromBaseToBasePlusSweepInSamples)
{
    const auto [sampleRate, c] = GetParam();

    for (const auto& [phase, shape] : { std::pair { 0.0, 0.000001 }, std::pair { 0.5, 0.992172 } })
    {
        NodeTestRig rig (11, sampleRate, 64);
        // The slowest LFO (0.07 Hz) and the least feedback.
        rig.setKnobs ({ 0.0f, c.depthKnob, 0.0f, c.delayKnob });
        // The depth ramp takes floor (0.005 fs) blocks.
        rig.settle (64.0 * (std::floor (0.005 * sampleRate) + 2.0) / sampleRate + 0.2);

        const auto expected = c.base + shape * c.sweep;
        const auto lead = (int) std::lround (expected);
        const auto ir = impulseBeforePhase (rig, phase, lead, lead + 200).first;
        const auto arrival = peakIndex (ir, 0, lead + 200);
        EXPECT_NEAR (arrival, expected, 1.5) << "LFO phase " << phase;
    }
}

// D = 2000 (0.3 + 0.69 d^2)^2 samples for depth d; base = max (1, D (1 - v)) and sweep
// = D - base for the delay position v = 0.1 + 0.899999 x knob 4.
const SweepCase sweepCases[] = {
    { 0.0f, 0.0f, 162.0, 18.0 },
    { 0.0f, 1.0f, 1.0, 179.0 },
    { 1.0f, 1.0f, 1.0, 1959.2 },
    { 1.0f, 0.5f, 882.09, 1078.11 },
    { 0.5f, 0.0f, 401.861, 44.651 },
};

INSTANTIATE_TEST_SUITE_P (Table, FlangerSweep,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 192000.0), ::testing::ValuesIn (sweepCases)));

TEST (FlangerNode, DepthLawInSamples)
{
    EXPECT_NEAR (KwFxNode_Flanger::sweepDepth (0.0f), 180.0f, 1.0e-3f);
    EXPECT_NEAR (KwFxNode_Flanger::sweepDepth (0.5f), 446.5125f, 0.01f);
    EXPECT_NEAR (KwFxNode_Flanger::sweepDepth (1.0f), 1960.2f, 0.01f);
}

TEST (FlangerNode, FeedbackSignAndAmountShapeTheRepeats)
{
    // The second repeat of an impulse is the first times the feedback gain (0.685 a + 0.3)
    // x sign, a = feedback^0.9, passed once more through the loop's fixed 500 Hz high-pass
    // and 13.8 kHz low-pass. The last output re-enters the line one sample later, so repeats
    // follow each other at the comb delay plus one sample.
    const auto sampleRate = 48000.0;
    const struct
    {
        float feedbackKnob, signButton;
        float gain;
    } rows[] = { { 0.0001f, 0.0f, 0.300172f }, { 1.0f, 0.0f, 0.985f }, { 1.0f, 1.0f, -0.985f }, { 0.5f, 1.0f, -0.667082f } };

    for (const auto& row : rows)
    {
        NodeTestRig rig (11, sampleRate, 64);
        // Trough of the slowest LFO, shortest sweep: the comb delay holds at 162 samples.
        rig.setKnobs ({ 0.0f, 0.0f, row.feedbackKnob, 0.0f });
        rig.setButtons ({ 0.0f, 0.0f, row.signButton, 0.0f });
        rig.settle (1.0);
        const auto ir = impulseBeforePhase (rig, 0.0, 170, 600).first;

        kw::kwdsp::OnePoleLp<float> highPass, lowPass;
        highPass.prepare ((float) sampleRate);
        highPass.setCutoff (500.0f);
        lowPass.prepare ((float) sampleRate);
        lowPass.setCutoff (13800.0f);

        const auto firstPeak = std::abs (ir[(size_t) peakIndex (ir, 100, 250)]);

        for (int n = 140; n < 300; ++n)
        {
            const auto looped = row.gain * lowPass.processSampleLowPass (0, highPass.processSampleHighPass (0, ir[(size_t) n]));
            ASSERT_NEAR (ir[(size_t) n + 163], looped, 0.01f * firstPeak) << "feedback " << row.feedbackKnob << ", sample " << n;
        }
    }
}

TEST (FlangerNode, WidthPutsTheRightLfoAheadOfTheLeft)
{
    for (const auto width : { 0.0f, 1.0f })
    {
        NodeTestRig rig (11, 48000.0, 64);
        rig.setKnobs ({ 0.0f, 1.0f, 0.0f, 1.0f });
        rig.setButtons ({ 0.0f, width, 0.0f, 0.0f });
        rig.settle (1.0);
        // Left at its LFO trough; the right 0.35 of a cycle further on with Width.
        const auto [left, right] = impulseBeforePhase (rig, 0.0, 1, 2100);
        const auto tri = 1.0 - 2.0 * std::abs (0.35 - 0.5);
        const auto expectedRight = width > 0.0f ? 1.0 + tri * tri * 1959.2 : 1.0;
        EXPECT_NEAR (peakIndex (left, 0, 2100), 1.0, 1.5);
        EXPECT_NEAR (peakIndex (right, 0, 2100), expectedRight, 0.02 * 1959.2) << "width " << width;
    }
}
} // namespace
