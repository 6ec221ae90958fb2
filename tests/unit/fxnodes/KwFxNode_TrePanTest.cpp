#include "NodeMeasure.h"

#include "fxnodes/KwFxNode_TrePan.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace nodemeasure;

const double sampleRates[] = { 44100.0, 48000.0, 192000.0 };

// Largest magnitude of each whole carrier period: the gain the LFO applies there.
std::vector<float> envelope (const std::vector<float>& x, int period)
{
    std::vector<float> result;

    for (size_t start = 0; start + (size_t) period <= x.size(); start += (size_t) period)
    {
        float peak = 0.0f;

        for (size_t n = start; n < start + (size_t) period; ++n)
            peak = std::max (peak, std::abs (x[n]));

        result.push_back (peak);
    }

    return result;
}

// Knob 1 in the middle of LFO tempo division j.
float divisionKnob (int j)
{
    return ((float) j + 0.5f) / 27.0f;
}

// Drives the node block by block the way the engine does while the host plays: the position
// in quarter notes is written before each block.
void runWithHost (NodeTestRig& rig, std::vector<float>& left, std::vector<float>& right, double& quarterNotes,
                  double bpm, int blockSize)
{
    const auto sampleRate = rig.node->spec.sampleRate;

    for (size_t start = 0; start < left.size(); start += (size_t) blockSize)
    {
        const auto n = (int) std::min ((size_t) blockSize, left.size() - start);
        rig.engine.hostPpqPosition.store ((float) quarterNotes);
        rig.processBlock (left.data() + start, right.data() + start, n);
        quarterNotes += n * bpm / 60.0 / sampleRate;
    }
}

TEST (TrePanNode, FreeAndSyncedRatesFollowTheirLaws)
{
    // Free: 0.01 x 2000^x Hz, x limited to 0.000001 ... 0.999999. Synced at 120 beats per
    // minute: one bar lasts 2 s; dotted divisions run at 0.666667 and triplets at 1.5 times
    // their straight note's rate.
    const struct
    {
        float knob;
        bool sync;
        double hertz;
    } rows[] = {
        { 0.0f, false, 0.01 },          { 0.5f, false, 0.447214 },        { 1.0f, false, 20.0 },
        { 0.0f, true, 0.03125 },        { divisionKnob (3), true, 1.0 / 6.0 }, { divisionKnob (4), true, 0.1875 },
        { divisionKnob (8), true, 0.5 }, { divisionKnob (14), true, 2.0 },    { divisionKnob (16), true, 3.0 },
        { 1.0f, true, 32.0 },
    };

    for (const auto& row : rows)
    {
        NodeTestRig rig (13, 48000.0);
        rig.setKnobs ({ row.knob, 0.0f, 0.0f, 1.0f });
        rig.setButtons ({ row.sync ? 1.0f : 0.0f, 0.0f, 0.0f, 0.0f });
        rig.settle (1.0);
        EXPECT_NEAR (rig.node->phasor->getRate(), row.hertz, 1.0e-5 * row.hertz) << row.knob << (row.sync ? " synced" : "");
    }
}

class TrePanAtRate : public ::testing::TestWithParam<double>
{
};

// Each channel is multiplied by a shape that swings between 0 and 1, then by the node's
// 0.25 x 4.18 staging; "Tri" is raised by a further 1.1, and its 128-point table meets the
// pointed crest between two points, (1 - 1/127)^2 = 0.98431 high. The 1 kHz carrier loses a
// little in the 25 Hz high-pass and the 18 kHz low-pass.
TEST_P (TrePanAtRate, GainSwingsFromSilenceToTheFullStaging)
{
    const auto sampleRate = GetParam();
    const auto carrier = 1000.0;
    const auto pi = juce::MathConstants<double>::pi;
    const auto warp = [&] (double corner) { return std::tan (pi * carrier / sampleRate) / std::tan (pi * corner / sampleRate); };
    const auto highPass = warp (25.0) / std::sqrt (1.0 + warp (25.0) * warp (25.0));
    const auto lowPass = 1.0 / std::sqrt (1.0 + warp (18000.0) * warp (18000.0));

    for (const auto& [shapeButton, top] : { std::pair { 0.0f, 1.045 }, std::pair { 1.0f, 1.045 * 1.1 * 0.984313 } })
    {
        NodeTestRig rig (13, sampleRate);
        rig.setKnobs ({ 0.75f, 0.0f, 0.0f, 1.0f }); // about 3 Hz
        rig.setButtons ({ 0.0f, shapeButton, 0.0f, 0.0f });
        rig.settle (0.2);

        const auto period = (int) std::lround (sampleRate / carrier);
        auto left = sine (carrier, sampleRate, 2 * (int) sampleRate), right = left;
        rig.run (left, right);
        const auto leftEnvelope = envelope (left, period), rightEnvelope = envelope (right, period);

        EXPECT_NEAR (*std::max_element (leftEnvelope.begin(), leftEnvelope.end()), top * highPass * lowPass, 0.002)
            << "shape " << shapeButton;
        EXPECT_LT (*std::min_element (leftEnvelope.begin(), leftEnvelope.end()), 0.002) << "shape " << shapeButton;
        // Knob 2 at 0: a tremolo, both channels alike.
        EXPECT_EQ (leftEnvelope, rightEnvelope);
    }
}

TEST_P (TrePanAtRate, WidthOnePansTheChannelsHalfACycleApart)
{
    const auto sampleRate = GetParam();
    NodeTestRig rig (13, sampleRate);
    rig.setKnobs ({ 0.75f, 1.0f, 0.0f, 1.0f });
    // The width ramp takes floor (0.0006 fs) blocks.
    rig.settle (1.0);

    const auto period = (int) std::lround (sampleRate / 1000.0);
    auto left = sine (1000.0, sampleRate, (int) sampleRate), right = left;
    rig.run (left, right);
    const auto leftEnvelope = envelope (left, period), rightEnvelope = envelope (right, period);

    const auto loudestLeft = std::max_element (leftEnvelope.begin(), leftEnvelope.end()) - leftEnvelope.begin();
    const auto loudestRight = std::max_element (rightEnvelope.begin(), rightEnvelope.end()) - rightEnvelope.begin();
    EXPECT_LT (rightEnvelope[(size_t) loudestLeft], 0.01f);
    EXPECT_LT (leftEnvelope[(size_t) loudestRight], 0.01f);
}

// While the host plays, a synced LFO is pulled into phase with the host position: at one
// cycle per beat (1/4 at 120 beats per minute) the gain falls to nothing on every beat,
// from a start a third of a beat out of line.
TEST_P (TrePanAtRate, SyncedLfoLocksOntoTheHostsBeats)
{
    const auto sampleRate = GetParam();
    const auto bpm = 120.0;
    NodeTestRig rig (13, sampleRate);
    rig.setKnobs ({ divisionKnob (14), 0.0f, 0.0f, 1.0f });
    rig.setButtons ({ 1.0f, 0.0f, 0.0f, 0.0f });

    double quarterNotes = 0.37;
    auto lead = sine (1000.0, sampleRate, 3 * (int) sampleRate), leadRight = lead;
    runWithHost (rig, lead, leadRight, quarterNotes, bpm, 512);

    // Locked: the LFO phase is the host's position within its beat.
    EXPECT_NEAR (rig.node->phasor->phase, quarterNotes - std::floor (quarterNotes), 1.0e-3);

    const auto start = quarterNotes;
    const auto period = (int) std::lround (sampleRate / 1000.0);
    auto left = sine (1000.0, sampleRate, 2 * (int) sampleRate), right = left;
    runWithHost (rig, left, right, quarterNotes, bpm, 512);
    const auto env = envelope (left, period);

    // Every beat inside the measured two seconds falls on a silent carrier period.
    for (auto beat = std::ceil (start); beat < quarterNotes - 0.1; beat += 1.0)
    {
        const auto samples = (beat - start) * 60.0 / bpm * sampleRate;
        const auto index = (size_t) (samples / period);
        EXPECT_LT (env[index], 0.002f) << "beat " << beat;
    }
}

INSTANTIATE_TEST_SUITE_P (SampleRates, TrePanAtRate, ::testing::ValuesIn (sampleRates));

TEST (TrePanNode, NoAlignmentWhileStoppedOrWhileTheRateIsModulatedFarFromTheHost)
{
    for (const auto& [hostPosition, modulated] : { std::pair { -1.0, false }, std::pair { 0.37, true } })
    {
        NodeTestRig rig (13, 48000.0, 480);
        rig.setKnobs ({ divisionKnob (14), 0.0f, 0.0f, 1.0f });
        rig.setButtons ({ 1.0f, 0.0f, 0.0f, 0.0f });

        if (modulated)
            rig.setModulation (0, 0.0f);

        // The host stands still (or is stopped), so any pull would show as a departure of the
        // 2 Hz LFO from its free course: 0.52 of a cycle in 0.26 s.
        rig.engine.hostPpqPosition.store ((float) hostPosition);
        rig.settle (1.0);
        const auto before = rig.node->phasor->phase;
        silence (rig, 12480);
        EXPECT_NEAR (rig.node->phasor->phase, std::fmod (before + 0.52, 1.0), 2.0e-3) << "host at " << hostPosition;
    }
}

TEST (TrePanNode, ResetStartsTheLfoAtPhaseZero)
{
    NodeTestRig rig (13, 48000.0);
    rig.settle (0.3);
    rig.node->reset();
    EXPECT_EQ (rig.node->phasor->phase, 0.0f);
}

TEST (TrePanNode, NoTempoOrABadHostPositionCannotTurnTheLfoIntoNoNumber)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    for (const auto& [tempo, position] : { std::pair { 0.0f, 3.5f }, std::pair { -20.0f, 3.5f }, std::pair { nan, 3.5f },
                                          std::pair { inf, 3.5f }, std::pair { 120.0f, inf }, std::pair { 120.0f, nan },
                                          std::pair { 0.0f, 0.0f } })
    {
        NodeTestRig rig (13, 48000.0, 512, tempo);
        rig.setKnobs ({ divisionKnob (14), 0.5f, 0.0f, 1.0f });
        rig.setButtons ({ 1.0f, 0.0f, 0.0f, 0.0f });
        rig.engine.hostPpqPosition.store (position);

        auto left = sine (1000.0, 48000.0, 24000), right = left;
        rig.run (left, right);

        EXPECT_TRUE (std::isfinite (rig.node->phasor->phase)) << "tempo " << tempo << ", position " << position;
        EXPECT_TRUE (std::all_of (left.begin(), left.end(), [] (float x) { return std::isfinite (x); }))
            << "tempo " << tempo << ", position " << position;
        // The LFO still moves, at the rate of the tempo the phasor is given.
        EXPECT_GT (*std::max_element (left.begin(), left.end()), 0.1f) << "tempo " << tempo << ", position " << position;
    }

    EXPECT_EQ (KwFxNode_TrePan::usableTempo (0.0f), 120.0f);
    EXPECT_EQ (KwFxNode_TrePan::usableTempo (nan), 120.0f);
    EXPECT_EQ (KwFxNode_TrePan::usableTempo (7.0f), 10.0f);
    EXPECT_EQ (KwFxNode_TrePan::usableTempo (133.0f), 133.0f);
}
} // namespace
