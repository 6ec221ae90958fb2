/*
 * Tests the gate node, type 20, once for each rate in sampleRates. The cases check that silence
 * keeps it closed, that the threshold sits where its knob puts it, and that the make-up gain is
 * right. Another case feeds a loud burst and then a quiet probe, so the gain can be read sample by
 * sample from the output. The helpers rebuild the node's knob-to-time curves with the same fast
 * exponential. They also find exact float values in a signal, to mark where the gain ramps start
 * and end.
 */
#include "NodeMeasureRig.h"

#include "fxnodes/KwFxNode_Gate.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int gateType = 20;

// The curve (20^x - 1) / 19 through the fast exponential, as the time knobs use it.
double lawE (double x) { return (juce::dsp::FastMathApproximations::exp (2.9957323 * x) - 1.0) / 19.0; }
// Knob 0 gives 0.5 ms. At knob 1 the fast exponential leaves lawE just under 1, so the time comes
// out near 499.48 ms rather than 500, as checked below.
double attackMs (double knob) { return 0.5 + 499.5 * lawE (knob); }
double releaseMs (double knob) { return 15.0 + 1485.0 * lawE (knob); }

// Scans backwards with an exact float compare, so only samples at exactly that value count; -1
// when there is none.
int lastIndexOf (const Signal& s, float value)
{
    for (auto i = (int) s.size() - 1; i >= 0; --i)
        if (s[(size_t) i] == value)
            return i;
    return -1;
}

int firstIndexOf (const Signal& s, float value, int from = 0)
{
    for (auto i = from; i < (int) s.size(); ++i)
        if (s[(size_t) i] == value)
            return i;
    return -1;
}
} // namespace

class GateTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

TEST_P (GateTest, SilenceKeepsTheGateClosed)
{
    NodeRig rig (gateType, fs());
    // The knobs are threshold, attack, release and make-up. A threshold knob of 0 puts the
    // threshold at -60 dB, which all-zero input never reaches.
    rig.setKnobs (0.0f, 0.5f, 0.5f, 1.0f);
    const auto out = rig.run (Signal ((size_t) fs(), 0.0f));

    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_EQ (rig.as<KwFxNode_Gate>().getState(), KwFxNode_Gate::closed);
}

// A burst over the threshold, then a probe under it, so the gate's gain can be read off the
// output: linear opening over the attack time, a hold of the release time after the burst,
// then a linear close over the release time.
TEST_P (GateTest, OpeningHoldAndClosingRamps)
{
    struct Row
    {
        float attackKnob, releaseKnob;
        double burstMs;
    };

    const Row rows[] {
        { 0.0f, 0.0f, 20.0 },
        { 0.5f, 0.5f, 150.0 },
        { 1.0f, 0.2f, 600.0 },
        // Shorter than the attack: the opening still runs to full gain.
        { 0.5f, 0.0f, 10.0 },
    };

    EXPECT_NEAR (attackMs (0.0), 0.5, 1.0e-9);
    EXPECT_NEAR (attackMs (1.0), 499.48, 0.01);
    EXPECT_NEAR (releaseMs (0.0), 15.0, 1.0e-9);
    EXPECT_NEAR (releaseMs (1.0), 1498.45, 0.01);

    for (const auto& row : rows)
    {
        NodeRig rig (gateType, fs());
        rig.setKnobs (0.0f, row.attackKnob, row.releaseKnob, 0.0f);
        rig.settleRamps();

        // For example 20 ms at 48 kHz gives 960 samples of burst.
        const auto burst = (int) (row.burstMs * 0.001 * fs());
        const auto attack = attackMs (row.attackKnob) * 0.001 * fs();
        const auto release = releaseMs (row.releaseKnob) * 0.001 * fs();
        // The gain steps add up in single precision over up to 10^5 samples.
        const auto slack = 2.0 + 5.0e-4 * juce::jmax (attack, release);
        const auto probe = 1.0e-4f; // under the -60 dB threshold

        // The probe runs long enough to cover the opening, the hold, the close and a margin.
        const auto in = concat (constant (burst, 0.5f), constant ((int) (attack + 3.0 * release) + 1000, probe));
        const auto out = rig.run (in);

        // The input is never zero, so gain is output over input at every sample.
        Signal gain (out.left.size());
        for (size_t i = 0; i < gain.size(); ++i)
            gain[i] = out.left[i] / in[i];

        const auto opened = firstIndexOf (gain, 1.0f);
        const auto closing = lastIndexOf (gain, 1.0f) + 1;
        // Marks the first sample of the close as the one after the last full gain, and the gate as
        // closed at the first zero gain after that.
        const auto closed = firstIndexOf (gain, 0.0f, closing);
        // The hold counts from the burst's end, or from full opening if the burst ends first, as
        // with the 10 ms row.
        const auto holdStart = juce::jmax (burst, opened + 1);

        EXPECT_NEAR (opened, attack, slack) << "attack knob " << row.attackKnob;
        // A linear opening where sample n has gain (n + 1) / attack.
        EXPECT_NEAR (gain[(size_t) (opened / 2)], (opened / 2 + 1) / attack, 1.0e-3);
        EXPECT_NEAR (closing - holdStart, std::round (release), 1.0) << "release knob " << row.releaseKnob;
        EXPECT_NEAR (closed - closing, release, slack);
        EXPECT_NEAR (gain[(size_t) (closing + (closed - closing) / 2)], 0.5, 0.01);
        EXPECT_EQ (rig.as<KwFxNode_Gate>().getState(), KwFxNode_Gate::closed);
    }
}

TEST_P (GateTest, ThresholdSpansMinus60To0Db)
{
    struct Row
    {
        float knob, level;
        bool opens;
    };

    const auto t05 = (float) juce::Decibels::decibelsToGain (KwFxNode_Gate::thresholdDb (0.5f));
    // Each row brackets a threshold. Knob 1 is 0 dB, and a level of exactly 1.0 opens the gate.
    // Knob 0 is -60 dB, a level of 0.001. Knob 0.5 is tested at ±2 % of its own level.
    const Row rows[] {
        { 1.0f, 0.99f, false }, { 1.0f, 1.0f, true },    { 0.0f, 0.00099f, false },
        { 0.0f, 0.00101f, true }, { 0.5f, 0.98f * t05, false }, { 0.5f, 1.02f * t05, true },
    };

    EXPECT_NEAR (KwFxNode_Gate::thresholdDb (0.5f), 60.0 * std::pow (0.5, 0.7) - 60.0, 1.0e-4);

    for (const auto& row : rows)
    {
        NodeRig rig (gateType, fs());
        // A 0.5 ms attack lets any opening show within the 4096 samples.
        rig.setKnobs (row.knob, 0.0f, 0.5f, 0.0f);
        rig.settleRamps();

        const auto out = rig.run (constant (4096, row.level));
        EXPECT_EQ (peak (out.left) > 0.0f, row.opens) << "knob " << row.knob << " level " << row.level;
    }
}

TEST_P (GateTest, MakeUpAddsUpTo12Db)
{
    NodeRig rig (gateType, fs());
    // The make-up knob is at 1, and the 0.5 ms attack reaches full gain well before the last
    // sample is read.
    rig.setKnobs (0.0f, 0.0f, 0.5f, 1.0f);
    rig.settleRamps();

    const auto out = rig.run (constant (4096, 0.25f));
    EXPECT_NEAR (toDb (out.left.back() / 0.25f), 12.0, 0.001);
    EXPECT_EQ (out.left.back(), out.right.back());
}

INSTANTIATE_TEST_SUITE_P (Rates, GateTest, ::testing::ValuesIn (sampleRates));
