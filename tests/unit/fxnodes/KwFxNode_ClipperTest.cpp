/*
 * Tests KwFxNode_Clipper. The static shape is checked at fixed points and for bounds over
 * magnitudes up to 1e30. Then, at each rate in sampleRates, the tests check the small-signal gain
 * against its exponential law with and without modulation of knob 1, near-linear output at default
 * settings, the level knob's -12 to 0 dB span, and finite, bounded output under very loud noise.
 * Each node test builds a NodeRig for this type, settles the ramps, runs a 1 kHz sine and reads
 * the tone's amplitude.
 */
#include "NodeMeasureRig.h"

#include "fxnodes/KwFxNode_Clipper.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int clipperType = 18;
}

TEST (ClipperShaper, TransferCurvePoints)
{
    struct Row
    {
        float m, y, tolerance;
    };

    // Steep and not monotonic: about 26.5 m near zero, then folding.
    const Row rows[] {
        { 0.0f, 0.0f, 0.0f },      { 0.001f, 0.02649f, 1.0e-4f }, { -0.001f, -0.02649f, 1.0e-4f },
        { 0.03f, 0.711f, 0.001f }, { 0.1f, 0.425f, 0.001f },      { 0.3f, -0.680f, 0.001f },
        { 1.0f, -1.0f, 0.0f },     { -1.0f, 1.0f, 0.0f },
    };

    // Rows with zero tolerance must hit their values exactly: 0 and the ±1 limits.
    for (const auto& row : rows)
        EXPECT_NEAR (KwFxNode_Clipper::shape (row.m), row.y, row.tolerance) << "m = " << row.m;
}

// The rational forms inside the shaper overflow into inf / inf for huge arguments; the curve
// must still land on its limits.
TEST (ClipperShaper, AnyInputStaysWithinTheLimits)
{
    // m grows by 1 % per step from 1e-6 to 1e30, which is about 8300 steps, each tried with both
    // signs.
    for (auto m = 1.0e-6f; m < 1.0e30f; m *= 1.01f)
    {
        for (const auto x : { m, -m })
        {
            const auto y = KwFxNode_Clipper::shape (x);
            ASSERT_TRUE (std::isfinite (y)) << "m = " << x;
            ASSERT_LE (std::abs (y), 1.0f) << "m = " << x;
        }
    }

    // At ±1e6 the output must equal the limits exactly, not just fall within them.
    EXPECT_EQ (KwFxNode_Clipper::shape (1.0e6f), 1.0f);
    EXPECT_EQ (KwFxNode_Clipper::shape (-1.0e6f), -1.0f);
}

class ClipperTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

TEST_P (ClipperTest, SmallSignalGainFollowsTheGainLaw)
{
    // Unmodulated G = 0.03 e^(3.5055575 x), modulated G = 0.1 e^(2.3015847 x); the shaper's
    // slope at zero is 26.49.
    struct Row
    {
        float knob;
        bool modulated;
        double gain;
    };

    // For example, knob 0.5 unmodulated gives 0.03 x e^1.7528 ≈ 0.173, times the slope 26.49 ≈
    // 4.59. The 0.0005 input then peaks near 0.0023 after the gain, well inside the shaper's
    // near-linear zone.
    const Row rows[] {
        { 0.0f, false, 0.03 },
        { 0.5f, false, 0.03 * std::exp (3.5055575 * 0.5) },
        { 0.0f, true, 0.1 * std::exp (2.3015847 * 0.0001) },
        { 0.5f, true, 0.1 * std::exp (2.3015847 * 0.5) },
    };

    for (const auto& row : rows)
    {
        NodeRig rig (clipperType, fs());
        rig.setKnobs (row.knob, 0.0f, 1.0f, 1.0f);
        rig.setModulation (1, row.modulated, 0.0f);
        rig.settleRamps();

        const auto amplitude = 0.0005f;
        const auto out = rig.run (sine (1000.0, fs(), 32768, amplitude));
        const auto measured = toneAmplitude (out.left, 1000.0, fs(), 16384) / amplitude;

        // The measured gain must be within 1 % of the slope at zero times the law's gain.
        EXPECT_NEAR (measured / (26.49 * row.gain), 1.0, 0.01) << "knob " << row.knob << " modulated " << row.modulated;
    }
}

TEST_P (ClipperTest, DefaultsKeepATenthFullScaleNearlyLinear)
{
    NodeRig rig (clipperType, fs());
    rig.setKnobs (0.0f, 0.0f, 1.0f, 1.0f);
    rig.settleRamps();

    const auto out = rig.run (sine (1000.0, fs(), 32768, 0.1f));
    EXPECT_NEAR (toneAmplitude (out.left, 1000.0, fs(), 16384), 0.079, 0.002);
}

TEST_P (ClipperTest, LevelSpansMinus12To0Db)
{
    for (const auto& [knob, db] : { std::pair { 0.0f, -12.0 }, std::pair { 0.5f, -6.0 }, std::pair { 1.0f, 0.0 } })
    {
        NodeRig rig (clipperType, fs());
        rig.setKnobs (0.0f, 0.0f, 1.0f, knob);
        rig.settleRamps();

        const auto out = rig.run (sine (1000.0, fs(), 32768, 0.001f));
        // The reference is the linear gain at knob 1 = 0 (0.001 x 26.49 x 0.03), so the dB figure
        // isolates the level knob.
        EXPECT_NEAR (toDb (toneAmplitude (out.left, 1000.0, fs(), 16384) / (0.001 * 26.49 * 0.03)), db, 0.1) << "knob " << knob;
    }
}

TEST_P (ClipperTest, HotInputStaysBounded)
{
    NodeRig rig (clipperType, fs());
    rig.setKnobs (1.0f, 0.0f, 1.0f, 1.0f);
    rig.settleRamps();

    // Noise at an amplitude of 1e6 drives the shaper deep into its limits. allFiniteAndNormal also
    // rejects subnormal output.
    const auto out = rig.run (noise (65536, 1.0e6f));
    EXPECT_TRUE (allFiniteAndNormal (out.left));
    // Within the shaper's limits, give or take the overshoot of the two filters.
    EXPECT_LT (peak (out.left), 2.5f);
}

INSTANTIATE_TEST_SUITE_P (Rates, ClipperTest, ::testing::ValuesIn (sampleRates));
