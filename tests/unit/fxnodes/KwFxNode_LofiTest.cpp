#include "NodeMeasureRig.h"

#include "fxnodes/KwFxNode_Lofi.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int lofiType = 16;

std::unique_ptr<KwFxUnitProcBase> seededLofi (juce::int64 seed)
{
    auto node = std::make_unique<KwFxNode_Lofi>();
    node->setRandomSeed (seed);
    return node;
}

// Levels per unit for a bit-depth knob: 2^(bits - 1), bits = 2 + 14 x^2, at least 2.
double levelsFor (double knob)
{
    return juce::jmax (std::pow (2.0, 1.0 + 14.0 * knob * knob), 2.0);
}

// A sine peaking just under (or over) half a quantiser step at the given knob, after the
// node's entry scaling of 0.9.
float halfStepAmplitude (double knob) { return (float) (0.5 / (0.9 * levelsFor (knob))); }
} // namespace

class LofiTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

// Plain rounding to L levels: a sine whose peak stays under half a step rounds to zero
// everywhere and the node is exactly silent; just over half a step it is not.
TEST_P (LofiTest, BitDepthSetsTheQuantiserStep)
{
    for (const auto knob : { 0.0, 0.25, 0.45 })
    {
        for (const auto& [scale, expectSilence] : { std::pair { 0.97f, true }, std::pair { 1.03f, false } })
        {
            NodeRig rig (lofiType, fs());
            rig.setKnobs ((float) knob, 1.0f, 0.0f, 1.0f);
            rig.settleRamps();

            const auto amplitude = juce::jmax (halfStepAmplitude (knob) * scale, 0.02f);
            const auto out = rig.run (sine (997.0, fs(), 8192, amplitude));
            const auto silent = peak (out.left) == 0.0f && peak (out.right) == 0.0f;

            EXPECT_EQ (silent, expectSilence) << "knob " << knob << " amplitude " << amplitude;
        }
    }
}

TEST_P (LofiTest, FullDepthIsNearlyTransparent)
{
    NodeRig rig (lofiType, fs());
    rig.setKnobs (1.0f, 1.0f, 0.0f, 1.0f);
    rig.settleRamps();

    const auto in = sine (1000.0, fs(), 16384, 0.5f);
    const auto out = rig.run (in);

    // 0.9 in, 1.11 out, and the 20 Hz / 20 kHz corners barely touch 1 kHz.
    EXPECT_NEAR (toneAmplitude (out.left, 1000.0, fs(), 8192), 0.5 * 0.999, 0.01);
}

TEST_P (LofiTest, InputBelowOnePercentIsSilencedOnlyInPlainMode)
{
    for (const auto errorFeedback : { false, true })
    {
        NodeRig rig (seededLofi (7), fs());
        rig.setKnobs (1.0f, 1.0f, 0.0f, 1.0f);
        rig.setButton (1, errorFeedback ? 1.0f : 0.0f);
        rig.settleRamps();

        // 0.0105 x 0.9 stays below 0.01.
        const auto out = rig.run (sine (1000.0, fs(), 8192, 0.0105f));
        EXPECT_EQ (peak (out.left) == 0.0f, ! errorFeedback) << "error feedback " << errorFeedback;
    }
}

// Sample and hold: an impulse survives only when it falls on a sample where the held value
// is renewed, once every trunc (hold) samples. Impulses 4001 samples apart visit every phase.
TEST_P (LofiTest, HoldRenewsOncePerHoldLength)
{
    struct Row
    {
        float knob;
        bool modulated;
        int period;
    };

    // Unmodulated: rate = lo + (hi - lo) x^2; modulated: rate = lo (hi / lo)^y; lo = 0.003 fs.
    const Row rows[] {
        { 1.0f, false, 1 },    // hold off
        { 0.5f, false, 3 },    // 3.96 samples
        { 0.2f, false, 23 },   // 23.3 samples
        { 0.0f, false, 333 },  // 333.3 samples
        { 0.5f, true, 18 },    // sqrt (lo hi): 18.3 samples
    };

    for (const auto& row : rows)
    {
        NodeRig rig (lofiType, fs());
        rig.setKnobs (1.0f, row.knob, 0.0f, 1.0f);
        rig.setModulation (2, row.modulated, 0.0f);
        rig.settleRamps();

        constexpr int spacing = 4001;
        const auto numImpulses = 3 * row.period;
        Signal in ((size_t) (spacing * numImpulses), 0.0f);
        for (int k = 0; k < numImpulses; ++k)
            in[(size_t) (k * spacing + 100)] = 0.5f;

        const auto out = rig.run (in);
        int survivors = 0;

        for (int k = 0; k < numImpulses; ++k)
            if (peak (out.left, k * spacing + 100, 2000) > 0.05f)
                ++survivors;

        EXPECT_EQ (survivors, 3) << "knob " << row.knob << " modulated " << row.modulated;
    }
}

TEST_P (LofiTest, BothChannelsRenewTheirHeldValuesTogether)
{
    NodeRig rig (lofiType, fs());
    rig.setKnobs (1.0f, 0.2f, 0.0f, 1.0f);
    rig.settleRamps();

    Signal in ((size_t) 40000, 0.0f);
    for (int k = 0; k < 40; ++k)
        in[(size_t) (k * 997 + 50)] = 0.5f;

    const auto out = rig.run (Stereo { in, in });
    EXPECT_EQ (out.left, out.right);
}

// The error-feedback mode dithers from a generator seeded when the node is built; a fixed
// seed makes a render repeatable.
TEST_P (LofiTest, FixedSeedRepeatsTheDither)
{
    auto render = [this] (juce::int64 seed)
    {
        NodeRig rig (seededLofi (seed), fs());
        rig.setKnobs (0.5f, 1.0f, 0.0f, 1.0f);
        rig.setButton (1, 1.0f);
        return rig.run (noise (8192, 0.3f, 3)).left;
    };

    EXPECT_EQ (render (42), render (42));
    EXPECT_NE (render (42), render (43));
}

TEST_P (LofiTest, SilenceGivesSilenceInBothModes)
{
    for (const auto button : { 0.0f, 1.0f })
    {
        NodeRig rig (lofiType, fs());
        rig.setKnobs (0.3f, 0.4f, 0.5f, 0.5f);
        rig.setButton (1, button);
        rig.run (noise (20000, 0.8f));
        const auto out = rig.run (Signal ((size_t) (fs() * 2), 0.0f));
        EXPECT_EQ (peak (out.left, (int) fs()), 0.0f);
        EXPECT_EQ (peak (out.right, (int) fs()), 0.0f);
    }
}

// The error loop keeps what it has not yet given out. Input that leaves it holding half a step
// would have it flip on the dither for ever, a hiss one step loud (a quarter of full scale at
// 2 bits) long after the input stopped; silent input must bring it to rest.
TEST_P (LofiTest, ErrorFeedbackFallsSilentAfterAHalfStepResidue)
{
    for (const auto seed : { 1, 2, 3 })
    {
        NodeRig rig (seededLofi (seed), fs());
        rig.setKnobs (0.0f, 1.0f, 0.0f, 1.0f); // 2 levels per unit, no hold
        rig.setButton (1, 1.0f);
        rig.settleRamps();

        // After the entry scaling of 0.9 the sample is a quarter: half a step of 0.5.
        Signal in ((size_t) (fs() * 2), 0.0f);
        in[100] = 0.25f / 0.9f;
        const auto out = rig.run (Stereo { in, in });
        EXPECT_EQ (peak (out.left, (int) fs()), 0.0f) << "seed " << seed;
        EXPECT_EQ (peak (out.right, (int) fs()), 0.0f) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, LofiTest, ::testing::ValuesIn (sampleRates));
