#include "NodeMeasureRig.h"

#include "fxnodes/KwFxNode_Comp.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int compType = 19;

// Samples per e-fold of a one-pole whose move covers 1 - 0.367 of the distance in t seconds.
double timeConstantSamples (double seconds, double fs) { return seconds * fs / 1.0023934841156006; }

// Fits the time constant of an exponential approach to `target` between two sample indices.
double measuredTimeConstant (const Signal& gain, double target, int a, int b)
{
    return (b - a) / std::log ((gain[(size_t) a] - target) / (gain[(size_t) b] - target));
}

Signal ratio (const Signal& out, const Signal& in)
{
    Signal r (out.size());
    for (size_t i = 0; i < out.size(); ++i)
        r[i] = out[i] / in[i];
    return r;
}
} // namespace

class CompTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

// Steady level in, steady level out: above the threshold T the output is T (in / T)^(1/R).
TEST_P (CompTest, StaticCurve)
{
    struct Row
    {
        float thresholdKnob;
        bool sixteenToOne;
        double inputDb, expectedDb;
    };

    const auto t05 = KwFxNode_Comp::thresholdDb (0.5f); // -19.37 dB
    const Row rows[] {
        { 0.5f, false, t05 + 12.0, t05 + 3.0 },
        { 0.5f, true, t05 + 12.0, t05 + 0.75 },
        { 0.5f, false, t05 + 4.0, t05 + 1.0 },
        { 0.5f, false, t05 - 6.0, t05 - 6.0 },
        { 0.0f, false, -20.0, -60.0 + 40.0 / 4.0 },
        { 0.0f, true, -12.0, -60.0 + 48.0 / 16.0 },
        // +6 dB: full scale passes untouched.
        { 1.0f, true, 0.0, 0.0 },
    };

    for (const auto& row : rows)
    {
        NodeRig rig (compType, fs());
        rig.setKnobs (row.thresholdKnob, 0.5f, 0.5f, 0.0f);
        rig.setButton (1, row.sixteenToOne ? 1.0f : 0.0f);
        rig.settleRamps();

        const auto level = (float) juce::Decibels::decibelsToGain (row.inputDb);
        const auto out = rig.run (constant ((int) fs(), level));

        EXPECT_NEAR (toDb (out.left.back()), row.expectedDb, 0.01)
            << "threshold knob " << row.thresholdKnob << " 16:1 " << row.sixteenToOne << " in " << row.inputDb;
        EXPECT_EQ (out.left.back(), out.right.back());
    }
}

TEST_P (CompTest, ThresholdRangeIsMinus60ToPlus6Db)
{
    EXPECT_NEAR (KwFxNode_Comp::thresholdDb (0.0f), -60.0f, 1.0e-4f);
    EXPECT_NEAR (KwFxNode_Comp::thresholdDb (1.0f), 6.0f, 1.0e-4f);
}

// After a step from silence to a level over the threshold the envelope jumps, and the gain
// glides to its target with the attack time constant.
TEST_P (CompTest, AttackLaw)
{
    for (const auto& [knob, ms] : { std::pair { 0.0f, 0.5 }, std::pair { 0.5f, 18.68 }, std::pair { 1.0f, 99.9 } })
    {
        NodeRig rig (compType, fs());
        rig.setKnobs (0.0f, knob, 0.5f, 0.0f);
        rig.settleRamps();

        const auto length = (int) (fs() * ms * 0.001 * 16.0) + 4096;
        const auto in = constant (length, 0.5f);
        const auto gain = ratio (rig.run (in).left, in);
        const auto target = gain.back();
        const auto tau = timeConstantSamples (ms * 0.001, fs());

        EXPECT_NEAR (measuredTimeConstant (gain, target, (int) (0.5 * tau), (int) (2.5 * tau)) / tau, 1.0, 0.01)
            << "attack knob " << knob;
        EXPECT_NEAR (KwFxNode_Comp::attackSeconds (knob) * 1000.0, ms, 0.05);
    }
}

// From steady reduction the input drops 40 dB under the threshold: once the peak envelope
// (a quarter of the release time) has fallen below the threshold, the gain returns to unity
// with the release time constant.
TEST_P (CompTest, ReleaseLaw)
{
    for (const auto& [knob, ms] : { std::pair { 0.0f, 8.0 }, std::pair { 0.5f, 189.3 }, std::pair { 1.0f, 998.97 } })
    {
        NodeRig rig (compType, fs());
        rig.setKnobs (0.3f, 0.0f, knob, 0.0f);
        rig.settleRamps();

        const auto threshold = juce::Decibels::decibelsToGain (KwFxNode_Comp::thresholdDb (0.3f));
        rig.run (constant ((int) fs() / 2, 4.0f * threshold));

        const auto tau = timeConstantSamples (ms * 0.001, fs());
        const auto in = constant ((int) (4.0 * tau), 0.01f * threshold);
        const auto gain = ratio (rig.run (in).left, in);

        EXPECT_NEAR (measuredTimeConstant (gain, 1.0, (int) (0.8 * tau), (int) (2.0 * tau)) / tau, 1.0, 0.01)
            << "release knob " << knob;
        EXPECT_NEAR (KwFxNode_Comp::releaseSeconds (knob) * 1000.0, ms, 0.05);
    }
}

// The detector takes the larger of the two samples, then its magnitude: -0.9 against -0.1
// is detected as 0.1, under a -12 dB threshold.
TEST_P (CompTest, DetectorTakesTheLargerSampleNotTheLargerMagnitude)
{
    const auto knob = std::pow (48.0f / 66.0f, 1.0f / 0.7f); // -12 dB

    for (const auto& [left, right, compressed] : { std::tuple { -0.9f, -0.1f, false }, std::tuple { 0.9f, -0.1f, true } })
    {
        NodeRig rig (compType, fs());
        rig.setKnobs (knob, 0.0f, 0.0f, 0.0f);
        rig.settleRamps();

        const auto out = rig.run (Stereo { constant (4096, left), constant (4096, right) });
        EXPECT_EQ (out.left.back() != left, compressed) << left << " / " << right;
    }
}

TEST_P (CompTest, MakeUpAddsUpTo12Db)
{
    for (const auto& [knob, db] : { std::pair { 0.0f, 0.0 }, std::pair { 0.5f, 6.0 }, std::pair { 1.0f, 12.0 } })
    {
        NodeRig rig (compType, fs());
        rig.setKnobs (1.0f, 0.5f, 0.5f, knob);
        rig.settleRamps();

        const auto out = rig.run (constant (4096, 0.1f));
        EXPECT_NEAR (toDb (out.left.back() / 0.1), db, 0.001) << "knob " << knob;
    }
}

TEST_P (CompTest, MakeUpFadesInOverAMillisecond)
{
    NodeRig rig (compType, fs());
    rig.setKnobs (1.0f, 0.5f, 0.5f, 0.0f);

    const auto out = rig.run (constant (4096, 0.5f));
    const auto rampLength = (int) std::floor (0.001 * fs());

    EXPECT_EQ (out.left[0], 0.5f / rampLength);
    EXPECT_LT (out.left[(size_t) rampLength - 2], 0.5f);
    EXPECT_EQ (out.left[(size_t) rampLength], 0.5f);
}

INSTANTIATE_TEST_SUITE_P (Rates, CompTest, ::testing::ValuesIn (sampleRates));
