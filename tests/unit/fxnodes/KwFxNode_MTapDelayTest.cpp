#include "NodeTestRig.h"
#include "SignalTools.h"
#include "fxnodes/KwFxNode_MTapDelay.h"

#include <gtest/gtest.h>

using namespace signaltools;

namespace
{
constexpr int multiTapDelay = 4;
const double sampleRates[] = { 44100.0, 48000.0, 192000.0 };

float knobForDivision (int j)
{
    return ((float) (21 - j) + 0.5f) / 21.9999f;
}

const float quarterNote = knobForDivision (6); // 0.5 s at 120 bpm

double onePoleGain (double f, double fc, double fs, bool highPass)
{
    const auto r = std::tan (juce::MathConstants<double>::pi * f / fs) / std::tan (juce::MathConstants<double>::pi * fc / fs);
    return highPass ? r / std::sqrt (1.0 + r * r) : 1.0 / std::sqrt (1.0 + r * r);
}
} // namespace

TEST (KwFxNode_MTapDelay, SpacingFactorLaw)
{
    const std::pair<float, float> rows[] = { { 1.0f, 0.9f }, { 0.0f, 0.25f }, { 0.5f, 0.500089f }, { 0.25f, 0.34622f } };

    for (const auto& [u, s] : rows)
        EXPECT_NEAR (KwFxNode_MTapDelay::spacingFactor (u), s, 1.0e-4f) << "u = " << u;
}

TEST (KwFxNode_MTapDelay, TapsSitAtTheCascadeTimes)
{
    // An impulse enters line 1 one sample later and leaves the three taps after s^3 T,
    // (s^3 + s^2) T and (s^3 + s^2 + s) T; the next round starts one loop,
    // (s^3 + s^2 + s + 1) T plus a sample, later.
    struct Row
    {
        float spread;
        double taps[3];
        double loop;
    };

    const Row rows[] = {
        { 0.0f, { 0.729, 1.539, 2.439 }, 3.439 },
        { 1.0f, { 0.015625, 0.078125, 0.328125 }, 1.328125 },
        { 0.5f, { 0.1250665, 0.3751552, 0.8752439 }, 1.8752439 },
    };

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            const auto T = 0.5;
            const auto length = (size_t) ((row.loop * T + row.taps[0] * T + 0.05) * fs);
            const auto out = runSettled (multiTapDelay, fs, { quarterNote, row.spread, 0.5f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f },
                                         { impulse (length), impulse (length) });
            EXPECT_EQ (out.left, out.right);

            const auto found = onsets (out.left, 1.0e-4f * peak (out.left), (size_t) (0.005 * fs));
            ASSERT_GE (found.size(), 4u) << fs << " Hz, spread " << row.spread;

            for (size_t k = 0; k < 3; ++k)
                EXPECT_NEAR ((double) found[k], 1.0 + row.taps[k] * T * fs, 2.0 + (double) k) << fs << " Hz, spread " << row.spread << ", tap " << k + 1;

            EXPECT_NEAR ((double) found[3], 2.0 + (row.loop + row.taps[0]) * T * fs, 6.0) << fs << " Hz, spread " << row.spread << ", next round";
        }
}

TEST (KwFxNode_MTapDelay, TapWeights)
{
    // Taps weigh 0.85, 0.9 and 0.95 (times 0.91) of the same filtered impulse.
    for (const auto fs : sampleRates)
    {
        const auto length = (size_t) (1.3 * fs);
        const auto out = runSettled (multiTapDelay, fs, { quarterNote, 0.0f, 0.0f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f },
                                     { impulse (length), impulse (length) });
        const auto found = onsets (out.left, 1.0e-4f * peak (out.left), (size_t) (0.005 * fs));
        ASSERT_GE (found.size(), 3u);
        const auto window = (size_t) (0.02 * fs);
        const auto tap = [&] (size_t k) { return absSum (out.left, (size_t) found[k] - 1, (size_t) found[k] + window); };
        EXPECT_NEAR (tap (1) / tap (0), 0.9 / 0.85, 0.02) << fs;
        EXPECT_NEAR (tap (2) / tap (0), 0.95 / 0.85, 0.02) << fs;
    }
}

TEST (KwFxNode_MTapDelay, EachRoundScalesByTheFeedbackGain)
{
    // G = 0.97 v^0.9 + 0.08, so even the knob at 0 feeds back 0.0802. A 2 kHz burst passes the
    // high-pass at 160 Hz and the low-pass at 18 kHz once more per round.
    struct Row
    {
        float knob3, gain;
    };

    const Row rows[] = { { 0.0f, 0.080244f }, { 0.5f, 0.59981f }, { 0.8f, 0.87351f } };
    constexpr double saturatorSlope = 2.4555075 / 2.4450665;

    for (const auto fs : sampleRates)
        for (const auto& row : rows)
        {
            // 1 s time with the widest spread: taps at 15.6 ms, 78 ms and 328 ms, one round 1.328 s.
            const auto length = (size_t) (1.45 * fs);
            const auto burst = sine (length, 2000.0, fs, 0.05f, 0, (size_t) (0.01 * fs));
            const auto out = runSettled (multiTapDelay, fs, { 1.0f, 1.0f, row.knob3, 1.0f }, { 0.0f, 0.0f, 0.0f, 0.0f }, { burst, burst });

            const auto from = (size_t) ((0.015625 + 0.002) * fs);
            const auto to = (size_t) ((0.015625 + 0.008) * fs);
            const auto round = (size_t) (1.328125 * fs) + 1;
            const auto ratio = rms (out.left, from + round, to + round) / rms (out.left, from, to);
            const auto expected = row.gain * saturatorSlope * onePoleGain (2000.0, 160.0, fs, true) * onePoleGain (2000.0, 18000.0, fs, false);
            EXPECT_NEAR (ratio, expected, 0.01 * expected) << fs << " Hz, knob 3 " << row.knob3;
        }
}

TEST (KwFxNode_MTapDelay, WidthShortensTheRightTimeAndCrossesTheFeedback)
{
    for (const auto fs : sampleRates)
    {
        const auto T = 0.5;
        const auto loop = 1.328125;
        const auto length = (size_t) ((loop * T + 0.3) * fs);
        const auto silence = std::vector<float> (length, 0.0f);

        // Right impulse: taps at 0.9 x the left times.
        const auto right = runSettled (multiTapDelay, fs, { quarterNote, 1.0f, 0.5f, 1.0f }, { 1.0f, 1.0f, 0.0f, 0.0f },
                                       { silence, impulse (length) });
        const auto rightTaps = onsets (right.right, 1.0e-4f * peak (right.right), (size_t) (0.005 * fs));
        ASSERT_GE (rightTaps.size(), 3u);
        EXPECT_NEAR ((double) rightTaps[2], 1.0 + 0.328125 * 0.9 * T * fs, 3.0) << fs;

        // Left burst: the right side stays silent for the first round, then takes 0.78 of the
        // left feedback while the left takes -0.33 of it. Compared on the first tap of the
        // second round, s^3 T after the round ends (0.9 T on the right).
        const auto burst = sine (length, 2000.0, fs, 0.05f, 0, (size_t) (0.01 * fs));
        const auto left = runSettled (multiTapDelay, fs, { quarterNote, 1.0f, 0.5f, 1.0f }, { 1.0f, 1.0f, 0.0f, 0.0f },
                                      { burst, silence });
        const auto roundEnd = loop * T;
        EXPECT_EQ (peak (left.right, 0, (size_t) (roundEnd * fs)), 0.0f) << fs;

        const auto tapWindow = [fs] (const std::vector<float>& x, double start) { return rms (x, (size_t) ((start + 0.002) * fs), (size_t) ((start + 0.008) * fs)); };
        const auto crossedShare = tapWindow (left.right, roundEnd + 0.015625 * 0.9 * T) / tapWindow (left.left, roundEnd + 0.015625 * T);
        EXPECT_NEAR (crossedShare, 0.78 / 0.33, 0.02 * 0.78 / 0.33) << fs;

        // Without width the sides never meet.
        const auto apart = runSettled (multiTapDelay, fs, { quarterNote, 1.0f, 0.5f, 1.0f }, { 1.0f, 0.0f, 0.0f, 0.0f },
                                       { impulse (length), silence });
        EXPECT_EQ (peak (apart.right), 0.0f) << fs;
    }
}
