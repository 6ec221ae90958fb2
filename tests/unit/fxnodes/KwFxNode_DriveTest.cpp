#include "NodeMeasureRig.h"

#include "fxnodes/KwFxNode_Drive.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int driveType = 17;
constexpr double pi = juce::MathConstants<double>::pi;

// Shaper argument scale s = g pi / 10 for the unmodulated drive law g = 10^(29 x / 20).
double driveScale (double knob) { return std::pow (10.0, 29.0 * knob / 20.0) * pi / 10.0; }

// The output is (2 / sin a) sin (s x / 2), a = min (s, pi / 2); a sine of amplitude A comes out
// with a fundamental of (2 / sin a) 2 J1 (s A / 2).
double expectedFundamental (double knob, double amplitude)
{
    const auto s = driveScale (knob);
    const auto a = juce::jmin (s, pi / 2.0);
    return 2.0 / std::sin (a) * 2.0 * std::cyl_bessel_j (1.0, 0.5 * s * amplitude);
}
} // namespace

TEST (DriveShaper, IsASineOverAnyArgument)
{
    for (auto x = -200.0f; x <= 200.0f; x += 0.01f)
        ASSERT_NEAR (KwFxNode_Drive::shape (x), std::sin ((double) x), 2.0e-4) << "x = " << x;

    for (const auto x : { 1.0e6f, -3.0e7f, 1.0e30f })
        EXPECT_LE (std::abs (KwFxNode_Drive::shape (x)), 1.0001f) << "x = " << x;
}

class DriveTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

// Fundamental of a 1 kHz sine through the node, against the Bessel law of the sine shaper,
// from the small-signal region to arguments well past one fold.
TEST_P (DriveTest, TransferCurveFollowsTheSineShaper)
{
    struct Row
    {
        double knob, amplitude;
    };

    const Row rows[] {
        { 0.0, 0.001 }, { 0.0, 1.0 }, { 0.25, 0.001 }, { 0.5, 0.001 }, { 0.5, 0.5 },
        { 0.5, 2.0 },   { 1.0, 0.001 }, { 1.0, 0.3 },  { 1.0, 1.0 },   { 1.0, 4.0 },
    };

    for (const auto& row : rows)
    {
        NodeRig rig (driveType, fs());
        // Defaults but the drive: HP at 20 Hz, LP at 18 kHz, level 0 dB.
        rig.setKnobs ((float) row.knob, 0.0f, 1.0f, 1.0f);
        rig.settleRamps();

        const auto out = rig.run (sine (1000.0, fs(), 32768, (float) row.amplitude));
        const auto measured = toneAmplitude (out.left, 1000.0, fs(), 16384);
        const auto expected = expectedFundamental (row.knob, row.amplitude);

        EXPECT_NEAR (measured / std::abs (expected), 1.0, 0.01) << "knob " << row.knob << " amplitude " << row.amplitude;
    }
}

TEST_P (DriveTest, SmallSignalGainAtDefaults)
{
    NodeRig rig (driveType, fs());
    rig.setKnobs (0.0f, 0.0f, 1.0f, 1.0f);
    rig.settleRamps();

    const auto out = rig.run (sine (1000.0, fs(), 32768, 0.001f));
    // (pi / 10) / sin (pi / 10) = 1.0166
    EXPECT_NEAR (toneAmplitude (out.left, 1000.0, fs(), 16384) / 0.001, 1.0166, 0.005);
}

TEST_P (DriveTest, ModulatedDriveFollowsItsOwnLaw)
{
    NodeRig rig (driveType, fs());
    rig.setKnobs (0.5f, 0.0f, 1.0f, 1.0f);
    rig.setModulation (1, true, 0.0f);
    rig.settleRamps();

    const auto out = rig.run (sine (1000.0, fs(), 32768, 0.001f));
    // g = 1 + 29 x^1.3 = 12.78 at 0.5, past pi / 2, so the small-signal gain is s = g pi / 10.
    EXPECT_NEAR (toneAmplitude (out.left, 1000.0, fs(), 16384) / 0.001, (1.0 + 29.0 * std::pow (0.5, 1.3)) * pi / 10.0, 0.04);
}

TEST_P (DriveTest, LevelSpansMinus24To0Db)
{
    for (const auto& [knob, db] : { std::pair { 0.0f, -24.0 }, std::pair { 0.5f, -12.0 }, std::pair { 1.0f, 0.0 } })
    {
        NodeRig rig (driveType, fs());
        rig.setKnobs (0.0f, 0.0f, 1.0f, knob);
        rig.settleRamps();

        const auto out = rig.run (sine (1000.0, fs(), 32768, 0.01f));
        EXPECT_NEAR (toDb (toneAmplitude (out.left, 1000.0, fs(), 16384) / (0.01 * 1.0166)), db, 0.1) << "knob " << knob;
    }
}

// Hot input at the top of the modulated drive folds many times over; the output stays within
// the normalised sine's range.
TEST_P (DriveTest, HotInputStaysBounded)
{
    NodeRig rig (driveType, fs());
    rig.setKnobs (1.0f, 0.0f, 1.0f, 1.0f);
    rig.setModulation (1, true, 1.0f);
    rig.settleRamps();

    const auto out = rig.run (noise (65536, 40.0f));
    EXPECT_TRUE (allFiniteAndNormal (out.left));
    EXPECT_LT (peak (out.left), 4.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, DriveTest, ::testing::ValuesIn (sampleRates));
