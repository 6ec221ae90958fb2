#include "NodeMeasureRig.h"

#include <gtest/gtest.h>

using namespace nodemeasure;

namespace
{
constexpr int envShapeType = 21;

// A 1 kHz tone that starts at once and then decays by 30 dB over 300 ms, three times with
// silence between, so both the onsets and the decays are exercised.
Signal plucks (double fs)
{
    Signal s;
    for (int note = 0; note < 3; ++note)
    {
        const auto tone = sine (1000.0, fs, (int) (0.3 * fs), 0.5f);
        Signal shaped (tone.size());
        for (size_t i = 0; i < tone.size(); ++i)
            shaped[i] = tone[i] * (float) std::pow (10.0, -1.5 * (double) i / (0.3 * fs));
        s = concat (concat (s, shaped), Signal ((size_t) (0.2 * fs), 0.0f));
    }
    return s;
}

double energy (const Signal& s, int start, int length)
{
    const auto r = rms (s, start, length);
    return r * r * length;
}
} // namespace

class EnvShapeTest : public ::testing::TestWithParam<double>
{
protected:
    double fs() const { return GetParam(); }
};

// At the centre both follower pairs are identical, so the shaping term is exactly zero and
// the node passes its input bit for bit once the make-up ramp has arrived at unity.
TEST_P (EnvShapeTest, TransparentAtDefaults)
{
    NodeRig rig (envShapeType, fs());
    rig.setKnobs (0.5f, 0.5f, 0.0f, 0.0f);

    const auto in = concat (noise ((int) fs(), 0.7f), plucks (fs()));
    const auto out = rig.run (Stereo { in, sine (440.0, fs(), (int) in.size(), 0.5f) });
    const auto rampLength = (int) std::floor (0.001 * fs());

    EXPECT_EQ (slice (out.left, rampLength, (int) in.size() - rampLength), slice (in, rampLength, (int) in.size() - rampLength));
}

// Above the centre knob 1 boosts each onset, below it cuts it; knob 2 does the same to the
// decays. Energies over the first 5 ms of each note and over the rest of it.
TEST_P (EnvShapeTest, AttackAndSustainEmphasis)
{
    struct Row
    {
        float attack, sustain;
        int onsetSign, decaySign;
    };

    const Row rows[] {
        { 1.0f, 0.5f, +1, 0 },
        { 0.0f, 0.5f, -1, 0 },
        { 0.5f, 1.0f, 0, +1 },
        { 0.5f, 0.0f, 0, -1 },
    };

    const auto in = plucks (fs());
    const auto noteLength = (int) (0.5 * fs());
    const auto onset = (int) (0.005 * fs());
    const auto body = (int) (0.25 * fs());

    for (const auto& row : rows)
    {
        NodeRig rig (envShapeType, fs());
        rig.setKnobs (row.attack, row.sustain, 0.0f, 0.0f);
        rig.settleRamps();
        const auto out = rig.run (in);

        // The second and third notes: the first ones meet followers still at rest.
        for (int note = 1; note < 3; ++note)
        {
            const auto start = note * noteLength;
            const auto onsetRatio = toDb (std::sqrt (energy (out.left, start, onset) / energy (in, start, onset)));
            const auto decayRatio = toDb (std::sqrt (energy (out.left, start + onset, body) / energy (in, start + onset, body)));

            if (row.onsetSign != 0)
            {
                EXPECT_GT (row.onsetSign * onsetRatio, 1.0) << "attack " << row.attack;
            }

            if (row.decaySign != 0)
            {
                EXPECT_GT (row.decaySign * decayRatio, 1.0) << "sustain " << row.sustain;
            }
        }
    }
}

// Channels in opposite phase cancel in the rectified sum: nothing drives the followers.
TEST_P (EnvShapeTest, CancellingChannelsAreLeftAlone)
{
    NodeRig rig (envShapeType, fs());
    rig.setKnobs (1.0f, 1.0f, 0.0f, 0.0f);
    rig.settleRamps();

    const auto in = plucks (fs());
    Signal inverted (in.size());
    for (size_t i = 0; i < in.size(); ++i)
        inverted[i] = -in[i];

    const auto out = rig.run (Stereo { in, inverted });
    EXPECT_EQ (out.left, in);
    EXPECT_EQ (out.right, inverted);
}

TEST_P (EnvShapeTest, GainAddsUpTo12Db)
{
    NodeRig rig (envShapeType, fs());
    rig.setKnobs (0.5f, 0.5f, 1.0f, 0.0f);
    rig.settleRamps();

    const auto out = rig.run (constant (4096, 0.1f));
    EXPECT_NEAR (toDb (out.left.back() / 0.1f), 12.0, 0.001);
}

TEST_P (EnvShapeTest, SilenceAfterSignalBecomesExactSilence)
{
    NodeRig rig (envShapeType, fs());
    rig.setKnobs (1.0f, 0.0f, 0.5f, 0.0f);
    rig.run (plucks (fs()));

    const auto out = rig.run (Signal ((size_t) fs(), 0.0f));
    EXPECT_EQ (peak (out.left), 0.0f);
    EXPECT_TRUE (allFiniteAndNormal (out.left));
}

INSTANTIATE_TEST_SUITE_P (Rates, EnvShapeTest, ::testing::ValuesIn (sampleRates));

// Below 10 kHz the 0.1 ms emphasis ramps have no step to take and jump; the followers'
// coefficients must follow the jump.
TEST (EnvShapeLowRate, EmphasisWorksAt8kHz)
{
    constexpr double fs = 8000.0;
    const auto in = plucks (fs);

    NodeRig rig (envShapeType, fs);
    rig.setKnobs (1.0f, 0.5f, 0.0f, 0.0f);
    rig.settleRamps();
    const auto out = rig.run (in);

    const auto start = (int) (0.5 * fs);
    const auto onset = (int) (0.005 * fs);
    EXPECT_GT (toDb (std::sqrt (energy (out.left, start, onset) / energy (in, start, onset))), 1.0);
}
