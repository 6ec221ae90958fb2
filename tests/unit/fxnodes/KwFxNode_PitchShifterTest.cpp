#include "NodeMeasureRig.h"

#include "fxnodes/KwFxNode_PitchShifter.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int pitchShifterType = 14;
}

class PitchShifterTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

// A 1 kHz sine comes out at 1 - r times its frequency: an octave down at 0, unchanged at the
// centre, an octave up at 0.75 and three times at 1; Detune narrows the range to 0.9945 ... 1.022.
TEST_P (PitchShifterTest, ShiftRatios)
{
    struct Row
    {
        float knob;
        bool detune;
        double ratio;
    };

    const Row rows[] {
        { 0.0f, false, 0.5 }, { 0.25f, false, 0.75 }, { 0.5f, false, 1.0 }, { 0.75f, false, 2.0 },
        { 1.0f, false, 3.0 }, { 0.0f, true, 0.9945 }, { 1.0f, true, 1.022 },
    };

    for (const auto& row : rows)
    {
        NodeRig rig (pitchShifterType, fs());
        rig.setKnobs (row.knob, row.knob, 0.0f, 0.0f);
        rig.setButton (1, row.detune ? 1.0f : 0.0f);
        rig.setButton (2, row.detune ? 1.0f : 0.0f);
        rig.settleRamps();

        const auto in = sine (1000.0, fs(), (int) (1.5 * fs()), 0.5f);
        const auto out = rig.run (in);
        const auto start = (int) (0.5 * fs());
        // The taps repeat every 5000 / |r| samples, so the output is made of lines spaced by
        // that repetition rate around the input frequency: the shifted pitch is their centre,
        // not necessarily one of them.
        const auto lineSpacing = std::abs (1.0 - row.ratio) * fs() / 5000.0;

        for (const auto* channel : { &out.left, &out.right })
        {
            const auto f = spectralCentroid (*channel, fs(), 700.0 * row.ratio, 1300.0 * row.ratio, start, (int) fs());
            EXPECT_NEAR (f, 1000.0 * row.ratio, 0.6 * lineSpacing + 1.0) << "knob " << row.knob << " detune " << row.detune;
        }
    }
}

TEST (PitchShifterLaw, RateForKnobValues)
{
    EXPECT_FLOAT_EQ (KwFxNode_PitchShifter::shiftRate (0.0f, false), 0.5f);
    EXPECT_FLOAT_EQ (KwFxNode_PitchShifter::shiftRate (0.5f, false), 0.0f);
    EXPECT_FLOAT_EQ (KwFxNode_PitchShifter::shiftRate (1.0f, false), -2.0f);
    EXPECT_FLOAT_EQ (KwFxNode_PitchShifter::shiftRate (0.0f, true), 0.5f * 0.011f);
}

// At the centre the first tap sits on 2512 samples and carries the whole signal.
TEST_P (PitchShifterTest, CentreIsAPlainDelayOf2512Samples)
{
    NodeRig rig (pitchShifterType, fs());
    rig.setKnobs (0.5f, 0.5f, 0.0f, 0.0f);
    rig.settleRamps();

    const auto in = noise (20000, 0.5f);
    const auto out = rig.run (in);

    for (int i = 3000; i < 20000; ++i)
        ASSERT_NEAR (out.left[(size_t) i], in[(size_t) (i - 2512)], 1.0e-6f) << i;
}

// A move back to the centre jumps the first tap to a whole-sample delay from wherever it
// was. The allpass interpolator must not carry its old state across: with its coefficient at
// 1 that state would ring at half the sample rate for ever, long after the line has emptied.
TEST_P (PitchShifterTest, RecentreLeavesNoRingingBehind)
{
    for (const auto knob : { 0.3f, 0.62f, 0.9f })
    {
        NodeRig rig (pitchShifterType, fs());
        rig.setKnobs (knob, knob, 0.0f, 0.0f);
        rig.settleRamps();
        rig.run (sine (1000.0, fs(), 30011, 0.5f));

        rig.setKnobs (0.5f, 0.5f, 0.0f, 0.0f);
        rig.run (sine (1000.0, fs(), 997, 0.5f));

        // Two ring lengths drain both lines; from then on only silence may come out.
        const auto out = rig.run (Signal (30000, 0.0f));
        EXPECT_EQ (peak (out.left, 12000), 0.0f) << "knob " << knob;
        EXPECT_EQ (peak (out.right, 12000), 0.0f) << "knob " << knob;
    }
}

TEST_P (PitchShifterTest, GainSpans0To12Db)
{
    NodeRig rig (pitchShifterType, fs());
    rig.setKnobs (0.5f, 0.5f, 1.0f, 0.0f);
    rig.settleRamps();

    const auto out = rig.run (constant (8192, 0.1f));
    EXPECT_NEAR (toDb (out.left.back() / 0.1f), 12.0, 0.001);
}

INSTANTIATE_TEST_SUITE_P (Rates, PitchShifterTest, ::testing::ValuesIn (sampleRates));
