#include "NodeMeasureRig.h"

#include "fxnodes/KwFxNode_FreqShifter.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int freqShifterType = 15;

// 1000 E(|2v - 1|) Hz, negative below the centre; E(1) = 0.99896 with the fast exponential.
double shiftFor (double knob)
{
    const auto e = (juce::dsp::FastMathApproximations::exp (2.9957323 * std::abs (2.0 * knob - 1.0)) - 1.0) / 19.0;
    return knob < 0.5 ? -1000.0 * e : 1000.0 * e;
}

struct Measured
{
    double shifted, image;
};

// Runs a 3 kHz sine through the node and reads the level of the shifted tone and of its
// mirror image on the other side of the input.
Measured shiftTone (double fs, float knob, float nsb)
{
    NodeRig rig (freqShifterType, fs);
    rig.setKnobs (knob, nsb, 0.0f, 0.0f);
    rig.settleRamps();

    const auto in = sine (3000.0, fs, (int) (1.5 * fs), 0.25f);
    const auto out = rig.run (in);
    const auto start = (int) (0.5 * fs);
    const auto f = shiftFor (knob);

    return { toneAmplitude (out.left, 3000.0 + f, fs, start, (int) fs),
             toneAmplitude (out.left, 3000.0 - f, fs, start, (int) fs) };
}
} // namespace

TEST (FreqShifterLaw, ShiftForKnobValues)
{
    EXPECT_NEAR (KwFxNode_FreqShifter::shiftHz (1.0f), 998.96, 0.01);
    EXPECT_NEAR (KwFxNode_FreqShifter::shiftHz (0.0f), -998.96, 0.01);
    EXPECT_NEAR (KwFxNode_FreqShifter::shiftHz (0.75f), 182.74, 0.01);
    EXPECT_EQ (KwFxNode_FreqShifter::shiftHz (0.5f), 0.0f);
}

class FreqShifterTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

// The strongest component of the output sits at the input frequency plus the shift, in
// either direction.
TEST_P (FreqShifterTest, MovesEveryFrequencyByTheShift)
{
    for (const auto knob : { 0.0f, 0.25f, 0.6f, 0.75f, 1.0f })
    {
        NodeRig rig (freqShifterType, fs());
        rig.setKnobs (knob, 0.0f, 0.0f, 0.0f);
        rig.settleRamps();

        const auto out = rig.run (sine (3000.0, fs(), (int) (1.5 * fs()), 0.25f));
        const auto f = dominantFrequency (out.left, fs(), 1000.0, 5000.0, (int) (0.5 * fs()), (int) fs());

        EXPECT_NEAR (f, 3000.0 + shiftFor (knob), 0.2) << "knob " << knob;
    }
}

// The Hilbert pair is within a degree of 90 degrees around 3 kHz: the opposite sideband stays
// 40 dB down. The two branches add up to 0.7 of the input level in the shifted tone.
TEST_P (FreqShifterTest, ImageRejection)
{
    for (const auto knob : { 0.0f, 0.75f, 1.0f })
    {
        const auto m = shiftTone (fs(), knob, 0.0f);
        EXPECT_NEAR (m.shifted / 0.25, 0.7, 0.01) << "knob " << knob;
        EXPECT_LT (toDb (m.image / m.shifted), -40.0) << "knob " << knob;
    }
}

// The NSB knob brings the opposite sideband back in proportion, up to ring modulation at 1.
TEST_P (FreqShifterTest, OppositeSidebandLevel)
{
    for (const auto nsb : { 0.25f, 0.5f, 1.0f })
    {
        const auto m = shiftTone (fs(), 0.75f, nsb);
        EXPECT_NEAR (m.image / m.shifted, nsb, 0.01) << "nsb " << nsb;
        EXPECT_NEAR (m.shifted / 0.25, 0.7, 0.01) << "nsb " << nsb;
    }
}

TEST_P (FreqShifterTest, GainSpans0To12Db)
{
    const auto reference = shiftTone (fs(), 0.75f, 0.0f).shifted;

    NodeRig rig (freqShifterType, fs());
    rig.setKnobs (0.75f, 0.0f, 1.0f, 0.0f);
    rig.settleRamps();
    const auto out = rig.run (sine (3000.0, fs(), (int) (1.5 * fs()), 0.25f));

    EXPECT_NEAR (toDb (toneAmplitude (out.left, 3000.0 + shiftFor (0.75), fs(), (int) (0.5 * fs()), (int) fs()) / reference),
                 12.0, 0.05);
}

INSTANTIATE_TEST_SUITE_P (Rates, FreqShifterTest, ::testing::ValuesIn (sampleRates));

// Below 10 kHz the 0.1 ms shift ramp has no step to take and jumps; the oscillator must
// follow the jump.
TEST (FreqShifterLowRate, ShiftsAt8kHz)
{
    constexpr double fs = 8000.0;
    NodeRig rig (freqShifterType, fs);
    rig.setKnobs (0.75f, 0.0f, 0.0f, 0.0f);
    rig.settleRamps();

    const auto out = rig.run (sine (1000.0, fs, 16000, 0.25f));
    EXPECT_NEAR (dominantFrequency (out.left, fs, 200.0, 3000.0, 4000, 8000), 1000.0 + shiftFor (0.75), 1.0);
}
